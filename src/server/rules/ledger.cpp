/*
 * Answers accounting questions with parameterised queries through the shared Database. Balances
 * are summed from the daily rows of SALDODIA in whole cents, and availableForPosting() starts from
 * balanceAt() and walks the later days.
 */
#include "server/rules/ledger.h"

#include "server/storage/database.h"

#include <QSqlQuery>

#include <algorithm>

namespace server {

bool Ledger::isPeriodOpen(const QString &company, const QDate &day)
{
    // The same day text is bound twice, once for each {date}, and both ends of the period count as
    // open.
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
    // SUM over no rows is NULL; COALESCE makes that a balance of zero.
    return m_db.scalar(QStringLiteral("SELECT CAST(COALESCE(SUM(VRENTRADA - VRSAIDA), 0) AS BIGINT) FROM SALDODIA"
                                      " WHERE CDFILIAL = ? AND CDCENTCUST = ? AND DTSALDO <= {date}"),
                       {branch, costCentre, Dialect::dateText(day)})
        .toLongLong();
}

qint64 Ledger::availableForPosting(const QString &branch, const QString &costCentre, const QDate &day)
{
    qint64 running = balanceAt(branch, costCentre, day);
    qint64 lowest = running;
    QSqlQuery &later = m_db.run(QStringLiteral("SELECT VRENTRADA, VRSAIDA FROM SALDODIA"
                                               " WHERE CDFILIAL = ? AND CDCENTCUST = ? AND DTSALDO > {date}"
                                               " ORDER BY DTSALDO"),
                                {branch, costCentre, Dialect::dateText(day)});
    while (later.next()) {
        // With 100 on the day, then a later -30 and +50, running goes 70, 120 and the answer is
        // 70. Date order matters, and the result can be negative.
        running += later.value(0).toLongLong() - later.value(1).toLongLong();
        lowest = std::min(lowest, running);
    }
    later.finish();
    return lowest;
}

} // namespace server
