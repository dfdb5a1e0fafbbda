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
