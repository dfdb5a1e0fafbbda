/*
 * Plays the user's part for the screens under test. A question, list or search is recorded in
 * m_dialogs, opens a StandInWindow over the calling window and takes the front of its own queue;
 * when that queue is empty, fail() records the text and throws. execModal() shows the real form
 * instead and lets a queued callback drive it. Both ways return the activation through
 * giveActivationBack(), whose m_returningTo lets caller() find the right window while the
 * activation is still on its way. Reports become PDF files, and background work runs on a thread
 * that is joined before the results are read.
 */
#include "scriptedui.h"

#include "host/data/clientdataset.h"
#include "host/ui/fieldtext.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPageSize>
#include <QPdfWriter>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// Waits until the window system has handed the activation to `window` (it does so on a later
// turn of the event loop, later still on a loaded machine).
void waitUntilActive(QWidget *window)
{
    // After ten seconds the wait ends without an error, so a window system that never grants the
    // activation slows a test but does not hang it.
    QDeadlineTimer deadline(10000);
    QApplication::processEvents();
    while (window && window->isVisible() && QApplication::activeWindow() != window && !deadline.hasExpired()) {
        QThread::msleep(1);
        QApplication::processEvents();
    }
}

} // namespace

// Where a real dialog would be while a scripted one is "open": a modal window of its own takes
// the activation from the window that asked, and gives it back when it closes. The screens
// therefore see the deactivations and activations of a desktop, where every message, list and
// question is a window: the calling window is inactive while the answer is made, and it is
// activated again on a later turn of the event loop, after the caller has taken the answer
// (as after QDialog::exec()).
class ScriptedUiServices::StandInWindow
{
public:
    // Without a QApplication (a test with no widgets) no window is made, m_window stays null and
    // the destructor does nothing.
    StandInWindow(ScriptedUiServices &services, const QString &title)
        : m_services(services)
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        // Must be read before the window below is shown, because showing it changes which window
        // is active.
        m_caller = services.caller();
        m_window = std::make_unique<QWidget>(nullptr, Qt::Dialog);
        m_window->setObjectName(QStringLiteral("scriptedDialog"));
        m_window->setWindowTitle(title);
        m_window->setWindowModality(Qt::ApplicationModal);
        m_window->resize(240, 120);
        m_window->show();
        m_window->activateWindow();
        waitUntilActive(m_window.get());
    }
    // Also runs when fail() throws out of the dialog method, so an unscripted dialog leaves no
    // application-modal window behind to block the screens.
    ~StandInWindow()
    {
        if (!m_window)
            return;
        m_window->hide();
        m_window.reset();
        // Events are not processed here, so the caller gets its answer before it sees its own
        // activation.
        m_services.giveActivationBack(m_caller);
    }
    StandInWindow(const StandInWindow &) = delete;
    StandInWindow &operator=(const StandInWindow &) = delete;

private:
    ScriptedUiServices &m_services;
    // The answer may destroy the window that asked; the pointer then becomes null and nothing is
    // activated.
    QPointer<QWidget> m_caller;
    std::unique_ptr<QWidget> m_window;
};

QWidget *ScriptedUiServices::caller() const
{
    // The active window may be one that has just been hidden, so it counts only while it is
    // visible.
    QWidget *active = QApplication::activeWindow();
    if (active && active->isVisible())
        return active;
    // A window closed a moment ago: the activation is on its way back to its caller.
    return m_returningTo && m_returningTo->isVisible() ? m_returningTo.data() : active;
}

void ScriptedUiServices::giveActivationBack(QWidget *caller)
{
    // Remembered even if the window is hidden, because caller() tests the visibility again when it
    // uses it.
    m_returningTo = caller;
    if (caller && caller->isVisible())
        caller->activateWindow();
}

ScriptedUiError::ScriptedUiError(const QString &text)
    : std::logic_error(text.toStdString())
{
}

ScriptedUiServices::ScriptedUiServices(FailureHandler onUnscripted)
    : m_onUnscripted(std::move(onUnscripted))
{
    // The flag is taken first so that instance() is called only when something is installed.
    m_hadPrevious = UiServices::installed();
    m_previous = m_hadPrevious ? &UiServices::instance() : nullptr;
    UiServices::install(this);
}

