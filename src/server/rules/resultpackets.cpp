#include "server/rules/resultpackets.h"

#include "core/money.h"
#include "core/wirevalue.h"
#include "server/rules/packetfields.h"

namespace server {

void ResultPackets::add(const Posting &posting, const BranchInfo &branch, const Accounting &accounting,
                        const QString &entryNumber)
{
    const QCborValue day = core::dateTimeToWire(QDateTime(posting.day, QTime(0, 0), Qt::LocalTime));
    const QString origin = QString::number(posting.sequence);
    for (const AccountingError &e : accounting.errors)
        m_errors.append(QCborArray{e.code, e.lineSequence > 0 ? QString::number(e.lineSequence) : QString()});
    for (const AccountingLine &line : accounting.lines) {
        m_lines.append(QCborArray{posting.company, line.reduced, line.accountName.left(40), entryNumber,
                                  QString::number(line.sequence), line.account, line.history,
                                  line.historyText, day, core::fromCents(line.cents), QString(line.debitCredit),
                                  origin, branch.companyName, origin});
    }
    for (const Apportionment &r : accounting.apportionment) {
        m_apportionment.append(QCborArray{r.branch, r.branchName, r.costCentre, r.costCentreName,
                                          core::fromCents(r.cents), QString::number(r.lineSequence),
                                          entryNumber, day, posting.company, QString::number(r.sequence)});
    }
}

QCborArray ResultPackets::toCbor() const
{
    return QCborArray{makePacket(packetfields::errosTemp(), m_errors),
                      makePacket(packetfields::lancContTemp(), m_lines),
                      makePacket(packetfields::rateio(), m_apportionment)};
}

} // namespace server
