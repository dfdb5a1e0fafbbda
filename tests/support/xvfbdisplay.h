#pragma once

#include <QString>

#include <sys/types.h>

// A private X display for tests that must see what a window system does (activation, focus,
// real modal dialogs): starts Xvfb on a free display number (Xvfb picks it, -displayfd), points
// DISPLAY at it and selects the xcb platform. Start it before the QApplication is made; the
// display goes with the object. Without Xvfb, available() is false and error() says why.
class XvfbDisplay
{
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    bool available() const { return m_pid > 0; }
    QString error() const { return m_error; }
    QString display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QString m_display;
    QString m_error;
};
