/*
 * Runs a report layout's SQL on an open connection and hands back its rows, one at a time through
 * a cursor or gathered into a table. The cursor's constructor does the checking first: connection,
 * query for the dialect, required parameters, template, binding. Only then does it create the
 * state that switches the connection to read-only and executes the query. That state lives as long
 * as the cursor, so the connection's settings come back when the cursor is destroyed. Failures
 * found here leave as EReportError through one helper.
 */
#include "host/report/reportquery.h"

#include "core/databasehint.h"

#include "host/report/reporterror.h"
#include "host/report/sqltemplate.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

[[noreturn]] void fail(ReportError::Kind kind, const QString &message)
{
    throw EReportError({kind, message});
}

// Makes the connection refuse writes while the report query runs and puts the previous state
// back afterwards. On PostgreSQL the query is also planned without JIT compilation: a book's
// sort of a year of postings spent a third of a second compiling before its first row, and a
// report's query gains nothing from it.
class ReportQueryScope
{
public:
    ReportQueryScope(const QSqlDatabase &db, const QString &dialect) : m_db(db), m_dialect(dialect)
    {
        // The current value is read before anything is changed, and a restore flag is set only if
        // the change succeeded. A connection that was already read-only therefore stays so
        // afterwards.
        QSqlQuery q(m_db);
        if (m_dialect == reportdialect::sqlite) {
            if (q.exec(QStringLiteral("PRAGMA query_only")) && q.next() && q.value(0).toInt() == 0)
                m_restoreReadOnly = QSqlQuery(m_db).exec(QStringLiteral("PRAGMA query_only = 1"));
        } else if (m_dialect == reportdialect::postgres) {
            // Each statement outside an explicit transaction starts one with this default.
            if (q.exec(QStringLiteral("SHOW default_transaction_read_only")) && q.next()
                && q.value(0).toString() == u"off")
                m_restoreReadOnly = QSqlQuery(m_db).exec(QStringLiteral("SET default_transaction_read_only = on"));
            // If the server doesn't know this setting, SHOW fails, the condition stops there and
            // the flag stays false.
            if (q.exec(QStringLiteral("SHOW jit")) && q.next() && q.value(0).toString() == u"on")
                m_restoreJit = QSqlQuery(m_db).exec(QStringLiteral("SET jit = off"));
        }
    }
    ~ReportQueryScope()
    {
        QSqlQuery q(m_db);
        if (m_restoreReadOnly) {
            if (m_dialect == reportdialect::sqlite)
                q.exec(QStringLiteral("PRAGMA query_only = 0"));
            else
                q.exec(QStringLiteral("SET default_transaction_read_only = off"));
        }
        if (m_restoreJit)
            q.exec(QStringLiteral("SET jit = on"));
    }
    // A copy would restore the settings a second time, possibly while the other scope still relies
    // on them.
    ReportQueryScope(const ReportQueryScope &) = delete;
    ReportQueryScope &operator=(const ReportQueryScope &) = delete;

private:
    QSqlDatabase m_db;
    QString m_dialect;
    bool m_restoreReadOnly = false;
    bool m_restoreJit = false;
};

} // namespace

