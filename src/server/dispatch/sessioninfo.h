#pragma once

#include <QString>

namespace server {

// Who is on the other end of one connection, as far as the client said (session hello).
// A client that never says hello is served all the same; the fields stay empty.
struct SessionInfo
{
    int connectionId = 0;
    QString peer;
    QString operatorName;
    QString branch;
    QString workstation;

    QString describe() const;
};

} // namespace server
