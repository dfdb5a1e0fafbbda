#pragma once

#include "host/hostexport.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// How a layout's query uses a parameter's value.
enum class ReportParamType {
    String,    // bound as text, as it stands
    Selection, // a selection string ("T" or "0001,0003"): each code bound on its own
    Date,      // a day (date or date-time given; the time part is dropped)
    Integer,
};

GESTAO_HOST_EXPORT QString reportParamTypeName(ReportParamType type);
GESTAO_HOST_EXPORT std::optional<ReportParamType> reportParamTypeFromName(const QString &name);

// One parameter a layout's query declares, and the value the report form gives it.
class GESTAO_HOST_EXPORT ReportParam
{
public:
    ReportParam(QString name, ReportParamType type, bool required, QString label = {});

    const QString &Name() const { return m_name; }
    ReportParamType DataType() const { return m_type; }
    bool Required() const { return m_required; }
    const QString &Label() const { return m_label; }

    QVariant Value() const { return m_value; }
    bool IsNull() const { return !m_value.isValid() || m_value.isNull(); }
    void SetValue(const QVariant &value) { m_value = value; }
    void SetAsString(const QString &text) { m_value = text; }
    void SetAsDateTime(const QDateTime &value) { m_value = value; }
    void SetAsDate(const QDate &value) { m_value = value; }
    void SetAsInteger(qint64 value) { m_value = QVariant::fromValue(value); }
    void Clear() { m_value = QVariant(); }

    QString AsString() const { return m_value.toString(); }
    // The day of a Date parameter (from QDate, QDateTime or an ISO text); invalid when none.
    QDate AsDate() const;

private:
    QString m_name;
    ReportParamType m_type;
    bool m_required;
    QString m_label;
    QVariant m_value;
};

// The parameter list of a layout's query, handed to the report form before the query runs
// (BeforeGetQueryParams). Names are matched without regard to case.
class GESTAO_HOST_EXPORT ReportParams
{
public:
    ReportParams() = default;
    explicit ReportParams(QList<ReportParam> params) : m_params(std::move(params)) {}

    int Count() const { return int(m_params.size()); }
    ReportParam &Items(int index) { return m_params[index]; }
    const ReportParam &Items(int index) const { return m_params[index]; }
    QStringList Names() const;

    bool Has(const QString &name) const { return FindParam(name) != nullptr; }
    ReportParam *FindParam(const QString &name);
    const ReportParam *FindParam(const QString &name) const;
    // Throws EReportError (MissingParameter): "Parâmetro 'X' não encontrado na consulta do
    // relatório." — so a form that fills a parameter the layout does not declare stops there.
    ReportParam &ParamByName(const QString &name);
    const ReportParam &ParamByName(const QString &name) const;

    auto begin() { return m_params.begin(); }
    auto end() { return m_params.end(); }
    auto begin() const { return m_params.begin(); }
    auto end() const { return m_params.end(); }

private:
    QList<ReportParam> m_params;
};