ScriptedUiServices::~ScriptedUiServices()
{
    // Restores the previous services only while this object is still the installed one, so nested
    // objects should be destroyed in reverse order of creation.
    if (UiServices::installed() && &UiServices::instance() == this)
        UiServices::install(m_previous);
}

void ScriptedUiServices::fail(const QString &text)
{
    // Recorded before the handler and the throw, so failures() still shows the text if the code
    // under test swallows the exception.
    m_failures << text;
    if (m_onUnscripted)
        m_onUnscripted(text);
    throw ScriptedUiError(text);
}

// --- answers ---

void ScriptedUiServices::queueAsk(Button answer)
{
    m_asks.push_back(answer);
}

void ScriptedUiServices::queueChooseRow(int row)
{
    // A fixed row is stored as a callback, so one queue keeps the order between fixed rows,
    // callbacks and cancellations. The row is checked in chooseRow(), where the data set is known.
    m_chooseRows.push_back([row](const QString &, ClientDataSet &) { return std::optional<int>(row); });
}

void ScriptedUiServices::queueChooseRow(ChooseRowFn answer)
{
    m_chooseRows.push_back(std::move(answer));
}

void ScriptedUiServices::queueCancelChooseRow()
{
    // An empty optional means cancelled and skips the range check in chooseRow().
    m_chooseRows.push_back([](const QString &, ClientDataSet &) { return std::optional<int>(); });
}

void ScriptedUiServices::queueMarkRows(const QList<int> &rows)
{
    m_markRows.push_back([rows](const QString &, ClientDataSet &, const QList<int> &) {
        return std::optional<QList<int>>(rows);
    });
}

void ScriptedUiServices::queueMarkRows(MarkRowsFn answer)
{
    m_markRows.push_back(std::move(answer));
}

void ScriptedUiServices::queueCancelMarkRows()
{
    // Not the same as queueMarkRows with an empty list, which confirms the dialog with no row
    // marked.
    m_markRows.push_back([](const QString &, ClientDataSet &, const QList<int> &) {
        return std::optional<QList<int>>();
    });
}

void ScriptedUiServices::queueSearch(const QString &fieldName, const QString &value)
{
    m_searches.push_back(std::make_pair(fieldName, value));
}

void ScriptedUiServices::queueCancelSearch()
{
    // The outer entry still counts as a queued answer; its missing value is what search() returns
    // for a cancelled search.
    m_searches.push_back(std::nullopt);
}

void ScriptedUiServices::queueAskText(const std::optional<QString> &answer)
{
    m_texts.push_back(answer);
}

void ScriptedUiServices::queueModal(ModalFn fillAndConfirm)
{
    m_modals.push_back(std::move(fillAndConfirm));
}

void ScriptedUiServices::queueChooseFile(const QString &path)
{
    m_files.push_back(path);
}

void ScriptedUiServices::queuePrint(bool confirm)
{
    m_prints.push_back(confirm);
}

int ScriptedUiServices::pendingAnswers() const
{
    // Zero at the end of a test means that every scripted answer was used; anything left over
    // points to a dialog that did not appear.
    return int(m_asks.size() + m_chooseRows.size() + m_markRows.size() + m_searches.size()
               + m_texts.size() + m_modals.size() + m_files.size() + m_prints.size());
}

// --- records ---

QStringList ScriptedUiServices::messageTexts() const
{
    QStringList texts;
    for (const Message &m : m_messages)
        texts << m.text;
    return texts;
}

std::optional<ScriptedUiServices::Message> ScriptedUiServices::lastMessage() const
{
    if (m_messages.isEmpty())
        return std::nullopt;
    return m_messages.last();
}

// --- UiServices ---

void ScriptedUiServices::showMessage(MessageKind kind, const QString &text)
{
    // Recorded before the window opens, because opening it processes events, and those may show
    // further messages that belong after this one.
    m_messages.append({kind, text});
    const StandInWindow box(*this, text);
}

