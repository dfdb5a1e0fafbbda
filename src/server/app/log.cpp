#include "server/app/log.h"

#include <QDateTime>
#include <QMutex>

#include <atomic>
#include <cstdio>

namespace server {

namespace {
std::atomic<bool> g_enabled{true};
}

void setLogEnabled(bool enabled)
{
    g_enabled = enabled;
}

void logLine(const QString &text)
{
    if (!g_enabled)
        return;
    static QMutex mutex;
    const QByteArray line = (QStringLiteral("gestao-appserver: %1 %2\n")
                                 .arg(QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"), text))
                                .toUtf8();
    QMutexLocker locker(&mutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace server
