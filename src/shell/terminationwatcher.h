#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into an orderly close of the main window, so the screens run their
// close handlers (the server connection is closed) when a script or the system stops the
// application.
class TerminationWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TerminationWatcher(QObject *parent = nullptr);
    ~TerminationWatcher() override;

signals:
    void terminationRequested();

private:
    static void onSignal(int signal);
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};