int ReportTable::indexOf(const QString &column) const
{
    // The first match wins when a query returns two columns of the same name; 'total' finds
    // 'TOTAL'.
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

struct ReportQueryCursor::Impl
{
    Impl(const QSqlDatabase &db, const QString &dialect, const QString &title)
        : scope(db, dialect), query(db), title(title)
    {
    }
    // Reads the error from the query itself, so it must be called before that query runs anything
    // else.
    [[noreturn]] void failed() const
    {
        fail(ReportError::Kind::Query,
             core::databaseFailureText(QStringLiteral("A consulta do relatório '%1' falhou").arg(title),
                                       query.lastError().text())
                 + QLatin1Char('.'));
    }

    // Must stay declared before the query: members are destroyed in reverse order, so the query is
    // closed before the settings are restored.
    ReportQueryScope scope;
    QSqlQuery query;
    QString title;
    QStringList columns;
    int width = 0;
    bool atEnd = false;
};

ReportQueryCursor::ReportQueryCursor(const QSqlDatabase &db, const ReportLayout &layout, const ReportParams &params)
{
    if (!db.isValid() || !db.isOpen())
        fail(ReportError::Kind::Query, QStringLiteral("Não há conexão aberta com o banco de dados para o relatório."));
    const QString dialect = reportdialect::fromDriverName(db.driverName());
    const auto sqlIt = layout.queries.constFind(dialect);
    if (sqlIt == layout.queries.cend())
        fail(ReportError::Kind::InvalidLayout,
             QStringLiteral("O relatório '%1' não tem consulta para o banco de dados %2.")
                 .arg(layout.title, reportdialect::displayName(dialect)));

    // For a required parameter, text made only of spaces counts as missing, like null.
    for (const ReportParam &p : params) {
        if (p.Required() && (p.IsNull() || p.AsString().trimmed().isEmpty()))
            fail(ReportError::Kind::MissingParameter, QStringLiteral("Parâmetro '%1' não informado.").arg(p.Name()));
    }

    const auto tmpl = SqlTemplate::parse(*sqlIt);
    if (!tmpl)
        fail(ReportError::Kind::InvalidLayout, tmpl.error());
    // The reverse check: a parameter the layout declares must appear in the SQL, or its value
    // would be silently ignored.
    for (const LayoutParameter &p : layout.parameters) {
        if (!tmpl->uses(p.name))
            fail(ReportError::Kind::MissingParameter,
                 QStringLiteral("Parâmetro '%1' não encontrado na consulta do relatório.").arg(p.name));
    }
    const auto bound = tmpl->bind(params, dialect);
    if (!bound)
        fail(ReportError::Kind::InvalidParameter, bound.error());

    // If a later step throws, this already built member is still destroyed, which restores the
    // connection.
    m_impl = std::make_unique<Impl>(db, dialect, layout.title);
    QSqlQuery &q = m_impl->query;
    // Has to be set before the query is executed; rows can then only be read onwards.
    q.setForwardOnly(true);
    if (!q.prepare(bound->sql))
        fail(ReportError::Kind::Query,
             core::databaseFailureText(QStringLiteral("A consulta do relatório '%1' não pôde ser preparada; confira o "
                                                      "texto SQL da definição")
                                           .arg(layout.title),
                                       q.lastError().text())
                 + QLatin1Char('.'));
    // Values are bound by position, so their order must match the placeholders in the generated
    // SQL.
    for (const QVariant &v : bound->values)
        q.addBindValue(v);
    if (!q.exec())
        m_impl->failed();
    const QSqlRecord rec = q.record();
    m_impl->width = rec.count();
    for (int i = 0; i < m_impl->width; ++i)
        m_impl->columns.append(rec.fieldName(i).toUpper());
}

ReportQueryCursor::~ReportQueryCursor() = default;

const QStringList &ReportQueryCursor::columns() const { return m_impl->columns; }

bool ReportQueryCursor::next(QVariantList &row)
{
    if (m_impl->atEnd)
        return false;
    QSqlQuery &q = m_impl->query;
    // False means either the end or a read error; only lastError tells them apart. The end is
    // marked before throwing, so a call after a failure returns false.
    if (!q.next()) {
        m_impl->atEnd = true;
        if (q.lastError().isValid())
            m_impl->failed();
        return false;
    }
    const int n = m_impl->width;
    // With three columns, an empty list gets three appends; passed in again, its three values are
    // overwritten in place.
    if (row.size() != n) {
        row.clear();
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(q.value(i));
    } else {
        for (int i = 0; i < n; ++i)
            row[i] = q.value(i);
    }
    return true;
}

ReportTable runReportQuery(const QSqlDatabase &db, const ReportLayout &layout, const ReportParams &params)
{
    ReportQueryCursor cursor(db, layout, params);
    ReportTable table;
    table.columns = cursor.columns();
    QVariantList row;
    while (cursor.next(row)) {
        table.rows.push_back(std::move(row));
        // The moved-from list is replaced by an empty one, so the next row is built afresh.
        row = QVariantList();
    }
    return table;
}
