#pragma once

#include "host/hostexport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ClientDataSet;
class PagedReport;
class QDialog;
class QPageLayout;
class QPagedPaintDevice;
class QPaintDevice;
class QUrl;
class QWidget;

// What long work tells the person through UiServices::runWithProgress, and how it learns that
// the person cancelled. Safe to use from the thread the work runs on.
class GESTAO_HOST_EXPORT WorkProgress
{
public:
    virtual ~WorkProgress();
    virtual void report(int done, int total) = 0; // e.g. pages written of the page count
    virtual bool cancelled() const = 0;
};

// How the progress of long work is shown: the window's title and the unit counted, as in
// "Página 3 de 12" or "Linha 20000 de 100000".
struct ProgressText
{
    QString title;
    QString unit = QStringLiteral("Página");
};

// The one place that talks to the person. Screens never open a QMessageBox or exec() a dialog
// themselves: they ask the installed services. The desktop application installs the real
// dialogs; tests install a scripted implementation that records what was shown and answers
// from a script (an unscripted question fails the test at once instead of blocking).
class GESTAO_HOST_EXPORT UiServices
{
public:
    enum class MessageKind { Error, Warning, Information, Confirmation };
    enum class Button { None = 0, Yes = 1, No = 2, Ok = 4, Cancel = 8 };

    virtual ~UiServices();

    // Messages. showMessage returns when the person has read it.
    virtual void showMessage(MessageKind kind, const QString &text) = 0;
    // A question with the given buttons (a combination of Button values); returns the one pressed.
    virtual Button ask(MessageKind kind, const QString &text, int buttons) = 0;

    // Lookup list of a lookup button: offers the visible fields of the dataset's rows under the
    // title; returns the chosen row (0-based) or nullopt when cancelled.
    virtual std::optional<int> chooseRow(const QString &title, ClientDataSet &dataSet) = 0;
    // Marked list over the mark column IDMARCADO: returns the rows marked when the person
    // confirms (the caller writes the marks), nullopt when cancelled. emptyText is shown instead
    // when the dataset has no rows (and nullopt returned).
    virtual std::optional<QList<int>> markRows(const QString &title, const QString &emptyText,
                                               ClientDataSet &dataSet, const QString &keyField,
                                               const QList<int> &markedRows) = 0;
    // Search: the person picks a visible field and types a value; returns (field name, text).
    virtual std::optional<std::pair<QString, QString>> search(ClientDataSet &dataSet) = 0;
    // A free-text question ("Título do Relatório" / "Informe o título do relatório:").
    virtual std::optional<QString> askText(const QString &caption, const QString &prompt,
                                           const QString &initial) = 0;
    // Shows a form modally and returns its result (QDialog::Accepted/Rejected or the form's own).
    virtual int execModal(QDialog &dialog) = 0;

    // Busy indication over the main window (nesting-safe; stop without start is harmless).
    virtual void busyStart(QWidget *mainWindow) = 0;
    virtual void busyStop() = 0;
    virtual bool busy() const = 0;

    // Reports: render(device) paints every page on the device (a QPrinter or a QPdfWriter).
    using RenderFn = std::function<void(QPagedPaintDevice &device)>;
    virtual void previewReport(const QString &title, const RenderFn &render) = 0;
    // Returns false when the person cancelled the print dialog.
    virtual bool printReport(const QString &title, const RenderFn &render) = 0;
    // A report shown page by page: pages(device) lays the report out for a device of that
    // resolution (with the page layout given), only as far as the pages looked at. The default
    // paints every page through previewReport.
    using PagesFn = std::function<std::unique_ptr<PagedReport>(const QPaintDevice &device)>;
    virtual void previewPages(const QString &title, const QPageLayout &pageLayout, const PagesFn &pages);
    // Long work (a PDF, a print job, an export) with its progress and a Cancel button: the one
    // way long work shows progress. The window keeps painting meanwhile and shows the busy
    // cursor (the desktop runs the work on a thread of its own, so it must not touch widgets).
    // Exceptions of the work reach the caller. Returns false when the person cancelled. The
    // default runs the work here, never cancelled.
    using WorkFn = std::function<void(WorkProgress &)>;
    virtual bool runWithProgress(const ProgressText &text, const WorkFn &work);
    bool runWithProgress(const QString &title, const WorkFn &work) { return runWithProgress(ProgressText{title}, work); }

    // File choice; empty when cancelled.
    virtual QString chooseFile(const QString &caption, const QString &filter, bool forSaving) = 0;
    // Where to save a new file, proposing a name (a file name, or a path); empty when cancelled.
    // By default the plain save choice.
    virtual QString chooseSaveFile(const QString &caption, const QString &filter, const QString &proposedName);

    // Opens a document (the manual's page) in the desktop's browser. False when none opened it.
    virtual bool openUrl(const QUrl &url);

    static UiServices &instance(); // throws std::logic_error when none is installed
    static void install(UiServices *services); // not owned; nullptr uninstalls
    static bool installed();
};
