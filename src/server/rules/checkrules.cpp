/*
 * Answers two questions about the ledger, each by checking the argument count, reading the
 * arguments by position and asking a Ledger made for the call.
 */
#include "server/rules/checkrules.h"

#include "core/money.h"
#include "server/dispatch/arguments.h"
#include "server/rules/ledger.h"

namespace server {

core::ServerResult CheckRules::getVdPeriodoContabil(const Arguments &args)
{
    args.expectCount(2);
    return core::ServerResult::ok(Ledger(m_db).isPeriodOpen(args.text(0), args.day(1)));
}

core::ServerResult CheckRules::getSaldoDisp(const Arguments &args)
{
    args.expectCount(3);
    // Refused before the ledger is asked, so no balance is computed for a forbidden branch.
    if (!m_access.allows(args.text(0)))
        return core::ServerResult::fail(accesstexts::BranchNotAllowed);
    const qint64 cents = Ledger(m_db).balanceAt(args.text(0), args.text(1), args.day(2));
    return core::ServerResult::ok(core::fromCents(cents));
}

} // namespace server
