/*
 * Parses a HOST:PORTA text into a host and a port, or gives a message saying what is wrong with
 * it. parseHostPort() splits the trimmed text, checks the host by its form and leaves the port to
 * parsePort(). The checks look only at the text: no name is resolved.
 */
#include "core/hostport.h"

#include <QRegularExpression>

#include <arpa/inet.h>

namespace core {

namespace {

QString badAddress(const QString &text, const QString &why)
{
    return QStringLiteral("endereço inválido \"%1\" (%2)").arg(text, why);
}

bool isDottedIpv4(const QString &text)
{
    static const QRegularExpression quad(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto match = quad.match(text);
    if (!match.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i) {
        if (match.captured(i).toInt() > 255)
            return false;
    }
    return true;
}

} // namespace

bool isHostNameOrIpv4(const QString &text)
{
    static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]+$"));
    // Digits and dots alone must make a full IPv4 address, so "1.2.3" is not taken for a host
    // name.
    if (digitsAndDots.match(text).hasMatch())
        return isDottedIpv4(text);
    // One label has 1 to 63 characters (1 + 61 + 1) with no hyphen at either end. "a..b" splits
    // into an empty label, which fails to match.
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    const QStringList labels = text.split(QLatin1Char('.'));
    if (text.size() > 253 || labels.isEmpty())
        return false;
    for (const QString &l : labels) {
        if (!label.match(l).hasMatch())
            return false;
    }
    return true;
}

Expected<quint16> parsePort(const QString &text, PortRule rule)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,5}$"));
    const QString t = text.trimmed();
    // 70000 stands for text that is not 1 to 5 digits, so it fails the same range check as 99999.
    const uint port = digits.match(t).hasMatch() ? t.toUInt() : 70000;
    const uint lowest = rule == PortRule::ZeroIsFree ? 0 : 1;
    if (port < lowest || port > 65535)
        return Expected<quint16>::failure(
            QStringLiteral("porta inválida \"%1\" (use um número de %2 a 65535)").arg(text).arg(lowest));
    return quint16(port);
}

Expected<HostPort> parseHostPort(const QString &text, PortRule rule)
{
    using Result = Expected<HostPort>;
    const QString t = text.trimmed();
    HostPort result;
    QString portText;
    if (t.startsWith(QLatin1Char('['))) {
        // For "[::1]:80" close is 4: the host is the 3 characters from 1, "::1", and the port
        // starts at 6.
        const qsizetype close = t.indexOf(QStringLiteral("]:"));
        if (close < 0)
            return Result::failure(badAddress(text, QStringLiteral("use [ENDEREÇO-IPv6]:PORTA")));
        result.host = t.mid(1, close - 1);
        portText = t.mid(close + 2);
        in6_addr ipv6{};
        if (::inet_pton(AF_INET6, result.host.toLatin1().constData(), &ipv6) != 1)
            return Result::failure(badAddress(text, QStringLiteral("entre colchetes vai um endereço IPv6")));
    } else {
        const qsizetype colon = t.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return Result::failure(badAddress(text, QStringLiteral("use HOST:PORTA")));
        // With a second colon the split would be a guess: "::1:80" could be a whole address or an
        // address and a port.
        if (t.indexOf(QLatin1Char(':'), colon + 1) >= 0)
            return Result::failure(badAddress(text, QStringLiteral("um endereço IPv6 vai entre colchetes: [::1]:PORTA")));
        result.host = t.left(colon);
        portText = t.mid(colon + 1);
        if (result.host.isEmpty())
            return Result::failure(badAddress(text, QStringLiteral("falta o host")));
        if (!isHostNameOrIpv4(result.host))
            return Result::failure(badAddress(text, QStringLiteral("o host deve ser um endereço IPv4 ou um nome")));
    }
    // An empty port, as in "host:", gets this far and is refused by parsePort(), whose own message
    // is passed on.
    const auto port = parsePort(portText, rule);
    if (!port)
        return Result::failure(port.error());
    result.port = *port;
    return result;
}

} // namespace core
