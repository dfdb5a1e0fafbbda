/*
 * Puts the host's questions, messages, lists, previews and file choices in modal dialogs and turns
 * the outcome into a return value. Most calls follow one path: build the dialog on the stack under
 * dialogParent(), open a DialogScope for it, run exec() and read the answer before the dialog goes
 * out of scope. The busy state runs beside this: busyStart and busyStop count nested calls, and
 * only the outermost pair touches the wait cursor and the indicator. A DialogScope opened during a
 * busy stretch covers the wait cursor with an arrow and uncovers it again at its end.
 */
#include "host/ui/desktopui.h"
#include "host/ui/progressdialog.h"
#include "host/ui/reportpreviewdialog.h"

#include "host/data/clientdataset.h"
#include "host/ui/busyindicator.h"
#include "host/ui/lookupdialog.h"
#include "host/ui/markedlistdialog.h"
#include "host/ui/modalscope.h"
#include "host/ui/searchdialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>

#include <exception>

DesktopUiServices::DesktopUiServices() = default;

DesktopUiServices::~DesktopUiServices()
{
    // The override cursor belongs to the application, not to this object, so calls still open are
    // unwound here; otherwise the wait cursor would stay.
    while (m_busyDepth > 0)
        busyStop();
}

QWidget *DesktopUiServices::dialogParent()
{
    // An active modal dialog comes first, so a dialog opened from it stacks on top of it. With no
    // active window either, the result is null and the dialog has no parent.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QString DesktopUiServices::CaptionFor(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error: return QObject::tr("Erro");
    case MessageKind::Warning: return QObject::tr("Atenção");
    case MessageKind::Information: return QObject::tr("Informação");
    case MessageKind::Confirmation: return QObject::tr("Confirmação");
    }
    return {};
}

