#pragma once

#include <QString>

namespace server {

class Database;

// The operators of the demonstration, with the demo passwords the README gives:
//   maria (Maria Aparecida Souza): every branch, may delete, administers operators;
//   joao (João Carlos Lima): bound to branch 0003, may not delete.
// Their hashes were made once with the same Argon2id limits as every other hash, so seeding a
// demo database costs no hashing.
class DemoOperators
{
public:
    static inline const QString MariaLogin = QStringLiteral("maria");
    static inline const QString MariaPassword = QStringLiteral("demo-maria");
    static inline const QString JoaoLogin = QStringLiteral("joao");
    static inline const QString JoaoPassword = QStringLiteral("demo-joao");

    // Seeds them into a database with the demo branches and no operator yet; true when it did.
    static bool seedIfNone(Database &db);
};

} // namespace server
