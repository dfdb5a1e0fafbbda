#include "host/ui/progressdialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <exception>

namespace {

constexpr int kShowAfterMs = 400;

class SharedProgress final : public WorkProgress
{
public:
    void report(int done, int total) override
    {
        m_total.store(total);
        m_done.store(done);
    }
    bool cancelled() const override { return m_cancelled.load(); }

    void cancel() { m_cancelled.store(true); }
    int done() const { return m_done.load(); }
    int total() const { return m_total.load(); }

private:
    std::atomic<int> m_done{0};
    std::atomic<int> m_total{0};
    std::atomic<bool> m_cancelled{false};
};

// While the work runs, the events loop here on the window's thread: a window must not close
// meanwhile (nor be destroyed with it), since the command that started the work is still
// running on it. Closing is refused until the work is over; the progress itself may close.
class CloseRefusal final : public QObject
{
public:
    explicit CloseRefusal(const QWidget *progress) : m_progress(progress) { qApp->installEventFilter(this); }
    ~CloseRefusal() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && watched != m_progress && watched->isWidgetType()) {
            event->ignore();
            return true;
        }
        return false;
    }

private:
    const QWidget *m_progress;
};

} // namespace

bool runWithProgressDialog(QWidget *parent, const QString &title, const std::function<void(WorkProgress &)> &work,
                           const QString &what)
{
    SharedProgress progress;
    std::exception_ptr failure;
    // The busy cursor for as long as the work runs (an arrow with it: Cancelar can be clicked).
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    QProgressDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgProgresso"));
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setLabelText(QStringLiteral("Aguarde..."));
    dialog.setCancelButtonText(QStringLiteral("Cancelar"));
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    dialog.setRange(0, 0);

    QThread *thread = QThread::create([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // The dialog's own cancel would close it at once: it only asks the work to stop here.
    QObject::disconnect(&dialog, &QProgressDialog::canceled, &dialog, &QProgressDialog::cancel);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
        progress.cancel();
        dialog.setLabelText(QStringLiteral("Cancelando..."));
        if (QPushButton *button = dialog.findChild<QPushButton *>())
            button->setEnabled(false);
    });
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        const int total = progress.total();
        if (total > 0 && !progress.cancelled()) {
            dialog.setRange(0, total);
            dialog.setValue(std::min(progress.done(), total));
            dialog.setLabelText(QStringLiteral("%1 %2 de %3").arg(what).arg(progress.done()).arg(total));
        } else if (progress.done() > 0 && !progress.cancelled()) {
            // Work that learns its total only at the end (a report written as its rows arrive).
            dialog.setLabelText(QStringLiteral("%1 %2").arg(what).arg(progress.done()));
        }
    });
    // Short work shows no dialog at all: the window only ignores input for that moment.
    QEventLoop shortWait;
    QTimer::singleShot(kShowAfterMs, &shortWait, &QEventLoop::quit);
    QObject::connect(thread, &QThread::finished, &shortWait, &QEventLoop::quit);
    bool finished = false; // seen here, on this thread
    QObject::connect(thread, &QThread::finished, &dialog, [&] {
        finished = true;
        dialog.done(QDialog::Accepted);
    });
    const CloseRefusal refusal(&dialog);
    poll.start();
    thread->start();
    shortWait.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished)
        dialog.exec();
    if (!thread->isFinished())
        progress.cancel(); // the dialog was closed some other way (Esc): the work stops too
    thread->wait();
    delete thread;
    if (failure)
        std::rethrow_exception(failure);
    return !progress.cancelled();
}
