#include "server/rules/ledger.h"

#include "server/storage/database.h"

#include <algorithm>

namespace server {

bool Ledger::isPeriodOpen(const QString &company, const QDate &day)
{
    const QString d = Dialect::dateText(day);
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM CONTOPECTBL"
                                      " WHERE CDEMPRESA = ? AND IDSITUACAO = 'A'"
                                      " AND DTINICCTBL <= {date} AND DTFINACCTBL >= {date}"),
                       {company, d, d})
               .toLongLong()
        > 0;
}

qint64 Ledger::balanceAt(const QString &branch, const QString &costCentre, const QDate &day)
{
    const QString d = Dialect::dateText(day);
    return m_db.scalar(QStringLiteral(
                           "SELECT"
                           " (SELECT CAST(COALESCE(SUM(VRSUPR), 0) AS BIGINT) FROM SUPRCAIXA"
                           "   WHERE CDFILIAL = ? AND CDCENTCUST = ? AND DTSUPR <= {date})"
                           " - (SELECT CAST(COALESCE(SUM(VRLANCDESP), 0) AS BIGINT) FROM LANCDESP"
                           "   WHERE CDFILIAL = ? AND CDCENTCUST = ? AND DTLANCDESP <= {date})"),
                       {branch, costCentre, d, branch, costCentre, d})
        .toLongLong();
}

qint64 Ledger::availableForPosting(const QString &branch, const QString &costCentre, const QDate &day)
{
    qint64 running = balanceAt(branch, costCentre, day);
    qint64 lowest = running;
    const QString d = Dialect::dateText(day);
    const auto later = m_db.rows(QStringLiteral(
                                     "SELECT DT, CAST(SUM(VRIN) AS BIGINT), CAST(SUM(VROUT) AS BIGINT) FROM ("
                                     " SELECT DTSUPR AS DT, VRSUPR AS VRIN, 0 AS VROUT FROM SUPRCAIXA"
                                     "  WHERE CDFILIAL = ? AND CDCENTCUST = ? AND DTSUPR > {date}"
                                     " UNION ALL"
                                     " SELECT DTLANCDESP, 0, VRLANCDESP FROM LANCDESP"
                                     "  WHERE CDFILIAL = ? AND CDCENTCUST = ? AND DTLANCDESP > {date}"
                                     ") X GROUP BY DT ORDER BY DT"),
                                 {branch, costCentre, d, branch, costCentre, d});
    for (const QVariantList &row : later) {
        running += row.at(1).toLongLong() - row.at(2).toLongLong();
        lowest = std::min(lowest, running);
    }
    return lowest;
}

} // namespace server
