/*
 * Turns the accounting parameters into one entry and shows it in a modal dialog. The entry comes
 * whole from the shared database, or from the packets in the parameters, with the database then
 * adding only error texts and the company name. Failures that leave nothing to show are thrown as
 * exceptions, all with the same prefix, so the caller has to catch them.
 */
#include "accounting/zld10200.h"

#include "accounting/accountingparams.h"
#include "accounting/accountingstore.h"
#include "accounting/tfrmcontabilizacao.h"
#include "host/db/dbgeral.h"
#include "host/shellcontext.h"
#include "host/ui/uiservices.h"

#include <QCborArray>

#include <optional>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(QStringLiteral("Contabilização: %1").arg(text).toStdString());
}

// The shared database, when it can be reached. Generated accounting is still shown without it;
// only the error texts and names are missing then.
std::optional<AccountingStore> sharedStore(QString *why)
{
    // A closed connection and an exception both end as a reason in *why, which stays untouched on
    // success.
    try {
        QSqlDatabase db = TdtmDBGeral::instance().adcGeral();
        if (db.isOpen())
            return AccountingStore(db);
        *why = QStringLiteral("banco de dados compartilhado indisponível");
    } catch (const std::exception &e) {
        *why = QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

AccountingEntry loadEntry(const AccountingParams &params)
{
    QString why;
    std::optional<AccountingStore> store = sharedStore(&why);

    // A stored entry has no other source, so a missing database ends the call here, while for
    // packets it costs only texts.
    if (params.asksForStoredEntry()) {
        if (!store)
            fail(QStringLiteral("não foi possível ler o lançamento contábil %1: %2").arg(params.entryNumber, why));
        auto stored = store->storedEntry(params.company, params.entryNumber);
        if (!stored)
            fail(stored.error());
        return *stored;
    }

    auto fromPackets = entryFromPackets(params);
    if (!fromPackets)
        fail(fromPackets.error());
    AccountingEntry entry = std::move(fromPackets).value();
    if (store) {
        store->describeErrors(entry.errors);
        // A name that came with the packets is kept; the database is asked only when there is
        // none.
        if (entry.companyName.isEmpty()) {
            // Like the error texts: the entry is still shown, saying why the name is missing.
            const auto name = store->companyName(entry.company);
            entry.companyName = name ? *name : QStringLiteral("(nome indisponível: %1)").arg(name.error());
        }
    } else {
        for (AccountingError &error : entry.errors)
            error.text = QStringLiteral("(descrição indisponível: %1)").arg(why);
    }
    // One non-empty list is enough to leave the notice unset.
    if (entry.lines.isEmpty() && entry.apportionment.isEmpty() && entry.errors.isEmpty())
        entry.notice = entry.entryNumber.isEmpty() ? QStringLiteral("Lançamento sem contabilização.")
                                                   : QStringLiteral("Nenhuma partida contábil a mostrar.");
    return entry;
}

} // namespace

void ExecuteBPL(const QCborArray *params)
{
    if (!params)
        fail(QStringLiteral("parâmetros não informados"));
    const auto parsed = AccountingParams::fromArray(*params);
    if (!parsed)
        fail(QStringLiteral("parâmetros inválidos: %1").arg(parsed.error()));
    const AccountingEntry entry = loadEntry(*parsed);
    TfrmContabilizacao form(entry, HostMainForm());
    UiServices::instance().execModal(form);
}
