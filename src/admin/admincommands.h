#pragma once

#include "server/rules/branchaccess.h"

#include <QString>

#include <optional>

namespace server {
class Database;
}

namespace admin {

// What gestao-admin does to the operators of one database, each in one transaction. Every
// operation answers "" when it was done, or the reason it was not, in Portuguese.
class AdminCommands
{
public:
    explicit AdminCommands(server::Database &db) : m_db(db) {}

    QString add(const QString &login, const QString &name, const server::BranchAccess &branches, bool mayDelete,
                bool administers, const QString &password);
    // A new password also ends the operator's open sessions.
    QString setPassword(const QString &login, const QString &password);
    QString setActive(const QString &login, bool active);
    QString setBranches(const QString &login, const server::BranchAccess &branches);
    QString setRights(const QString &login, std::optional<bool> mayDelete, std::optional<bool> administers);
    // One line per operator: login, name, state, branches, rights.
    QString list(QString *out);

    // "0001,0003" or "todas"; nothing (and error set) for a malformed list.
    static std::optional<server::BranchAccess> parseBranches(const QString &text, QString *error);

private:
    QString checkLogin(const QString &login) const;
    QString unknownOperator(const QString &login) const;
    QString checkBranches(const server::BranchAccess &branches);

    server::Database &m_db;
};

} // namespace admin
