/*
 * Keeps a process-wide map from "host:port" text to session token, with one mutex held through
 * each lookup or change so that threads can share it.
 */
#include "testsessions.h"

#include <QHash>
#include <QMutex>

namespace testsessions {

namespace {
QMutex g_mutex;
QHash<QString, QString> g_tokens;
QString key(const QString &host, quint16 port)
{
    return host + u':' + QString::number(port);
}
} // namespace

QString tokenFor(const QString &host, quint16 port)
{
    QMutexLocker lock(&g_mutex);
    return g_tokens.value(key(host, port));
}

void setToken(const QString &host, quint16 port, const QString &token)
{
    QMutexLocker lock(&g_mutex);
    // An empty token erases the entry, so tokenFor() answers as if nobody had signed in there.
    if (token.isEmpty())
        g_tokens.remove(key(host, port));
    else
        g_tokens.insert(key(host, port), token);
}

} // namespace testsessions
