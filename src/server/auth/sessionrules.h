#pragma once

#include "core/serverresult.h"
#include "server/auth/operator.h"

#include <QCborMap>

#include <chrono>
#include <functional>

namespace server {

class Arguments;
class Database;
class SignInThrottle;
struct SessionInfo;

// The "session" object: signing in with a login and password, resuming a session on another
// connection of the same workstation, changing one's own password, signing out. One answer
// for a wrong login and a wrong password; every failure is logged with the peer address and
// slows down the next attempt (SignInThrottle).
class SessionRules
{
public:
    // Runs work in a write transaction (through the writer of an SQLite file, or on db).
    using Write = std::function<void(const std::function<void(Database &)> &work)>;

    SessionRules(Database &db, SessionInfo &session, Write write, SignInThrottle &throttle)
        : m_db(db), m_session(session), m_write(std::move(write)), m_throttle(throttle)
    {
    }

    core::ServerResult signIn(const Arguments &args);        // (login, password, workstation)
    core::ServerResult resume(const Arguments &args);        // (token)
    core::ServerResult changePassword(const Arguments &args); // (current, new)
    core::ServerResult signOut(const Arguments &args);       // ()

    // Who signed in and what they may do, as the answer of signIn and resume carries it.
    QCborMap describe(const Operator &op);

    // A session lasts this long from its sign-in.
    static constexpr int kSessionHours = 12;

private:
    // The wait for this attempt's turn: the one already spent, or spent now.
    std::chrono::milliseconds turnTaken(const QString &login);
    void bind(const Operator &op, const QString &workstation, const QByteArray &tokenHash);

    Database &m_db;
    SessionInfo &m_session;
    Write m_write;
    SignInThrottle &m_throttle;
};

namespace sessiontexts {
inline const QString WrongLogin = QStringLiteral("Operador ou senha inválidos.");
inline const QString WrongCurrentPassword = QStringLiteral("Senha atual não confere.");
} // namespace sessiontexts

} // namespace server
