/*
 * Forks and runs Xvfb, waits on a pipe for its display number, and only then exports DISPLAY and
 * the Qt platform; the destructor terminates the server and reaps it. The pid is stored only once
 * the number has arrived, so a failed start leaves the environment unchanged and the destructor
 * with nothing to stop.
 */
#include "xvfbdisplay.h"

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

XvfbDisplay::XvfbDisplay()
{
    int fds[2];
    if (pipe(fds) != 0) {
        m_error = QStringLiteral("pipe: %1").arg(errno);
        return;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        m_error = QStringLiteral("fork: %1").arg(errno);
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    // With the parent's write end still open, an Xvfb that died would never show as end of file,
    // and poll() would sit out its 20 seconds.
    close(fds[1]);
    // Xvfb writes the display number once it accepts clients.
    QByteArray number;
    pollfd wait{fds[0], POLLIN, 0};
    while (!number.endsWith('\n') && poll(&wait, 1, 20000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1)
            break;
        number.append(c);
    }
    close(fds[0]);
    if (!number.endsWith('\n')) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        m_error = QStringLiteral("Xvfb não iniciou (instalado? scripts/setup instala o pacote xvfb)");
        return;
    }
    m_pid = pid;
    // The newline that marks the number as complete is trimmed: "99\n" becomes ":99".
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    qputenv("DISPLAY", m_display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
}

XvfbDisplay::~XvfbDisplay()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}
