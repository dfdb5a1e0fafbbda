#pragma once

#include <QString>

// The demo operators and the session tokens the test servers handed out, so every wire client
// of a test can resume a signed-in session without paying for a password check each time.
namespace testsessions {

inline const QString kLogin = QStringLiteral("maria");        // every branch, may delete
inline const QString kPassword = QStringLiteral("demo-maria");
inline const QString kBoundLogin = QStringLiteral("joao");    // branch 0003 only, may not delete
inline const QString kBoundPassword = QStringLiteral("demo-joao");
inline const QString kWorkstation = QStringLiteral("estacao-teste");

// The token of the server listening on host:port ("" when none was signed in there).
QString tokenFor(const QString &host, quint16 port);
void setToken(const QString &host, quint16 port, const QString &token);

} // namespace testsessions
