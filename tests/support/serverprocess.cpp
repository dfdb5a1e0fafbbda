/*
 * Runs the server executable as a child process and finds out from its log when it listens and
 * where. start() and restart() both go through launch(), which notes the log's size, spawns the
 * process and polls the text written after that point for the listening line. The host and port
 * read there are then used for signing in and for registering the session token. stop() asks with
 * SIGTERM and tells whether the exit was clean, while kill() does not ask. The QProcess object
 * outlives both, so exit code and log stay readable until the next launch.
 */
#include "serverprocess.h"

#include "testsessions.h"
#include "wireclient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>

ServerProcess::ServerProcess(QString databaseAddress, bool demo, QStringList extraArgs)
    : m_database(std::move(databaseAddress)), m_demo(demo), m_extraArgs(std::move(extraArgs))
{
}

ServerProcess::~ServerProcess()
{
    stop();
}

QString ServerProcess::executable()
{
    return QStringLiteral(GESTAO_SUPPORT_BIN_DIR "/gestao-appserver");
}

bool ServerProcess::start(int timeoutMs)
{
    // Port 0 lets the system choose a free port; the real number is known only once launch() has
    // read it from the log.
    return launch(0, timeoutMs);
}

bool ServerProcess::restart(int timeoutMs)
{
    if (isRunning())
        stop();
    // 0 here means the server never listened, so the loop is skipped and any free port will do. A
    // failed launch() leaves m_port alone. Each attempt has the full timeoutMs to itself, so a
    // restart can take several times that long.
    const quint16 previous = m_port;
    // The old port is normally free again at once (the server listens with SO_REUSEADDR);
    // give it a few tries before falling back to any free port.
    for (int attempt = 0; attempt < 5 && previous != 0; ++attempt) {
        if (launch(previous, timeoutMs))
            return true;
        QThread::msleep(200);
    }
    return launch(0, timeoutMs);
}

bool ServerProcess::launch(quint16 port, int timeoutMs)
{
    m_error.clear();
    if (!m_logDir.isValid()) {
        m_error = QStringLiteral("no temporary directory for the server log");
        return false;
    }
    m_logFile = m_logDir.filePath(QStringLiteral("server.log"));
    {
        QFile f(m_logFile);
        // The log is appended to across launches, so its size now marks where this run's output
        // begins. Without the mark, a restart would match the listening line of the previous run
        // and return before the new server is ready.
        m_logStart = f.exists() ? f.size() : 0;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(executable());
    QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                     QStringLiteral("--database"), m_database};
    if (m_demo)
        args << QStringLiteral("--demo");
    args << m_extraArgs;
    m_process->setArguments(args);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(m_logFile, QIODevice::Append);
    // A test that crashes must not leave its server behind.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start();
    ++m_launches;
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(executable(), m_process->errorString());
        return false;
    }
    static const QRegularExpression listening(
        QStringLiteral("ouvindo em ([0-9.]+):([0-9]+)"));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        QFile f(m_logFile);
        if (f.open(QIODevice::ReadOnly)) {
            f.seek(m_logStart);
            const QString text = QString::fromUtf8(f.readAll());
            const auto match = listening.match(text);
            if (match.hasMatch()) {
                m_host = match.captured(1);
                m_port = quint16(match.captured(2).toUInt());
                // signInToken() connects to m_host and m_port, so both must be set by now. A token
                // already held is kept; an empty one, as after a failed sign-in, is asked for
                // again at the next launch.
                if (m_demo && m_token.isEmpty())
                    m_token = signInToken(testsessions::kLogin, testsessions::kPassword);
                // Registered on every launch, because a restart may have ended up on a different
                // port.
                testsessions::setToken(m_host, m_port, m_token);
                return true;
            }
        }
        if (m_process->state() == QProcess::NotRunning) {
            m_error = QStringLiteral("server exited (code %1): %2")
                          .arg(m_process->exitCode()).arg(log());
            return false;
        }
        // This is the pause between polls. It returns early if the process ends, and it lets
        // QProcess notice the exit that the state check above looks for, with no event loop
        // needed.
        m_process->waitForFinished(20);
    }
    m_error = QStringLiteral("server did not listen within %1 ms: %2").arg(timeoutMs).arg(log());
    kill();
    return false;
}

// Uses a connection of its own and leaves m_token untouched. An empty result means that the
// connection failed or that the client holds no token after signing in.
QString ServerProcess::signInToken(const QString &login, const QString &password) const
{
    WireClient client;
    if (!client.connectAnonymous(m_host, m_port))
        return {};
    client.signIn(login, password, testsessions::kWorkstation);
    return client.token();
}

bool ServerProcess::stop(int timeoutMs)
{
    if (!m_process)
        return false;
    // A process that has already ended is judged by how it ended: after a crash, a kill() or a
    // non-zero exit code the answer is false.
    if (m_process->state() == QProcess::NotRunning)
        return m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    ::kill(pid_t(m_process->processId()), SIGTERM);
    // With the default timeout a stuck server can hold the caller, the destructor included, for 20
    // seconds: 15 for SIGTERM and 5 more after SIGKILL.
    if (!m_process->waitForFinished(timeoutMs)) {
        m_error = QStringLiteral("server did not stop on SIGTERM within %1 ms").arg(timeoutMs);
        m_process->kill();
        m_process->waitForFinished(5000);
        return false;
    }
    return m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
}

void ServerProcess::kill()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->kill(); // SIGKILL
    m_process->waitForFinished(10000);
}

bool ServerProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 ServerProcess::pid() const
{
    return m_process ? m_process->processId() : 0;
}

// -1 stands for "never launched".
int ServerProcess::exitCode() const
{
    return m_process ? m_process->exitCode() : -1;
}

QString ServerProcess::log() const
{
    QFile f(m_logFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}
