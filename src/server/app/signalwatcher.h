#pragma once

#include <QObject>

class QSocketNotifier;

namespace server {

// Turns SIGTERM and SIGINT into a Qt signal on the main thread (self-pipe), so the server
// stops in an orderly way instead of dying inside whatever it was doing.
class SignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

signals:
    void stopRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace server
