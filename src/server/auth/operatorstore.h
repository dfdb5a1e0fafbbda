#pragma once

#include "server/auth/operator.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace server {

class Database;

// Reads and writes of operators and their sessions, inside the caller's transaction when it
// has one. Values are always bound.
class OperatorStore
{
public:
    explicit OperatorStore(Database &db) : m_db(db) {}

    std::optional<Operator> find(const QString &login);
    QList<Operator> all();
    // False when the login is taken.
    bool add(const QString &login, const QString &name);
    void setPasswordHash(const QString &login, const QByteArray &hash);
    void setActive(const QString &login, bool active);
    void setRights(const QString &login, bool mayDelete, bool administers);
    // The branches replace those given before; all: every branch, present and future.
    void setBranches(const QString &login, const BranchAccess &branches);
    // Codes of the given list that are not branches of the database.
    QStringList unknownBranches(const QStringList &codes);
    // Every branch, code and name, in code order.
    QList<std::pair<QString, QString>> branchNames();
    bool anyOperator();

    // Sessions: a sign-in stores the token's hash; a later connection presents the token.
    void addSession(const QByteArray &tokenHash, const QString &login, const QString &workstation,
                    const QString &peer, const QDateTime &expires);
    struct SessionRow
    {
        QString login;
        QString workstation;
    };
    std::optional<SessionRow> session(const QByteArray &tokenHash, const QDateTime &now);
    void removeSession(const QByteArray &tokenHash);
    void removeSessionsOf(const QString &login);

private:
    Database &m_db;
};

} // namespace server
