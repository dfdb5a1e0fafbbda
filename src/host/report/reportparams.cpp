/*
 * Turns parameter types into names and back, reads a parameter's value as a day, and looks
 * parameters up by name. The lookups that may fail quietly and those that throw share one search,
 * FindParam().
 */
#include "host/report/reportparams.h"

#include "core/sqldate.h"
#include "host/report/reporterror.h"

QString reportParamTypeName(ReportParamType type)
{
    switch (type) {
    case ReportParamType::String: return QStringLiteral("string");
    case ReportParamType::Selection: return QStringLiteral("selection");
    case ReportParamType::Date: return QStringLiteral("date");
    case ReportParamType::Integer: return QStringLiteral("integer");
    }
    return {};
}

std::optional<ReportParamType> reportParamTypeFromName(const QString &name)
{
    // Comparing with reportParamTypeName() keeps both directions in step; a new type must be added
    // to this list as well as to the switch there.
    for (ReportParamType t : {ReportParamType::String, ReportParamType::Selection,
                              ReportParamType::Date, ReportParamType::Integer}) {
        if (name.compare(reportParamTypeName(t), Qt::CaseInsensitive) == 0)
            return t;
    }
    return std::nullopt;
}

ReportParam::ReportParam(QString name, ReportParamType type, bool required, QString label)
    : m_name(std::move(name)), m_type(type), m_required(required), m_label(std::move(label))
{
}

QDate ReportParam::AsDate() const
{
    // The stored QVariant type decides how the day is read. An unset value, or a type not listed
    // such as an integer, gives an invalid date.
    switch (m_value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime: return core::sqlDate(m_value);
    case QMetaType::QString: {
        // As stored ('YYYY-MM-DD') or as typed in a date box.
        const QString text = m_value.toString().trimmed();
        // The day-first form is tried only when sqlDay() finds no valid day; it reads 05/03/2024
        // as 5 March.
        QDate d = core::sqlDay(text);
        if (!d.isValid())
            d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
        return d;
    }
    default: return {};
    }
}

QStringList ReportParams::Names() const
{
    QStringList names;
    for (const ReportParam &p : m_params)
        names.append(p.Name());
    return names;
}

ReportParam *ReportParams::FindParam(const QString &name)
{
    // With duplicate names the first one is found. The pointer leads into m_params, so it lasts
    // only as long as that element.
    for (ReportParam &p : m_params) {
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

const ReportParam *ReportParams::FindParam(const QString &name) const
{
    // The search itself changes no parameter, and the result is const again for the caller.
    return const_cast<ReportParams *>(this)->FindParam(name);
}

ReportParam &ReportParams::ParamByName(const QString &name)
{
    if (ReportParam *p = FindParam(name))
        return *p;
    throw EReportError({ReportError::Kind::MissingParameter,
                        QStringLiteral("Parâmetro '%1' não encontrado na consulta do relatório.").arg(name)});
}

const ReportParam &ReportParams::ParamByName(const QString &name) const
{
    return const_cast<ReportParams *>(this)->ParamByName(name);
}
