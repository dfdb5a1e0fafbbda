#pragma once

#include "core/expected.h"

#include <QString>

namespace core {

// "HOST:PORTA" as both programs take it: an IPv4 address ("192.168.0.10:8765"), an IPv6
// address in brackets ("[::1]:8765") or a host name ("servidor.local:8765"). Anything else
// (no port, a bare number, an IPv6 address without brackets) is refused, so "1234" is never
// read as the address 0.0.4.210.
struct HostPort
{
    QString host; // without the brackets of an IPv6 address
    quint16 port = 0;
};

enum class PortRule {
    OneToMax,   // a port to connect to
    ZeroIsFree, // a port to listen on: 0 lets the system choose a free one
};

Expected<HostPort> parseHostPort(const QString &text, PortRule rule = PortRule::OneToMax);
Expected<quint16> parsePort(const QString &text, PortRule rule = PortRule::OneToMax);

// Whether text is an IPv4 address in dotted form or a host name (letters, digits, hyphens,
// dots; no label longer than 63 characters; not all digits).
bool isHostNameOrIpv4(const QString &text);

} // namespace core
