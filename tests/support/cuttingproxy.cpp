/*
 * Passes TCP bytes both ways and can end or freeze the server's answers at an exact byte count.
 * start() opens the listener before launching the thread, which serves one client to its end in
 * relay() before accepting the next. Limit, mode, byte count and stop flag are atomics because the
 * owner's thread and the relay thread share them.
 */
#include "cuttingproxy.h"

#include <QHostAddress>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

CuttingProxy::CuttingProxy(QString serverHost, quint16 serverPort)
    : m_serverHost(std::move(serverHost)), m_serverPort(serverPort)
{
}

CuttingProxy::~CuttingProxy()
{
    // The thread is joined before the listener closes, since run() may still be polling it.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

bool CuttingProxy::start()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname() then tells which port it was.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 4) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
    return true;
}

void CuttingProxy::run()
{
    while (!m_stop) {
        pollfd ready{m_listener, POLLIN, 0};
        // The 50 ms timeout brings the loop back to look at m_stop even when no client comes.
        if (::poll(&ready, 1, 50) <= 0)
            continue;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client >= 0)
            relay(client);
    }
}

void CuttingProxy::relay(int client)
{
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_serverPort);
    // The host must be a numeric IPv4 address, as QHostAddress does not resolve names.
    address.sin_addr.s_addr = htonl(QHostAddress(m_serverHost).toIPv4Address());
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(client);
        if (server >= 0)
            ::close(server);
        return;
    }
    m_passed = 0;
    // Limit and mode are read once, so a later breakAfter() leaves this connection unchanged.
    const qint64 limit = m_limit;
    const Mode mode = m_mode;
    bool stalled = false;
    char buffer[64 * 1024];
    while (!m_stop) {
        // Once stalled, the server's data is no longer asked for or read, while the client's bytes
        // still go through.
        pollfd fds[2] = {{client, POLLIN, 0}, {server, short(stalled ? 0 : POLLIN), 0}};
        if (::poll(fds, 2, 50) <= 0)
            continue;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            if (::send(server, buffer, size_t(n), MSG_NOSIGNAL) != n)
                break;
        }
        if (!stalled && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            bool breakNow = false;
            // With a limit of 1000, 900 passed and 300 received, 100 are sent on and the rest
            // dropped. Reaching the limit exactly also breaks.
            if (mode != Mode::Pass && limit >= 0 && m_passed + n >= limit) {
                n = ssize_t(limit - m_passed);
                breakNow = true;
            }
            if (n > 0 && ::send(client, buffer, size_t(n), MSG_NOSIGNAL) != n)
                break;
            m_passed += n;
            if (breakNow && mode == Mode::Cut)
                break;
            stalled = breakNow;
        }
    }
    ::close(server);
    ::close(client);
}
