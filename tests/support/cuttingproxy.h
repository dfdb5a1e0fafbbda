#pragma once

#include <QString>

#include <atomic>
#include <thread>

// A TCP relay on loopback between a client and a server that can break the server's answers:
// once a given number of bytes from the server has passed, it closes both ends (Cut), or keeps
// the connection open and passes nothing more (Stall). One connection at a time, served by a
// thread of its own, so a client that blocks its thread while it waits can be tested.
class CuttingProxy
{
public:
    enum class Mode { Pass, Cut, Stall };

    CuttingProxy(QString serverHost, quint16 serverPort);
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy &) = delete;
    CuttingProxy &operator=(const CuttingProxy &) = delete;

    // Listens on 127.0.0.1, on a free port.
    bool start();
    quint16 port() const { return m_port; }

    // For the connections accepted from now on: break after this many bytes from the server.
    void breakAfter(qint64 serverBytes, Mode mode)
    {
        m_limit = serverBytes;
        m_mode = mode;
    }
    // Bytes from the server passed on in the last connection.
    qint64 serverBytes() const { return m_passed; }

private:
    void run();
    void relay(int client);

    QString m_serverHost;
    quint16 m_serverPort;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<qint64> m_limit{-1};
    std::atomic<Mode> m_mode{Mode::Pass};
    std::atomic<qint64> m_passed{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
