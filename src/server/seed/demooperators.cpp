/*
 * Creates two demo operators in one write transaction, each with a login, a ready password hash,
 * branch access and rights. Leaving before the commit stores nothing, so the database ends up with
 * both operators or neither.
 */
#include "server/seed/demooperators.h"

#include "server/auth/operatorstore.h"
#include "server/storage/database.h"
#include "server/storage/transaction.h"

namespace server {

namespace {

// crypto_pwhash_str of MariaPassword and JoaoPassword (interactive limits).
const QByteArray kMariaHash =
    "$argon2id$v=19$m=65536,t=2,p=1$QIZ3v0dJechyeilXXBqMxg$wPNQIG8KztpUt5Mc+OjxyycA7YRx/qsQ6bInDg4/c2Q";
const QByteArray kJoaoHash =
    "$argon2id$v=19$m=65536,t=2,p=1$BgNzfU+At8JqsEEXYEkAmw$S6RSbvHn+aQMwI0AVPajfInzXJSenBaJZw7+xkHy+/A";

} // namespace

bool DemoOperators::seedIfNone(Database &db)
{
    WriteTransaction tx(db);
    OperatorStore store(db);
    // Operators already present are left as they are. Branch 0003 must exist before joao is bound
    // to it, so the demo branches have to be seeded first.
    if (store.anyOperator() || !store.unknownBranches({QStringLiteral("0003")}).isEmpty())
        return false;
    store.add(MariaLogin, QStringLiteral("Maria Aparecida Souza"));
    store.setPasswordHash(MariaLogin, kMariaHash);
    store.setBranches(MariaLogin, BranchAccess::everything());
    store.setRights(MariaLogin, /*mayDelete*/ true, /*administers*/ true);
    store.add(JoaoLogin, QStringLiteral("João Carlos Lima"));
    store.setPasswordHash(JoaoLogin, kJoaoHash);
    store.setBranches(JoaoLogin, BranchAccess{false, {QStringLiteral("0003")}});
    store.setRights(JoaoLogin, /*mayDelete*/ false, /*administers*/ false);
    tx.commit();
    return true;
}

} // namespace server
