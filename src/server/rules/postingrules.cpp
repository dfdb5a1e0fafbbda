/*
 * Checks one change packet of expense postings and stores or deletes its rows in a single write
 * transaction. setLancDesp decodes the argument; save refuses modifications and parses the rows
 * before it opens the transaction, then insertRow or deleteRow checks each row against the
 * database and writes it through PostingStore. The first refusal ends the save without a commit,
 * while accounting errors are gathered over the rows and also prevent it. save fills m_operator
 * before the row methods read it, and they add their log lines to m_done, which leaves in the
 * Outcome so that apply writes them after the commit.
 */
#include "server/rules/postingrules.h"

#include "core/controlchars.h"

#include "server/app/log.h"
#include "server/auth/operatorstore.h"
#include "core/money.h"
#include "server/dispatch/argumenterror.h"
#include "server/dispatch/arguments.h"
#include "server/dispatch/sessioninfo.h"
#include "server/rules/accountinggenerator.h"
#include "server/rules/ledger.h"
#include "server/rules/money.h"
#include "server/rules/postingstore.h"
#include "server/rules/resultpackets.h"
#include "server/storage/database.h"
#include "server/storage/numbering.h"
#include "server/storage/transaction.h"

#include <QDateTime>

#include <cmath>

namespace server {

namespace texts {
const QString NotChangeable = QStringLiteral("Lançamento de despesa não pode ser alterado.");
const QString OutsidePeriod = QStringLiteral("Data do lançamento fora do período contábil.");
const QString BranchMissing = QStringLiteral("Filial deve ser informada.");
const QString BranchUnknown = QStringLiteral("Filial não cadastrada para empresa informada.");
const QString CostCentreMissing = QStringLiteral("Centro de Custo deve ser informado.");
const QString CostCentreUnknown = QStringLiteral("Centro de Custo não cadastrado para a filial informada.");
const QString TypeUnknown = QStringLiteral("Tipo de despesa não cadastrado.");
const QString DescriptionMissing = QStringLiteral("Descrição deve ser informada.");
const QString DescriptionTooLong = QStringLiteral("Descrição deve ter no máximo 200 caracteres.");
const QString ControlCharacter = QStringLiteral("%1 contém um caractere de controle (%2), que não é aceito; remova-o.");
const QString DateMissing = QStringLiteral("Data deve ser informada.");
const QString ValueZero = QStringLiteral("Valor deve ser diferente de zero.");
const QString ValueNegative = QStringLiteral("Valor deve ser maior que zero.");
const QString ValueTooLarge = QStringLiteral("Valor deve ser no máximo 999.999.999,99.");
const QString SequenceInvalid = QStringLiteral("Número do lançamento inválido.");
const QString SequenceNotIssued = QStringLiteral("Número do lançamento não foi fornecido pelo servidor.");
const QString SequenceUsed = QStringLiteral("Número do lançamento já utilizado.");
const QString PostingNotFound = QStringLiteral("Lançamento de despesa não encontrado.");
const QString Balance = QStringLiteral("Filial possui saldo (R$ %1) inferior ao valor da despesa.");
} // namespace texts

namespace {

// Finds a column by its name, so the client may send the columns in any order. A missing column
// throws instead of giving a refusal text: the packet itself is malformed, whatever values the
// user typed.
int requireField(const core::ChangePacket &packet, const char *name)
{
    const int index = packet.fieldIndex(QString::fromLatin1(name));
    if (index < 0)
        throw ArgumentError(QStringLiteral("SetLancDesp: o pacote de alterações não tem o campo %1.")
                                .arg(QString::fromLatin1(name)));
    return index;
}

// A whole positive number sent as float or integer; 0 when it is not one.
qint64 wholeNumber(const QVariant &v)
{
    if (v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // The upper bound lies below 2^53 (about 9.007e15), the limit up to which a double holds each
    // whole number exactly, so the cast loses nothing. 12.0 gives 12, while 12.5, 0 and -3 give 0,
    // which readPosting and save turn into a refusal.
    if (!ok || !std::isfinite(d) || d != std::trunc(d) || d < 1 || d > 9.0e15)
        return 0;
    return qint64(d);
}

QString text(const core::ChangePacket &packet, const core::Row &values, const char *name)
{
    return values.at(requireField(packet, name)).toString();
}

} // namespace

// Checks what the packet alone can tell; insertRow checks what needs the database. The first
// failed check decides the text, so a row with neither type nor description is answered with the
// type. An empty company passes here, as insertRow compares it with the branch's own.
core::Expected<Posting> readPosting(const core::ChangePacket &packet, const core::Row &values)
{
    using R = core::Expected<Posting>;
    Posting p;
    p.sequence = wholeNumber(values.at(requireField(packet, "NRSEQLANCDESP")));
    if (p.sequence == 0)
        return R::failure(texts::SequenceInvalid);
    const QVariant type = values.at(requireField(packet, "CDTIPODESP"));
    p.type = wholeNumber(type);
    if (p.type == 0)
        return R::failure(texts::TypeUnknown);
    p.description = text(packet, values, "DSLANCDESP");
    p.company = text(packet, values, "CDEMPRESA");
    p.branch = text(packet, values, "CDFILIAL");
    p.costCentre = text(packet, values, "CDCENTCUST");
    // Single-line texts: a NUL or a line break would be stored and break lists and reports.
    for (const auto &[field, value] : {std::pair{QStringLiteral("Descrição"), &p.description},
                                       std::pair{QStringLiteral("Empresa"), &p.company},
                                       std::pair{QStringLiteral("Filial"), &p.branch},
                                       std::pair{QStringLiteral("Centro de Custo"), &p.costCentre}}) {
        // A control character at index 0 is a hit too, hence the test for >= 0.
        if (const qsizetype at = core::firstControlCharacter(*value); at >= 0)
            return R::failure(texts::ControlCharacter.arg(field, core::describeCharacter(*value, at)));
    }
    const QVariant day = values.at(requireField(packet, "DTLANCDESP"));
    // A date-time gives its date part, and a plain date is taken as it is. A null leaves the day
    // invalid, which is refused below as a missing date.
    p.day = day.toDateTime().date();
    if (day.typeId() == QMetaType::QDate)
        p.day = day.toDate();
    const QVariant value = values.at(requireField(packet, "VRLANCDESP"));
    bool ok = false;
    const double amount = value.isNull() ? 0.0 : value.toDouble(&ok);
    // Must come before toCents, which would otherwise convert an amount that does not fit. A null
    // skips this test, becomes 0 cents and is refused as zero; a value that is no number gets the
    // too-large text.
    if (!value.isNull() && (!ok || !core::fitsCents(amount)))
        return R::failure(texts::ValueTooLarge);
    p.cents = core::toCents(amount);

    if (p.branch.trimmed().isEmpty())
        return R::failure(texts::BranchMissing);
    if (p.costCentre.trimmed().isEmpty())
        return R::failure(texts::CostCentreMissing);
    if (p.description.trimmed().isEmpty())
        return R::failure(texts::DescriptionMissing);
    if (p.description.size() > 200)
        return R::failure(texts::DescriptionTooLong);
    if (!p.day.isValid())
        return R::failure(texts::DateMissing);
    if (p.cents == 0)
        return R::failure(texts::ValueZero);
    if (p.cents < 0)
        return R::failure(texts::ValueNegative);
    if (p.cents > kMaxPostingCents)
        return R::failure(texts::ValueTooLarge);
    return p;
}

core::ChangePacket PostingRules::changePacket(const Arguments &args)
{
    args.expectCount(1);
    auto packet = core::ChangePacket::fromCbor(args.at(0));
    if (!packet.ok())
        throw ArgumentError(QStringLiteral("SetLancDesp: pacote de alterações inválido: %1").arg(packet.error()));
    return std::move(packet).value();
}

core::ServerResult PostingRules::setLancDesp(const Arguments &args)
{
    return apply(changePacket(args));
}

PostingRules::Outcome PostingRules::refuse(const QString &text) const
{
    logLine(QStringLiteral("alteração recusada (%1): %2").arg(m_session.describe(), text));
    return Outcome{text, {}, {}};
}

void PostingRules::Outcome::log() const
{
    for (const QString &line : done)
        logLine(line);
}

// Accounting errors are not a failure here: they go out as an ok answer whose first packet holds
// the error rows.
core::ServerResult PostingRules::answer(const Outcome &outcome)
{
    if (outcome.refusal)
        return core::ServerResult::fail(*outcome.refusal);
    return core::ServerResult::ok(outcome.results.toCbor());
}

PostingRules::Outcome PostingRules::save(const core::ChangePacket &packet)
{
    for (const auto &change : packet.changes) {
        if (change.kind == core::ChangeKind::Modify)
            return refuse(texts::NotChangeable);
    }
    // Read every row before touching the database: a malformed packet refuses as a whole.
    QList<std::pair<core::ChangeKind, Posting>> rows;
    for (const auto &change : packet.changes) {
        if (change.kind == core::ChangeKind::Insert) {
            auto posting = readPosting(packet, change.values);
            if (!posting.ok())
                return refuse(posting.error());
            rows.append({change.kind, *posting});
        } else {
            Posting p;
            // A deletion needs nothing but the number; branch, day and amount are later read from
            // the stored posting, not from the client's row.
            p.sequence = wholeNumber(change.values.at(requireField(packet, "NRSEQLANCDESP")));
            if (p.sequence == 0)
                return refuse(texts::PostingNotFound);
            rows.append({change.kind, p});
        }
    }

    ResultPackets results;
    WriteTransaction tx(m_db);
    // Read inside the transaction, so the rights are those in the database at this save and not
    // those of sign-in time. A session that is not signed in skips the lookup.
    const auto op = m_session.signedIn ? OperatorStore(m_db).find(m_session.operatorName) : std::nullopt;
    if (!op || !op->active)
        return refuse(accesstexts::NotSignedIn);
    m_operator = *op;
    PostingStore store(m_db);
    // Rows run in packet order and see the writes of those before them: a second insert with a
    // number just stored is refused by sequenceUsed.
    for (const auto &[kind, posting] : rows) {
        const auto refusal = kind == core::ChangeKind::Insert ? insertRow(store, posting, results)
                                                              : deleteRow(store, posting.sequence);
        if (refusal)
            return refuse(*refusal); // the transaction rolls back
    }
    if (results.hasErrors()) {
        // The client sends the posting again, with a new number, once the accounting is put
        // right: nothing of this attempt may stay.
        logLine(QStringLiteral("lançamento não gravado (%1): contabilização com erros").arg(m_session.describe()));
        // No commit on this path, so postings written for earlier rows go back too. done stays
        // empty, hence no log line claims that they were stored.
        return Outcome{std::nullopt, std::move(results), {}};
    }
    tx.commit();
    return Outcome{std::nullopt, std::move(results), std::move(m_done)};
}

std::optional<QString> PostingRules::insertRow(PostingStore &store, const Posting &p, ResultPackets &results)
{
    if (!m_operator.branches.allows(p.branch))
        return accesstexts::BranchNotAllowed;
    Numbering numbering(m_db);
    if (p.sequence > numbering.lastIssued(Numbering::Counter::Posting))
        return texts::SequenceNotIssued;
    if (store.sequenceUsed(p.sequence))
        return texts::SequenceUsed;
    const auto branch = store.branch(p.branch);
    if (!branch || branch->company != p.company)
        return texts::BranchUnknown;
    // The processing date itself is still open for postings; an invalid one means the branch has
    // no such lock.
    if (branch->processingDate.isValid() && p.day < branch->processingDate)
        return accesstexts::DateLocked;
    // Must precede the balance read below: a balance read before the lock could be out of date by
    // the time the posting is stored.
    const auto costCentreName = store.lockCostCentreOfBranch(p.branch, p.costCentre);
    if (!costCentreName)
        return texts::CostCentreUnknown;
    const auto type = store.type(p.type);
    if (!type)
        return texts::TypeUnknown;
    Ledger ledger(m_db);
    if (!ledger.isPeriodOpen(p.company, p.day))
        return texts::OutsidePeriod;
    const qint64 available = ledger.availableForPosting(p.branch, p.costCentre, p.day);
    // Spending the whole balance is allowed: with 15000 cents available, 15000 passes and 15001 is
    // refused.
    if (p.cents > available)
        return texts::Balance.arg(formatAmount(available));

    // Collects the line rather than logging it, as a later row may still roll this one back. The
    // number fills %1, then a single call fills %2 to %5 together, so text in one value cannot be
    // mistaken for a marker.
    const auto stored = [&] {
        m_done.append(QStringLiteral("lançamento gravado: número %1, filial %2, valor %3, operador %4 (%5)")
                          .arg(p.sequence)
                          .arg(p.branch, formatAmount(p.cents), m_session.operatorName, m_session.describe()));
    };
    // A type without accounting adds no result row, so the answer holds nothing about this
    // posting.
    if (!type->accounted) {
        store.insert(p, QString(), m_session.operatorName);
        stored();
        return std::nullopt;
    }
    const Accounting accounting = AccountingGenerator::generate(p, *type, *branch, *costCentreName);
    // Returning no refusal lets the loop in save go on, so the client gets the accounting errors
    // of the whole packet in one answer. No entry number is drawn and nothing is stored for this
    // row.
    if (!accounting.errors.isEmpty()) {
        results.add(p, *branch, accounting, QString());
        return std::nullopt;
    }
    const QString entry = PostingStore::entryNumberText(numbering.next(Numbering::Counter::AccountingEntry));
    store.insert(p, entry, m_session.operatorName);
    store.insertAccounting(p, entry, accounting);
    results.add(p, *branch, accounting, entry);
    stored();
    return std::nullopt;
}

std::optional<QString> PostingRules::deleteRow(PostingStore &store, qint64 sequence)
{
    if (!m_operator.mayDelete)
        return accesstexts::DeleteNotAllowed;
    // Locked before the checks, so that on PostgreSQL what they read still holds when remove runs.
    const auto stored = store.lockPosting(sequence);
    // A posting of a branch the operator may not see is, for them, not there.
    if (!stored || !m_operator.branches.allows(stored->branch))
        return texts::PostingNotFound;
    if (stored->processingDate.isValid() && stored->day < stored->processingDate)
        return accesstexts::DateLocked;
    if (!Ledger(m_db).isPeriodOpen(stored->company, stored->day))
        return texts::OutsidePeriod;
    if (!store.remove(sequence, m_session))
        return texts::PostingNotFound;
    m_done.append(QStringLiteral("lançamento excluído: número %1, filial %2, valor %3, operador %4 (%5)")
                .arg(sequence)
                .arg(stored->branch, formatAmount(stored->cents), m_session.operatorName, m_session.describe()));
    return std::nullopt;
}

} // namespace server
