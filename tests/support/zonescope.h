#pragma once

// The time zone of the test process for one scope: set to a zone, or unset (then the C library
// reads /etc/localtime). Local date-times built meanwhile follow it.
#include <QByteArray>
#include <QtGlobal>

#include <ctime>

class ZoneScope
{
public:
    explicit ZoneScope(const QByteArray &zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        set(zone, !zone.isEmpty());
    }
    ~ZoneScope() { set(m_old, m_had); }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    static void set(const QByteArray &zone, bool present)
    {
        if (present)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
        tzset();
    }
    bool m_had;
    QByteArray m_old;
};
