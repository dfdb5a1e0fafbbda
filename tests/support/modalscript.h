#pragma once

// Steps a test runs while real modal dialogs are up. A dialog's exec() does not return until it
// closes, so the steps run from a timer, which fires inside every nested event loop: each step
// waits for its condition (typically "this dialog is the active window"), then acts (a click
// that opens the next dialog runs the following steps from inside it). A step that is not
// ready in time fails the script and closes every modal dialog, so the test never hangs.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class ModalScript : public QObject
{
public:
    using Condition = std::function<bool()>;
    using Action = std::function<void()>;

    void step(const QString &what, Condition ready, Action act)
    {
        m_steps.push_back({what, std::move(ready), std::move(act)});
    }

    void start()
    {
        m_next = 0;
        m_failure.clear();
        m_deadline = QDeadlineTimer(kStepTimeout);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start(20);
    }

    bool done() const { return m_next >= m_steps.size() && !m_running; }
    QString failure() const { return m_failure; }
    QStringList log() const { return m_log; }

    // The active modal dialog, when it is of class T and the active window.
    template<class T>
    static T *activeModal()
    {
        auto *modal = qobject_cast<T *>(QApplication::activeModalWidget());
        return modal && modal->isActiveWindow() ? modal : nullptr;
    }

private:
    static constexpr int kStepTimeout = 20000;

    struct Step
    {
        QString what;
        Condition ready;
        Action act;
    };

    void tick()
    {
        if (m_next >= m_steps.size()) {
            m_timer.stop();
            return;
        }
        Step &s = m_steps[m_next];
        if (!s.ready()) {
            if (m_deadline.hasExpired()) {
                m_failure = QStringLiteral("passo \"%1\" não ficou pronto").arg(s.what);
                m_next = m_steps.size();
                m_timer.stop();
                // Nothing may stay blocked: every modal dialog is closed.
                while (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    modal->reject();
            }
            return;
        }
        ++m_next;
        m_deadline = QDeadlineTimer(kStepTimeout);
        m_log << s.what;
        ++m_running;
        // From a timer of its own: Qt never fires a timer again while its handler runs, so the
        // polling goes on inside the dialog the action opens.
        QTimer::singleShot(0, this, [this, act = s.act] {
            act(); // may not return before the dialog it opens closes
            --m_running;
        });
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    int m_running = 0;
    QTimer m_timer;
    QDeadlineTimer m_deadline;
    QString m_failure;
    QStringList m_log;
};
