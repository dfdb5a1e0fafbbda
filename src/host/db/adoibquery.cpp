/*
 * Runs a read-only SQL query and serves its rows from memory. Open picks the text for the
 * connection's dialect, refuses anything that isn't a plain query, binds the parameters by
 * position and copies the whole result into m_rows. First, Next and Eof then only move or test the
 * index m_current, and FieldByName pairs the current row's value with its column name in a
 * TQueryField, whose As... methods convert on demand. Parameters must be set before Open, because
 * their values are read there once; a later change takes effect only after Close and another Open.
 */
#include "host/db/adoibquery.h"

#include "host/data/edatabaseerror.h"
#include "host/db/dbgeral.h"
#include "host/db/namedparameters.h"

#include "core/databasehint.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {

// Dates are wall-clock values; both dialects take them as plain text in the column's own form
// ('YYYY-MM-DD', or with the time when it is not midnight), so no zone ever shifts a day.
QVariant bindable(const QVariant &value)
{
    // Every kind of null becomes a null string, which the driver binds as SQL NULL, so the
    // parameter's original type doesn't matter.
    if (!value.isValid() || value.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        // 5 March 2024 at 00:00 is bound as '2024-03-05', at 14:30 as '2024-03-05 14:30:00'. The
        // length matters where dates are stored as text, since they compare character by
        // character.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return value;
}

// Only queries: the shared database is read, never written, through this component.
bool isQuery(const QString &sql)
{
    static const QRegularExpression lead(QStringLiteral(R"(^(\s+|--[^\n]*\n?|/\*.*?\*/|\()*)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QString rest = sql;
    rest.remove(lead);
    static const QRegularExpression word(QStringLiteral(R"(^(SELECT|WITH|VALUES)\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (!word.match(rest).hasMatch())
        return false;
    // A data-changing statement hidden in a WITH, or a second statement.
    static const QRegularExpression writes(
        QStringLiteral(R"(\b(INSERT|UPDATE|DELETE|DROP|ALTER|CREATE|TRUNCATE|GRANT|ATTACH|PRAGMA)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    // The word search runs on a copy without quoted texts, quoted names and comments, so a literal
    // such as 'DELETE' doesn't get a harmless query refused. The \b on both sides lets a column
    // like UPDATED_AT pass as well.
    const NamedParameters stripped = NamedParameters::parse(sql);
    QString code = stripped.positionalSql;
    static const QRegularExpression literals(QStringLiteral(R"('([^']|'')*'|"([^"]|"")*"|--[^\n]*|/\*.*?\*/)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    code.remove(literals);
    if (writes.match(code).hasMatch())
        return false;
    const QString trimmed = code.trimmed();
    // One closing semicolon is accepted: in "SELECT 1;" it sits at index 8 of 9 characters. In
    // "SELECT 1; SELECT 2" it is also at 8, but the length is 18, so the text is refused.
    const qsizetype semicolon = trimmed.indexOf(u';');
    return semicolon < 0 || semicolon == trimmed.size() - 1;
}

} // namespace

QString TQueryField::AsString() const
{
    if (IsNull())
        return {};
    if (m_value.typeId() == QMetaType::QDate)
        return m_value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 reads as "0.3", not
    // "0.30000000000000004".
    if (m_value.typeId() == QMetaType::Double)
        return QString::number(m_value.toDouble(), 'g', 15);
    return m_value.toString();
}

double TQueryField::AsFloat() const
{
    if (IsNull())
        return 0.0;
    bool ok = false;
    const double d = m_value.toDouble(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("'%1' não é um número válido no campo %2").arg(m_value.toString(), m_name));
    return d;
}

qint64 TQueryField::AsInteger() const
{
    if (IsNull())
        return 0;
    bool ok = false;
    const qint64 v = m_value.toLongLong(&ok);
    if (ok)
        return v;
    // Text with decimals fails the integer conversion and goes through AsFloat: "12.6" gives 13,
    // and halves round away from zero. Text that is no number at all throws there.
    return qint64(std::llround(AsFloat()));
}

QDateTime TQueryField::AsDateTime() const
{
    if (IsNull())
        return {};
    switch (m_value.typeId()) {
    case QMetaType::QDate: return QDateTime(m_value.toDate(), QTime(0, 0), Qt::LocalTime);
    case QMetaType::QDateTime: {
        const QDateTime dt = m_value.toDateTime();
        // The date and time are relabelled as local, not converted, so a stored 14:00 stays 14:00
        // whatever zone the driver attached.
        return QDateTime(dt.date(), dt.time(), Qt::LocalTime);
    }
    default: break;
    }
    const QString text = m_value.toString().trimmed();
    // A format has to match the whole text, so at most one of them fits and their order doesn't
    // affect the result.
    for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz",
                               "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(format));
        if (dt.isValid())
            return QDateTime(dt.date(), dt.time(), Qt::LocalTime);
    }
    throw EDatabaseError(QStringLiteral("'%1' não é uma data válida no campo %2").arg(text, m_name));
}

TADOIBQuery::TADOIBQuery(QObject *parent) : QObject(parent) {}

void TADOIBQuery::SetSQL(const QString &dialect, const QStringList &lines)
{
    m_dialectSql[dialect.toLower()] = lines;
}

QStringList TADOIBQuery::SQLFor(const QString &dialect) const
{
    const auto it = m_dialectSql.find(dialect.toLower());
    // A dialect text that is registered but blank counts as absent and falls back to the general
    // one.
    if (it != m_dialectSql.end() && !it->second.join(QString()).trimmed().isEmpty())
        return it->second;
    return m_sql;
}

void TADOIBQuery::SetDatabase(const QSqlDatabase &db)
{
    m_database = db;
    m_hasOwnDatabase = true;
}

// Adds an entry for each name found in the general text or any dialect's, and leaves existing ones
// alone, so values already set survive a change of SQL. Entries are not removed when a name
// disappears from the texts.
void TADOIBQuery::syncParams()
{
    QStringList texts{m_sql.join(u'\n')};
    for (const auto &[dialect, lines] : m_dialectSql)
        texts << lines.join(u'\n');
    for (const QString &text : texts) {
        for (const QString &name : NamedParameters::parse(text).names) {
            if (m_params.find(name) == m_params.end())
                m_params.emplace(name, TQueryParam(name));
        }
    }
}

// Syncs first, so a parameter can be set right after the SQL text, before Open. The name may carry
// blanks or a leading colon: " :p_x" finds P_X. The returned reference stays valid as more
// parameters appear, because std::map doesn't move its elements.
TQueryParam &TADOIBQuery::ParamByName(const QString &name)
{
    syncParams();
    QString key = name.trimmed().toUpper();
    if (key.startsWith(u':'))
        key.remove(0, 1);
    const auto it = m_params.find(key);
    if (it == m_params.end())
        throw EDatabaseError(QStringLiteral("Parâmetro '%1' não encontrado na consulta %2.").arg(name, objectName()));
    return it->second;
}

QStringList TADOIBQuery::ParamNames() const
{
    const_cast<TADOIBQuery *>(this)->syncParams();
    QStringList names;
    for (const auto &[name, param] : m_params)
        names << name;
    return names;
}

QSqlDatabase TADOIBQuery::database() const
{
    return m_hasOwnDatabase ? m_database : TdtmDBGeral::instance().adcGeral();
}

QString TADOIBQuery::dialectOf(const QSqlDatabase &db) const
{
    // Any driver other than QPSQL gets the SQLite text.
    return db.driverName() == QLatin1String("QPSQL") ? QStringLiteral("postgres") : QStringLiteral("sqlite");
}

void TADOIBQuery::fail(const QString &whatFailed, const QString &libraryText) const
{
    qWarning("consulta %s: %s", qUtf8Printable(objectName()), qUtf8Printable(libraryText));
    // The final period is added here, so callers pass their sentence without one.
    throw EDatabaseError(core::databaseFailureText(whatFailed, libraryText) + QLatin1Char('.'));
}

void TADOIBQuery::Open()
{
    if (m_active)
        return;
    QSqlDatabase db = database();
    if (!db.isOpen() && !db.open())
        fail(QStringLiteral("O banco de dados compartilhado não está disponível"), db.lastError().text());
    const QString sql = SQLFor(dialectOf(db)).join(u'\n');
    if (sql.trimmed().isEmpty())
        fail(QStringLiteral("Uma consulta do programa não tem texto SQL"), QString());
    if (!isQuery(sql))
        fail(QStringLiteral("Uma consulta do programa tentou alterar o banco compartilhado, que aqui só é lido"),
             QString());

    // Must come before the binding loop: it creates entries for parameters nobody set, which then
    // bind as NULL instead of making at() throw.
    syncParams();
    const NamedParameters parsed = NamedParameters::parse(sql);
    QSqlQuery query(db);
    // Has to be set before the query runs. Rows are read once, front to back, so the driver
    // needn't keep them for going back.
    query.setForwardOnly(true);
    if (!query.prepare(parsed.positionalSql))
        fail(QStringLiteral("Não foi possível consultar o banco de dados compartilhado"), query.lastError().text());
    // One bind per marker, in text order: a query using :P_A, :P_B and :P_A again gets three
    // values, the first and third alike.
    for (const QString &name : parsed.occurrences)
        query.addBindValue(bindable(m_params.at(name).Value()));
    if (!query.exec())
        fail(QStringLiteral("Não foi possível consultar o banco de dados compartilhado"), query.lastError().text());

    const QSqlRecord record = query.record();
    m_columns.clear();
    m_columnIndex.clear();
    for (int c = 0; c < record.count(); ++c) {
        m_columns << record.fieldName(c);
        // When two columns share a name, the later one replaces the earlier in the index, so
        // FieldByName returns the last.
        m_columnIndex.insert(record.fieldName(c).toUpper(), c);
    }
    m_rows.clear();
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int c = 0; c < record.count(); ++c)
            row.append(query.value(c));
        m_rows.push_back(std::move(row));
    }
    // next() returns false both at the end and on a failure midway; only the error tells a
    // complete result from a truncated one.
    if (query.lastError().isValid())
        fail(QStringLiteral("Não foi possível consultar o banco de dados compartilhado"), query.lastError().text());
    m_current = 0;
    // Set last, so a query that fails at any step above stays closed and FieldByName refuses to
    // read it.
    m_active = true;
}

// Drops the result but keeps the SQL texts and parameter values, so Open can run the same query
// again.
void TADOIBQuery::Close()
{
    m_active = false;
    m_rows.clear();
    m_columns.clear();
    m_columnIndex.clear();
    m_current = 0;
}

void TADOIBQuery::Next()
{
    // Stops one past the last row, the position Eof reports; further calls change nothing.
    if (m_current < int(m_rows.size()))
        ++m_current;
}

TQueryField TADOIBQuery::FieldByName(const QString &name) const
{
    if (!m_active)
        throw EDatabaseError(QStringLiteral("A consulta %1 está fechada.").arg(objectName()));
    const auto it = m_columnIndex.constFind(name.toUpper());
    if (it == m_columnIndex.cend())
        throw EDatabaseError(QStringLiteral("Campo '%1' não encontrado na consulta %2.").arg(name, objectName()));
    // On an empty result or past the end the field is null rather than an error, though an unknown
    // column name still throws.
    const QVariant value = m_current < int(m_rows.size()) ? m_rows[size_t(m_current)].at(*it) : QVariant();
    return TQueryField(m_columns.at(*it), value);
}
