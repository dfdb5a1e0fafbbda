/*
 * Reads a new password, twice with echo off on a terminal, or as one line from other input. A
 * guard object restores the terminal when the function returns, and the byte buffers are
 * overwritten once the password has been converted.
 */
#include "admin/passwordinput.h"

#include <termios.h>
#include <unistd.h>

#include <string>

namespace admin {

namespace {

std::optional<std::string> readLine(std::FILE *in)
{
    std::string line;
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(char(c));
    }
    // Input that ended is kept apart from an empty line, which returns "". A last line without a
    // newline still counts.
    if (!any)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Echo off for as long as it lives.
class NoEcho
{
public:
    explicit NoEcho(int fd) : m_fd(fd)
    {
        // Remembers whether the settings could be read, so the destructor restores only what was
        // really saved.
        m_on = tcgetattr(fd, &m_saved) == 0;
        if (m_on) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            // The Enter key is still echoed, which puts the second prompt on its own line.
            quiet.c_lflag |= ECHONL;
            tcsetattr(fd, TCSAFLUSH, &quiet);
        }
    }
    ~NoEcho()
    {
        if (m_on)
            tcsetattr(m_fd, TCSAFLUSH, &m_saved);
    }

private:
    int m_fd;
    termios m_saved{};
    bool m_on = false;
};

void wipe(std::string &s)
{
    // Writing through volatile keeps the compiler from dropping stores to a string that is not
    // read again.
    volatile char *p = s.data();
    for (size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
}

} // namespace

std::optional<QString> readNewPassword(std::FILE *in, std::FILE *prompt, QString *error)
{
    const int fd = fileno(in);
    if (!isatty(fd)) {
        auto line = readLine(in);
        if (!line) {
            *error = QStringLiteral("a senha não foi informada na entrada padrão.");
            return std::nullopt;
        }
        const QString password = QString::fromStdString(*line);
        wipe(*line);
        return password;
    }
    NoEcho quiet(fd);
    std::fputs("Nova senha: ", prompt);
    std::fflush(prompt);
    auto first = readLine(in);
    std::fputs("Repita a nova senha: ", prompt);
    std::fflush(prompt);
    auto second = readLine(in);
    if (!first || !second) {
        *error = QStringLiteral("a senha não foi informada.");
        return std::nullopt;
    }
    // The comparison and conversion have to come before wipe, which zeroes both entries.
    const bool same = *first == *second;
    const QString password = QString::fromStdString(*first);
    wipe(*first);
    wipe(*second);
    if (!same) {
        *error = QStringLiteral("as senhas digitadas não conferem.");
        return std::nullopt;
    }
    return password;
}

} // namespace admin