UiServices::Button ScriptedUiServices::ask(MessageKind kind, const QString &text, int buttons)
{
    m_messages.append({kind, text});
    m_dialogs << QStringLiteral("ask: ") + text;
    const StandInWindow box(*this, text);
    if (m_asks.empty())
        fail(QStringLiteral("pergunta \"%1\"").arg(text));
    // The answer is removed before it is checked, so one that does not fit is used up as well.
    const Button answer = m_asks.front();
    m_asks.pop_front();
    // buttons is a bit mask of the buttons offered, and an answer that shares no bit with it fails
    // the test, as nobody could have pressed it.
    if (!(buttons & int(answer)))
        fail(QStringLiteral("resposta fora dos botões da pergunta \"%1\"").arg(text));
    return answer;
}

std::optional<int> ScriptedUiServices::chooseRow(const QString &title, ClientDataSet &dataSet)
{
    m_dialogs << QStringLiteral("chooseRow: ") + title;
    const StandInWindow list(*this, title);
    // Filled before the answer is looked for, so lastOfferedColumns() is right even when the list
    // turns out to be unscripted.
    m_lastColumns.clear();
    for (Field *f : VisibleFields(dataSet))
        m_lastColumns << f->FieldName();
    if (m_chooseRows.empty())
        fail(QStringLiteral("lista de pesquisa \"%1\"").arg(title));
    // Taken off the queue before it is called, so a callback that opens another list gets the next
    // answer and not itself again.
    ChooseRowFn answer = std::move(m_chooseRows.front());
    m_chooseRows.pop_front();
    const std::optional<int> row = answer(title, dataSet);
    // Checked after the callback, against the record count it leaves behind: with 3 records, rows
    // 0 to 2 pass and 3 fails.
    if (row && (*row < 0 || *row >= dataSet.RecordCount()))
        fail(QStringLiteral("linha %1 fora da lista \"%2\"").arg(*row).arg(title));
    return row;
}

std::optional<QList<int>> ScriptedUiServices::markRows(const QString &title, const QString &emptyText,
                                                       ClientDataSet &dataSet, const QString &keyField,
                                                       const QList<int> &markedRows)
{
    m_dialogs << QStringLiteral("markRows: ") + title;
    m_lastColumns.clear();
    for (Field *f : VisibleFields(dataSet))
        m_lastColumns << f->FieldName();
    // An empty list is a message instead of the list.
    if (dataSet.IsEmpty()) {
        // No queued answer is used here, so one queued for this list stays for the next. The
        // return comes before the list's own window is opened, so only the message takes the
        // activation.
        showMessage(MessageKind::Information, emptyText);
        return std::nullopt;
    }
    const StandInWindow list(*this, title);
    if (m_markRows.empty())
        fail(QStringLiteral("lista para marcar \"%1\"").arg(title));
    MarkRowsFn answer = std::move(m_markRows.front());
    m_markRows.pop_front();
    // The callback also gets the rows already marked, so it can answer relative to them.
    const std::optional<QList<int>> rows = answer(title, dataSet, markedRows);
    if (rows)
        for (int r : *rows)
            if (r < 0 || r >= dataSet.RecordCount())
                fail(QStringLiteral("linha %1 fora da lista \"%2\"").arg(r).arg(title));
    Q_UNUSED(keyField)
    return rows;
}

std::optional<std::pair<QString, QString>> ScriptedUiServices::search(ClientDataSet &dataSet)
{
    m_dialogs << QStringLiteral("search: ") + dataSet.objectName();
    const StandInWindow window(*this, dataSet.objectName());
    if (m_searches.empty())
        fail(QStringLiteral("procura em \"%1\"").arg(dataSet.objectName()));
    auto answer = m_searches.front();
    m_searches.pop_front();
    return answer;
}

std::optional<QString> ScriptedUiServices::askText(const QString &caption, const QString &prompt,
                                                   const QString &initial)
{
    m_dialogs << QStringLiteral("askText: ") + caption;
    // Keeps the initial text too, so a test can check what the field proposed as well as what was
    // asked.
    m_askedTexts << caption + u'|' + prompt + u'|' + initial;
    const StandInWindow window(*this, caption);
    if (m_texts.empty())
        fail(QStringLiteral("\"%1\" — %2").arg(caption, prompt));
    auto answer = m_texts.front();
    m_texts.pop_front();
    return answer;
}

