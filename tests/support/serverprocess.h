#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The real gestao-appserver as a child process of the test, listening on a free loopback port.
// Its standard error goes to a file (a pipe nobody reads would block a chatty server); log()
// gives what it wrote so far.
class ServerProcess
{
public:
    // databaseAddress: what --database takes (SQLite file path or postgresql:// URL).
    explicit ServerProcess(QString databaseAddress, bool demo = true, QStringList extraArgs = {});
    ~ServerProcess(); // stop()
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Starts the server and waits for its "ouvindo em HOST:PORT" line. False (see error())
    // when it exited or did not listen in time.
    bool start(int timeoutMs = 30000);
    // SIGTERM, then waits for the exit; true when it ended by itself with exit code 0.
    bool stop(int timeoutMs = 15000);
    // SIGKILL, no clean-up by the server.
    void kill();
    // Starts again on the same database; tries the port it had before so clients can reconnect.
    bool restart(int timeoutMs = 30000);

    bool isRunning() const;
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    qint64 pid() const;
    int exitCode() const;
    QString error() const { return m_error; }
    QString log() const;
    QString databaseAddress() const { return m_database; }
    // On a demo database: the session token of the demo operator "maria", signed in once when
    // the server first listened (kept across restarts: sessions are stored in the database).
    // Wire clients connected with connectTo() resume it.
    QString sessionToken() const { return m_token; }
    // Signs in once more (another operator) and gives the token, "" on failure.
    QString signInToken(const QString &login, const QString &password) const;

    static QString executable();

private:
    bool launch(quint16 port, int timeoutMs);

    QString m_database;
    bool m_demo = true;
    QStringList m_extraArgs;
    std::unique_ptr<QProcess> m_process;
    QTemporaryDir m_logDir;
    QString m_logFile;
    qint64 m_logStart = 0;
    QString m_host;
    quint16 m_port = 0;
    QString m_error;
    int m_launches = 0;
    QString m_token;
};
