#pragma once

#include "core/expected.h"

#include <QList>
#include <QString>

#include <utility>

// Who the application server let in, and where they may work: the answer of a sign-in.
struct SignInAnswer
{
    QString login;
    QString name;
    QString workstation;
    QString token;
    QList<std::pair<QString, QString>> branches; // code, name
    bool allBranches = false;
    bool branchBound = false;
    bool mayDelete = false;
};

// The "session" exchanges of the wire protocol, over a connection of their own.
namespace signin {

// Signs in; the failure is the server's message ("Operador ou senha inválidos.") or why the
// server could not be reached.
core::Expected<SignInAnswer> signIn(const QString &host, quint16 port, const QString &login, const QString &password,
                                    const QString &workstation);
// Changes the signed-in operator's own password (the session's server and token); "" when done,
// otherwise the server's message.
QString changePassword(const QString &current, const QString &next);
// Ends the session on the server (the application is closing); errors are of no interest then.
void signOut();

// The session of the host framework from the answer: operator, branch, branch-bound, token.
void applyToSession(const SignInAnswer &answer, const QString &branch);
// The branch to start with: the wanted one when the operator may use it, else the first allowed.
QString startBranch(const SignInAnswer &answer, const QString &wanted);

} // namespace signin