int ScriptedUiServices::execModal(QDialog &dialog)
{
    m_dialogs << QStringLiteral("modal: ") + dialog.windowTitle();
    // Checked before anything is shown, so an unscripted form never appears and needs no
    // restoring.
    if (m_modals.empty())
        fail(QStringLiteral("janela \"%1\"").arg(dialog.windowTitle()));
    ModalFn fill = std::move(m_modals.front());
    m_modals.pop_front();

    // Read before dialog.show(), for the same reason as in StandInWindow; both pointers become
    // null if the callback destroys its window.
    QPointer<QWidget> previous = caller();
    QPointer<QDialog> shown = &dialog;
    // The form's own modality is put back afterwards, so showing it here does not alter how it
    // behaves later.
    const Qt::WindowModality modality = dialog.windowModality();
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.activateWindow();
    // The window system hands the activation over on a later turn of the event loop, later
    // still on a loaded machine; a screen's first activation (its defaults, its lists) must
    // have run before the script fills it in. A dialog that closes itself meanwhile is not
    // waited for.
    QDeadlineTimer deadline(10000);
    QApplication::processEvents();
    while (shown && shown->isVisible() && !shown->isActiveWindow() && !deadline.hasExpired()) {
        QThread::msleep(1);
        QApplication::processEvents();
    }
    // Runs after a normal return and after an exception. It closes the form if the callback left
    // it open, and only then restores the modality, since Qt applies a change of modality to a
    // visible window only once it is hidden and shown again.
    auto restore = [&] {
        if (shown) {
            if (shown->isVisible())
                shown->reject();
            shown->setWindowModality(modality);
        }
        if (previous) {
            giveActivationBack(previous);
            // Unlike StandInWindow, this lets pending events run, so the caller may see its
            // activation before execModal() returns.
            QApplication::processEvents();
        }
    };
    int result = QDialog::Rejected;
    try {
        // The callback's return value is the result, even if the form was closed with another code
        // or is rejected by restore().
        result = fill(dialog);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return result;
}

void ScriptedUiServices::busyStart(QWidget *)
{
    // Calls may nest: after two starts and one stop the depth is 1 and busy() is still true.
    ++m_busyDepth;
    m_busyHistory << QStringLiteral("start");
}

void ScriptedUiServices::busyStop()
{
    // The depth never goes below zero, but an extra stop still appears in the history, where a
    // test can see it.
    if (m_busyDepth > 0)
        --m_busyDepth;
    m_busyHistory << QStringLiteral("stop");
}

QString ScriptedUiServices::renderToPdf(const QString &title, const RenderFn &render)
{
    if (!m_reportDir) {
        // Made at the first report and shared by the later ones. The folder goes away with this
        // object, so the paths in reportFiles() should be read before then.
        m_reportDir = std::make_unique<QTemporaryDir>();
        // Kept on request, to look at what a test printed.
        if (qEnvironmentVariableIsSet("GESTAO_KEEP_TEST_REPORTS"))
            m_reportDir->setAutoRemove(false);
    }
    QString base = title;
    // Each run of other characters becomes one underscore, accented letters included: "Relação de
    // Contas" gives "Rela_o_de_Contas". This also removes "%", which the arg() calls below could
    // take for a placeholder.
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    // The three-digit number keeps reports with the same title apart and in order: the first file
    // starts with "001-".
    const QString path = m_reportDir->filePath(
        QStringLiteral("%1-%2.pdf").arg(m_reportFiles.size() + 1, 3, 10, QChar(u'0')).arg(base));
    {
        // The inner block destroys the writer, which finishes the file, before the path is
        // recorded. If render throws, no path is recorded and the next report takes the same
        // number.
        QPdfWriter writer(path);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("gestao"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        render(writer);
    }
    m_reportFiles << path;
    return path;
}

void ScriptedUiServices::previewReport(const QString &title, const RenderFn &render)
{
    m_dialogs << QStringLiteral("preview: ") + title;
    const StandInWindow window(*this, title);
    renderToPdf(title, render);
}

bool ScriptedUiServices::printReport(const QString &title, const RenderFn &render)
{
    m_dialogs << QStringLiteral("print: ") + title;
    const StandInWindow window(*this, title);
    bool confirm = true;
    // An empty queue confirms here instead of failing, so a test needs queuePrint() only to refuse
    // a print or to fix the order of several.
    if (!m_prints.empty()) {
        confirm = m_prints.front();
        m_prints.pop_front();
    }
    // Refused before rendering, so no file is made and reportFiles() does not change.
    if (!confirm)
        return false;
    renderToPdf(title, render);
    return true;
}

QString ScriptedUiServices::chooseFile(const QString &caption, const QString &filter, bool forSaving)
{
    m_dialogs << QStringLiteral("chooseFile: ") + caption;
    const StandInWindow window(*this, caption);
    if (m_files.empty())
        fail(QStringLiteral("escolha de arquivo \"%1\"").arg(caption));
    const QString path = m_files.front();
    m_files.pop_front();
    Q_UNUSED(filter)
    Q_UNUSED(forSaving)
    return path;
}

QString ScriptedUiServices::chooseSaveFile(const QString &caption, const QString &filter, const QString &proposedName)
{
    // Kept before the queue is checked, so the proposed name can be read even after an unscripted
    // choice. The answer comes from the same queue as chooseFile(), in call order.
    m_lastProposedName = proposedName;
    m_dialogs << QStringLiteral("chooseSaveFile: %1 [%2]").arg(caption, proposedName);
    if (m_files.empty())
        fail(QStringLiteral("escolha de arquivo para salvar \"%1\"").arg(caption));
    const QString path = m_files.front();
    m_files.pop_front();
    Q_UNUSED(filter)
    return path;
}

bool ScriptedUiServices::runWithProgress(const ProgressText &text, const WorkFn &work)
{
    // What the work reports comes from its thread; the test reads it once the work is over.
    class Recorder final : public WorkProgress
    {
    public:
        explicit Recorder(qint64 cancelAt) : m_cancelAt(cancelAt) {}
        void report(int done, int total) override
        {
            const std::lock_guard lock(mutex);
            // value keeps the highest figure and last the most recent one, so they differ if the
            // work reports a lower number later.
            value = qMax(value, qint64(done));
            this->total = total;
            last = done;
            // With a limit of 2000, reports of 1000 and 2000 set the flag at the second. It is
            // never cleared, and it only asks: the work has to check cancelled() and stop by
            // itself.
            if (m_cancelAt >= 0 && done >= m_cancelAt)
                m_cancelled = true;
        }
        bool cancelled() const override { return m_cancelled.load(); }

        // Guards the three figures below when several threads report; the cancel flag is atomic
        // because it is read without the lock.
        mutable std::mutex mutex;
        qint64 value = 0;
        qint64 total = 0;
        qint64 last = -1;

    private:
        const qint64 m_cancelAt;
        std::atomic<bool> m_cancelled{false};
    } progress(m_cancelProgressAt);

    m_progressHistory << QStringLiteral("start: ") + text.title;
    // Cleared so that nothing remains from an earlier run. The cancel limit is not reset and
    // applies to the next run too.
    m_progressValue = 0;
    m_progressTotal = 0;
    m_progressLabel.clear();
    m_progressCancelled = false;
    m_progressActive = true;
    std::exception_ptr failure;
    std::thread thread([&] {
        try {
            work(progress);
        } catch (...) {
            // An exception that left the thread function would end the whole program, so it is
            // carried over and thrown again on the calling thread.
            failure = std::current_exception();
        }
    });
    // Blocks without processing events, so the work must not wait for anything the calling thread
    // has to handle. After the join the figures can be read without the lock.
    thread.join();
    m_progressValue = progress.value;
    m_progressTotal = progress.total;
    // Stays at -1 if the work reported nothing, and the label is then empty.
    if (progress.last >= 0)
        m_progressLabel = QStringLiteral("%1 %2 de %3").arg(text.unit).arg(progress.last).arg(progress.total);
    m_progressCancelled = progress.cancelled();
    m_progressHistory << QStringLiteral("stop");
    m_progressActive = false;
    // Thrown only after the records are complete, so a test can still read the progress of work
    // that failed.
    if (failure)
        std::rethrow_exception(failure);
    return !m_progressCancelled;
}

bool ScriptedUiServices::openUrl(const QUrl &url)
{
    // The address is recorded and reported as opened; no browser is started.
    m_dialogs << QStringLiteral("openUrl: ") + url.toString();
    m_openedUrls << url;
    return true;
}
