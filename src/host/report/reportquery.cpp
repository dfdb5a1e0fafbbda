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
// back afterwards.
class ReadOnlyScope
{
public:
    ReadOnlyScope(const QSqlDatabase &db, const QString &dialect) : m_db(db), m_dialect(dialect)
    {
        QSqlQuery q(m_db);
        if (m_dialect == reportdialect::sqlite) {
            if (q.exec(QStringLiteral("PRAGMA query_only")) && q.next() && q.value(0).toInt() == 0)
                m_restore = QSqlQuery(m_db).exec(QStringLiteral("PRAGMA query_only = 1"));
        } else if (m_dialect == reportdialect::postgres) {
            // Each statement outside an explicit transaction starts one with this default.
            if (q.exec(QStringLiteral("SHOW default_transaction_read_only")) && q.next()
                && q.value(0).toString() == u"off")
                m_restore = QSqlQuery(m_db).exec(QStringLiteral("SET default_transaction_read_only = on"));
        }
    }
    ~ReadOnlyScope()
    {
        if (!m_restore)
            return;
        QSqlQuery q(m_db);
        if (m_dialect == reportdialect::sqlite)
            q.exec(QStringLiteral("PRAGMA query_only = 0"));
        else
            q.exec(QStringLiteral("SET default_transaction_read_only = off"));
    }
    ReadOnlyScope(const ReadOnlyScope &) = delete;
    ReadOnlyScope &operator=(const ReadOnlyScope &) = delete;

private:
    QSqlDatabase m_db;
    QString m_dialect;
    bool m_restore = false;
};

} // namespace

int ReportTable::indexOf(const QString &column) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

ReportTable runReportQuery(const QSqlDatabase &db, const ReportLayout &layout, const ReportParams &params)
{
    if (!db.isValid() || !db.isOpen())
        fail(ReportError::Kind::Query, QStringLiteral("Não há conexão aberta com o banco de dados para o relatório."));
    const QString dialect = reportdialect::fromDriverName(db.driverName());
    const auto sqlIt = layout.queries.constFind(dialect);
    if (sqlIt == layout.queries.cend())
        fail(ReportError::Kind::InvalidLayout,
             QStringLiteral("O relatório '%1' não tem consulta para o banco de dados %2.")
                 .arg(layout.title, reportdialect::displayName(dialect)));

    for (const ReportParam &p : params) {
        if (p.Required() && (p.IsNull() || p.AsString().trimmed().isEmpty()))
            fail(ReportError::Kind::MissingParameter, QStringLiteral("Parâmetro '%1' não informado.").arg(p.Name()));
    }

    const auto tmpl = SqlTemplate::parse(*sqlIt);
    if (!tmpl)
        fail(ReportError::Kind::InvalidLayout, tmpl.error());
    for (const LayoutParameter &p : layout.parameters) {
        if (!tmpl->uses(p.name))
            fail(ReportError::Kind::MissingParameter,
                 QStringLiteral("Parâmetro '%1' não encontrado na consulta do relatório.").arg(p.name));
    }
    const auto bound = tmpl->bind(params, dialect);
    if (!bound)
        fail(ReportError::Kind::InvalidParameter, bound.error());

    ReadOnlyScope readOnly(db, dialect);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(bound->sql))
        fail(ReportError::Kind::Query,
             core::databaseFailureText(QStringLiteral("A consulta do relatório '%1' não pôde ser preparada; confira o "
                                                      "texto SQL da definição")
                                           .arg(layout.title),
                                       q.lastError().text())
                 + QLatin1Char('.'));
    for (const QVariant &v : bound->values)
        q.addBindValue(v);
    if (!q.exec())
        fail(ReportError::Kind::Query,
             core::databaseFailureText(QStringLiteral("A consulta do relatório '%1' falhou").arg(layout.title),
                                       q.lastError().text())
                 + QLatin1Char('.'));

    ReportTable table;
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    for (int i = 0; i < n; ++i)
        table.columns.append(rec.fieldName(i).toUpper());
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(q.value(i));
        table.rows.push_back(std::move(row));
    }
    if (q.lastError().isValid())
        fail(ReportError::Kind::Query,
             core::databaseFailureText(QStringLiteral("A consulta do relatório '%1' falhou").arg(layout.title),
                                       q.lastError().text())
                 + QLatin1Char('.'));
    return table;
}
