/*
 * Collects the accounting of a save's postings and encodes it as the client's three packets. add
 * keeps copies while the save runs and notes whether a posting had accounting errors, which save
 * reads through hasErrors to decide on the commit. toCbor later walks the kept entries once and
 * fills the three packets side by side, so rows keep the order in which the postings were handled.
 */
#include "server/rules/resultpackets.h"

#include "core/money.h"
#include "core/wirevalue.h"
#include "server/rules/packetfields.h"

namespace server {

void ResultPackets::add(const Posting &posting, const BranchInfo &branch, const Accounting &accounting,
                        const QString &entryNumber)
{
    m_entries.append(Entry{posting, branch.companyName, accounting, entryNumber});
    // Once set it stays set: a later posting without errors must not clear it, or save would
    // commit.
    m_hasErrors = m_hasErrors || !accounting.errors.isEmpty();
}

QCborArray ResultPackets::toCbor() const
{
    QCborArray errors;
    QCborArray lines;
    QCborArray apportionment;
    for (const Entry &entry : m_entries) {
        const Posting &posting = entry.posting;
        const Accounting &accounting = entry.accounting;
        const QString &entryNumber = entry.entryNumber;
        const QCborValue day = core::dateTimeToWire(QDateTime(posting.day, QTime(0, 0), Qt::LocalTime));
    const QString origin = QString::number(posting.sequence);
        // A line number of 0 goes out as an empty text.
        for (const AccountingError &e : accounting.errors)
            errors.append(QCborArray{e.code, e.lineSequence > 0 ? QString::number(e.lineSequence) : QString()});
        for (const AccountingLine &line : accounting.lines) {
            // Values are matched to columns by position, so their order must follow
            // packetfields::lancContTemp().
            lines.append(QCborArray{posting.company, line.reduced, line.accountName.left(40), entryNumber,
                                    QString::number(line.sequence), line.account, line.history,
                                    line.historyText, day, core::fromCents(line.cents), QString(line.debitCredit),
                                    origin, entry.companyName, origin});
        }
        for (const Apportionment &r : accounting.apportionment) {
            apportionment.append(QCborArray{r.branch, r.branchName, r.costCentre, r.costCentreName,
                                            core::fromCents(r.cents), QString::number(r.lineSequence),
                                            entryNumber, day, posting.company, QString::number(r.sequence)});
        }
    }
    return QCborArray{makePacket(packetfields::errosTemp(), errors),
                      makePacket(packetfields::lancContTemp(), lines),
                      makePacket(packetfields::rateio(), apportionment)};
}

} // namespace server
