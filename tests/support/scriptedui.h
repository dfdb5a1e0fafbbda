#pragma once

#include "host/ui/uiservices.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QUrl>
#include <QtTest/qtestcase.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QTemporaryDir;

// Thrown when a test meets a dialog it did not script: the action stops at once.
class ScriptedUiError : public std::logic_error
{
public:
    explicit ScriptedUiError(const QString &text);
};

// UI services for tests. Installs itself on construction (and puts back what was installed
// before on destruction). Records every message (kind and text), every dialog and the busy
// indication; answers questions and dialogs from queues filled by the test, one queue per kind
// of dialog, first in first out. A dialog without a queued answer fails the running test at
// once with the dialog's text and throws ScriptedUiError, so nothing blocks.
//
// Every message, question, list, search, text question, file choice, preview and print is
// "open" as a window of its own for as long as its answer is being made: the window that was
// active is deactivated, and activated again on a later turn of the event loop once the dialog
// "closes", as a real dialog does.
//
// Messages are recorded, never answered. Preview and print render the report into a PDF file
// under a temporary folder and record its path (print confirms unless queuePrint(false)).
// execModal shows the form (so it gets its activation, as a modal window would), calls the
// queued callback with it, then hides it and gives the activation back; the callback's return
// is the modal result.
class ScriptedUiServices : public UiServices
{
public:
    using FailureHandler = std::function<void(const QString &text)>;
    using ChooseRowFn = std::function<std::optional<int>(const QString &title, ClientDataSet &)>;
    using MarkRowsFn = std::function<std::optional<QList<int>>(const QString &title, ClientDataSet &,
                                                               const QList<int> &marked)>;
    using ModalFn = std::function<int(QDialog &)>;

    struct Message
    {
        MessageKind kind;
        QString text;
    };

    // Fails the running Qt Test function on an unscripted dialog.
    ScriptedUiServices()
        : ScriptedUiServices([](const QString &text) {
            QTest::qFail(qPrintable(QStringLiteral("diálogo não previsto pelo teste: ") + text),
                         __FILE__, __LINE__);
        })
    {
    }
    explicit ScriptedUiServices(FailureHandler onUnscripted);
    ~ScriptedUiServices() override;

    // --- answers ---
    void queueAsk(Button answer);
    void queueChooseRow(int row);
    void queueChooseRow(ChooseRowFn answer);
    void queueCancelChooseRow();
    void queueMarkRows(const QList<int> &rows);
    void queueMarkRows(MarkRowsFn answer);
    void queueCancelMarkRows();
    void queueSearch(const QString &fieldName, const QString &value);
    void queueCancelSearch();
    void queueAskText(const std::optional<QString> &answer);
    void queueModal(ModalFn fillAndConfirm);
    void queueChooseFile(const QString &path); // empty: cancelled
    void queuePrint(bool confirm);
    // The person presses Cancel once the work behind the progress indication has reported done
    // (-1: never).
    void cancelProgressAt(qint64 done) { m_cancelProgressAt = done; }
    int pendingAnswers() const;

    // --- what was shown ---
    const QList<Message> &messages() const { return m_messages; }
    QStringList messageTexts() const;
    std::optional<Message> lastMessage() const;
    void clearMessages() { m_messages.clear(); }
    // Every dialog in order: "ask: text", "chooseRow: title", "markRows: title", "search: x",
    // "askText: caption", "modal: window title", "preview: title", "print: title",
    // "chooseFile: caption".
    const QStringList &dialogs() const { return m_dialogs; }
    // Every text question as "caption|prompt|initial".
    const QStringList &askedTexts() const { return m_askedTexts; }
    // Visible field names offered by the last lookup list / marked list.
    const QStringList &lastOfferedColumns() const { return m_lastColumns; }
    // "start" / "stop" for each busy call, in order.
    const QStringList &busyHistory() const { return m_busyHistory; }
    const QStringList &reportFiles() const { return m_reportFiles; }
    const QStringList &failures() const { return m_failures; }
    // The name the last save choice proposed.
    const QString &lastProposedName() const { return m_lastProposedName; }
    // "start: title" / "stop" for each progress indication (runWithProgress), the highest value
    // and the total its work reported, the label it showed last ("Linha 2000 de 5000") and
    // whether it ended cancelled.
    const QStringList &progressHistory() const { return m_progressHistory; }
    qint64 lastProgressValue() const { return m_progressValue; }
    qint64 lastProgressTotal() const { return m_progressTotal; }
    const QString &lastProgressLabel() const { return m_progressLabel; }
    bool progressCancelled() const { return m_progressCancelled; }
    bool progressShown() const { return m_progressActive; }
    // Every address handed to the desktop's browser.
    const QList<QUrl> &openedUrls() const { return m_openedUrls; }

    // --- UiServices ---
    void showMessage(MessageKind kind, const QString &text) override;
    Button ask(MessageKind kind, const QString &text, int buttons) override;
    std::optional<int> chooseRow(const QString &title, ClientDataSet &dataSet) override;
    std::optional<QList<int>> markRows(const QString &title, const QString &emptyText,
                                       ClientDataSet &dataSet, const QString &keyField,
                                       const QList<int> &markedRows) override;
    std::optional<std::pair<QString, QString>> search(ClientDataSet &dataSet) override;
    std::optional<QString> askText(const QString &caption, const QString &prompt,
                                   const QString &initial) override;
    int execModal(QDialog &dialog) override;
    void busyStart(QWidget *mainWindow) override;
    void busyStop() override;
    bool busy() const override { return m_busyDepth > 0; }
    void previewReport(const QString &title, const RenderFn &render) override;
    bool printReport(const QString &title, const RenderFn &render) override;
    QString chooseFile(const QString &caption, const QString &filter, bool forSaving) override;
    QString chooseSaveFile(const QString &caption, const QString &filter, const QString &proposedName) override;
    using UiServices::runWithProgress;
    // The work runs on a thread of its own, as on the desktop, and this waits for it.
    bool runWithProgress(const ProgressText &text, const WorkFn &work) override;
    bool openUrl(const QUrl &url) override;

private:
    class StandInWindow;
    // The window a dialog opened now is opened over.
    QWidget *caller() const;
    void giveActivationBack(QWidget *caller);
    [[noreturn]] void fail(const QString &text);
    QString renderToPdf(const QString &title, const RenderFn &render);

    FailureHandler m_onUnscripted;
    UiServices *m_previous = nullptr;
    bool m_hadPrevious = false;

    std::deque<Button> m_asks;
    std::deque<ChooseRowFn> m_chooseRows;
    std::deque<MarkRowsFn> m_markRows;
    std::deque<std::optional<std::pair<QString, QString>>> m_searches;
    std::deque<std::optional<QString>> m_texts;
    std::deque<ModalFn> m_modals;
    std::deque<QString> m_files;
    std::deque<bool> m_prints;

    QList<Message> m_messages;
    QStringList m_dialogs;
    QStringList m_lastColumns;
    QStringList m_askedTexts;
    QStringList m_busyHistory;
    QStringList m_reportFiles;
    QStringList m_failures;
    int m_busyDepth = 0;
    std::unique_ptr<QTemporaryDir> m_reportDir;
    QPointer<QWidget> m_returningTo;
    QString m_lastProposedName;
    QStringList m_progressHistory;
    qint64 m_progressValue = 0;
    qint64 m_progressTotal = 0;
    QString m_progressLabel;
    bool m_progressCancelled = false;
    qint64 m_cancelProgressAt = -1;
    bool m_progressActive = false;
    QList<QUrl> m_openedUrls;
};
