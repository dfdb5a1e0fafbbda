#pragma once

#include <QByteArray>
#include <QString>

namespace server {

// Who is on the other end of one connection: the peer address the socket reports and, once the
// connection has signed in (or resumed a session opened by a sign-in), the operator and the
// workstation named at that sign-in. What a client merely claims (session hello) is not kept.
struct SessionInfo
{
    int connectionId = 0;
    QString peer;
    bool signedIn = false;
    QString operatorName; // the operator's login
    QString workstation;
    QByteArray tokenHash; // of the session this connection belongs to
    // The wait for a sign-in's turn, spent by the connection's own thread before the request
    // went to a database connection (ms); -1 when none was spent for the current request.
    qint64 signInWaitedMs = -1;

    void signOut()
    {
        signedIn = false;
        operatorName.clear();
        workstation.clear();
        tokenHash.clear();
    }

    QString describe() const;
};

} // namespace server
