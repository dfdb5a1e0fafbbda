#pragma once

#include <QString>
#include <QStringList>

// Whether the host application can open a window at all, asked before QApplication exists:
// without a display Qt itself would abort with an English text and exit code 134.

// The Portuguese reason there is no display to open the window on, or an empty text when there
// may be one. arguments: the program's arguments (a "-platform" option counts as a display).
QString missingDisplayReason(const QStringList &arguments);

// While it lives, a failure of Qt's display connection (a fatal message of the platform
// plugin) ends the program with the Portuguese text, Qt's own text after it, and exit code 1.
// Qt's warnings of that moment are held and only shown with that failure.
class DisplayFailureGuard
{
public:
    DisplayFailureGuard();
    ~DisplayFailureGuard();
    DisplayFailureGuard(const DisplayFailureGuard &) = delete;
    DisplayFailureGuard &operator=(const DisplayFailureGuard &) = delete;
};

// Exit code of a program that could not open its window.
constexpr int NoDisplayExitCode = 1;