namespace {
QMessageBox::Icon iconFor(UiServices::MessageKind kind)
{
    switch (kind) {
    case UiServices::MessageKind::Error: return QMessageBox::Critical;
    case UiServices::MessageKind::Warning: return QMessageBox::Warning;
    case UiServices::MessageKind::Information: return QMessageBox::Information;
    case UiServices::MessageKind::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// While a dialog of the services is up: the boxes underneath are not left, a busy cursor does
// not hide the question, and the window that was active gets the activation back afterwards
// (not every platform gives it back by itself).
class DialogScope
{
public:
    // Build it after the dialog and before exec(): the dialog is not yet shown, so the active
    // window is still the one to go back to. Declared after the dialog, it is also destroyed
    // before it.
    explicit DialogScope(QWidget *dialog)
        : m_modal(dialog)
        , m_previous(QApplication::activeWindow())
    {
        // Override cursors form a stack: the arrow lies on top of the busy cursor, and the pop in
        // the destructor brings the busy cursor back. Without an override nothing is pushed, so
        // nothing may be popped.
        if (QApplication::overrideCursor()) {
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            m_pushedCursor = true;
        }
    }
    ~DialogScope()
    {
        if (m_pushedCursor)
            QApplication::restoreOverrideCursor();
        // The previous window can be deleted or hidden while the dialog runs; the QPointer is then
        // null, or the window is left alone.
        if (m_previous && m_previous->isVisible() && QApplication::activeWindow() != m_previous)
            m_previous->activateWindow();
    }
    // A copy would pop the cursor a second time.
    DialogScope(const DialogScope &) = delete;
    DialogScope &operator=(const DialogScope &) = delete;

private:
    ModalScope m_modal;
    QPointer<QWidget> m_previous;
    bool m_pushedCursor = false;
};
} // namespace

void DesktopUiServices::showMessage(MessageKind kind, const QString &text)
{
    QMessageBox box(iconFor(kind), CaptionFor(kind), text, QMessageBox::NoButton, dialogParent());
    box.setObjectName(QStringLiteral("dlgMensagem"));
    QPushButton *ok = box.addButton(QObject::tr("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // The single button is both default and escape, so Enter, Esc and closing the box all end it
    // the same way.
    box.setEscapeButton(ok);
    DialogScope scope(&box);
    box.exec();
}

UiServices::Button DesktopUiServices::ask(MessageKind kind, const QString &text, int buttons)
{
    // The buttons argument is a bit mask of Button values. The buttons are created in the order of
    // the table below, whatever the caller had in mind, and made pairs each one with the value to
    // return.
    QMessageBox box(iconFor(kind), CaptionFor(kind), text, QMessageBox::NoButton, dialogParent());
    box.setObjectName(QStringLiteral("dlgPergunta"));
    struct Choice
    {
        Button button;
        const char *text;
        QMessageBox::ButtonRole role;
    };
    const Choice choices[] = {{Button::Yes, "Sim", QMessageBox::YesRole},
                              {Button::No, "Não", QMessageBox::NoRole},
                              {Button::Ok, "OK", QMessageBox::AcceptRole},
                              {Button::Cancel, "Cancelar", QMessageBox::RejectRole}};
    QList<std::pair<QAbstractButton *, Button>> made;
    QAbstractButton *escape = nullptr;
    for (const Choice &c : choices) {
        if (!(buttons & int(c.button)))
            continue;
        QPushButton *b = box.addButton(QObject::tr(c.text), c.role);
        made.append({b, c.button});
        // The first button made is the default: Yes for a mask of Yes and No, No for a mask of No
        // and Cancel.
        if (made.size() == 1)
            box.setDefaultButton(b);
        // A later match overwrites an earlier one, so with Yes, No and Cancel the escape answer is
        // Cancel, and with Yes and No it is No.
        if (c.button == Button::No || c.button == Button::Cancel)
            escape = b;
    }
    // A mask with none of the four bits still gets an OK button. This also keeps made non-empty,
    // which last() below needs.
    if (made.isEmpty()) {
        QPushButton *b = box.addButton(QObject::tr("OK"), QMessageBox::AcceptRole);
        made.append({b, Button::Ok});
    }
    // Without No or Cancel the last button made answers Esc: for Yes and Ok that is Ok.
    box.setEscapeButton(escape ? escape : made.last().first);
    DialogScope scope(&box);
    box.exec();
    for (const auto &[b, value] : made)
        if (box.clickedButton() == b)
            return value;
    // Closed by the window manager: the same as the escape answer.
    for (const auto &[b, value] : made)
        if (b == box.escapeButton())
            return value;
    return Button::None;
}

std::optional<int> DesktopUiServices::chooseRow(const QString &title, ClientDataSet &dataSet)
{
    LookupDialog dialog(title, dataSet, dialogParent());
    DialogScope scope(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.ChosenRow();
}

std::optional<QList<int>> DesktopUiServices::markRows(const QString &title, const QString &emptyText,
                                                      ClientDataSet &dataSet, const QString &,
                                                      const QList<int> &markedRows)
{
    // With no rows there is nothing to mark: the user sees emptyText and the caller gets the same
    // nullopt as after a cancel.
    if (dataSet.IsEmpty()) {
        showMessage(MessageKind::Information, emptyText);
        return std::nullopt;
    }
    MarkedListDialog dialog(title, dataSet, markedRows, dialogParent());
    DialogScope scope(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.MarkedRows();
}

std::optional<std::pair<QString, QString>> DesktopUiServices::search(ClientDataSet &dataSet)
{
    SearchDialog dialog(dataSet, dialogParent());
    DialogScope scope(&dialog);
    // Accepting without a field counts as a cancel, so a returned pair has a non-empty field name;
    // its value is passed on unchecked.
    if (dialog.exec() != QDialog::Accepted || dialog.FieldName().isEmpty())
        return std::nullopt;
    return std::make_pair(dialog.FieldName(), dialog.Value());
}

std::optional<QString> DesktopUiServices::askText(const QString &caption, const QString &prompt,
                                                  const QString &initial)
{
    QInputDialog dialog(dialogParent());
    dialog.setObjectName(QStringLiteral("dlgTexto"));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    dialog.setOkButtonText(QObject::tr("OK"));
    dialog.setCancelButtonText(QObject::tr("Cancelar"));
    DialogScope scope(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // An accepted empty text comes back as an empty string, which the caller can tell from the
    // nullopt of a cancel.
    return dialog.textValue();
}

int DesktopUiServices::execModal(QDialog &dialog)
{
    // The dialog stays the caller's; this adds only the scope around exec() and hands back its
    // result code.
    DialogScope scope(&dialog);
    return dialog.exec();
}

void DesktopUiServices::busyStart(QWidget *mainWindow)
{
    // The post-increment lets only the first call through: it sees 0, while a nested call sees 1
    // or more and is just counted.
    if (m_busyDepth++ > 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Without a main window the active window carries the indicator; with neither, the wait cursor
    // is the only sign.
    QWidget *over = mainWindow ? mainWindow : QApplication::activeWindow();
    if (over) {
        m_indicator = new BusyIndicator(over);
        m_indicator->ShowNow();
    }
}

void DesktopUiServices::busyStop()
{
    // A stop without a start is ignored, so the depth stays at zero or above and no cursor pushed
    // by someone else is popped.
    if (m_busyDepth == 0)
        return;
    if (--m_busyDepth > 0)
        return;
    // The window that carries the indicator may have deleted it already; the QPointer is then null
    // and the delete does nothing.
    delete m_indicator;
    QApplication::restoreOverrideCursor();
}

void DesktopUiServices::previewReport(const QString &title, const RenderFn &render)
{
    // Declared before the dialog, which keeps a pointer to it, so that it is destroyed after the
    // dialog.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    QPrintPreviewDialog dialog(&printer, dialogParent());
    dialog.setObjectName(QStringLiteral("dlgVisualizar"));
    dialog.setWindowTitle(QObject::tr("Visualizar — %1").arg(title));
    dialog.resize(900, 700);
    // The render callback runs inside exec(), and an exception must not pass through Qt's event
    // loop. It is kept here and thrown again once exec() has returned.
    std::exception_ptr failure;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *p) {
        // The preview can ask for another painting before the queued reject arrives; a failed
        // report is not rendered again.
        if (failure)
            return;
        try {
            render(*p);
        } catch (...) {
            failure = std::current_exception();
            // Queued, so the dialog closes from the event loop and not in the middle of its own
            // painting.
            QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
        }
    });
    DialogScope scope(&dialog);
    dialog.exec();
    if (failure)
        std::rethrow_exception(failure);
}

void DesktopUiServices::previewPages(const QString &title, const QPageLayout &pageLayout, const PagesFn &pages)
{
    ReportPreviewDialog dialog(title, pageLayout, pages, dialogParent());
    DialogScope scope(&dialog);
    dialog.exec();
}

bool DesktopUiServices::runWithProgress(const ProgressText &text, const WorkFn &work)
{
    return runWithProgressDialog(dialogParent(), text.title, work, text.unit);
}

bool DesktopUiServices::printReport(const QString &title, const RenderFn &render)
{
    QPrinter printer(QPrinter::HighResolution);
    // The inner block ends the dialog and its scope before rendering starts, while the printer
    // lives on with the settings chosen in the dialog.
    printer.setDocName(title);
    {
        QPrintDialog dialog(&printer, dialogParent());
        dialog.setObjectName(QStringLiteral("dlgImprimir"));
        dialog.setWindowTitle(QObject::tr("Imprimir — %1").arg(title));
        DialogScope scope(&dialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    // No dialog loop lies in between here, so an exception from render goes straight to the
    // caller. False is returned only when the dialog was not accepted.
    render(printer);
    return true;
}

QString DesktopUiServices::chooseFile(const QString &caption, const QString &filter, bool forSaving)
{
    QFileDialog dialog(dialogParent(), caption, QString(), filter);
    dialog.setObjectName(QStringLiteral("dlgArquivo"));
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving may name a file that does not exist yet; opening takes one existing file.
    dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::Accept, forSaving ? QObject::tr("Salvar") : QObject::tr("Abrir"));
    dialog.setLabelText(QFileDialog::Reject, QObject::tr("Cancelar"));
    DialogScope scope(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString DesktopUiServices::chooseSaveFile(const QString &caption, const QString &filter, const QString &proposedName)
{
    QFileDialog dialog(dialogParent(), caption, QString(), filter);
    dialog.setObjectName(QStringLiteral("dlgArquivo"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, QObject::tr("Salvar"));
    dialog.setLabelText(QFileDialog::Reject, QObject::tr("Cancelar"));
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    // Choosing another type changes the proposed name's suffix with it.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &chosen) {
        const qsizetype star = chosen.indexOf(QStringLiteral("*."));
        if (star < 0)
            return;
        const QString suffix = chosen.mid(star + 1).section(u')', 0, 0).section(u' ', 0, 0);
        dialog.setDefaultSuffix(suffix.mid(1));
    });
    DialogScope scope(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
