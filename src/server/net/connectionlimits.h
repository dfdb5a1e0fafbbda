#pragma once

#include "core/framing.h"
#include "server/rules/listinglimits.h"

namespace server {

// What one client connection may cost and how long it may keep the server waiting. The
// defaults fit a small office server (2 cores, 4 GB); every value is a command-line option.
struct ConnectionLimits
{
    // A frame must arrive whole within this time once its first byte has come.
    int readTimeoutMs = 30000;
    // A connection that has not signed in (or resumed a session) within this time is closed;
    // so is one signed out for this long. Signed-in workstations may stay idle all day.
    int signInTimeoutMs = 15000;
    // An answer the peer stops reading for this long is dropped with the connection.
    int writeTimeoutMs = 30000;
    // Requests are small (a change packet of one posting); answers carry whole lists and may
    // reach core::kMaxFrameSize.
    quint32 maxRequestBytes = 1024 * 1024;
    core::ItemShapeLimits requestShape;
    // Connections from one peer address at a time, so one machine cannot take every place.
    int maxConnectionsPerPeer = 32;
    // How many postings a list answer may carry and how it is cut into parts.
    ListingLimits listing;
};

} // namespace server
