/*
 * Declares the dialog-based implementation of UiServices. Apart from the busy state it keeps
 * nothing between calls: each answer is handed back as the return value. Calls of busyStart and
 * busyStop belong in pairs and may nest; busy() is true from the first start until the matching
 * last stop.
 */
#pragma once

#include "host/hostexport.h"
#include "host/ui/uiservices.h"

#include <QPointer>

class BusyIndicator;

// The real dialogs, in Portuguese. The host application installs one at start-up.
class GESTAO_HOST_EXPORT DesktopUiServices : public UiServices
{
public:
    DesktopUiServices();
    ~DesktopUiServices() override;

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
    void previewPages(const QString &title, const QPageLayout &pageLayout, const PagesFn &pages) override;
    using UiServices::runWithProgress;
    bool runWithProgress(const ProgressText &text, const WorkFn &work) override;
    bool printReport(const QString &title, const RenderFn &render) override;
    QString chooseFile(const QString &caption, const QString &filter, bool forSaving) override;
    QString chooseSaveFile(const QString &caption, const QString &filter, const QString &proposedName) override;

    static QString CaptionFor(MessageKind kind);

private:
    // May return null, when the application has no active window.
    static QWidget *dialogParent();

    // Number of busyStart calls not yet stopped; only the steps from 0 to 1 and back to 0 change
    // what the user sees.
    int m_busyDepth = 0;
    // Also a child of the window it covers, which may delete it first; the pointer then turns
    // null.
    QPointer<BusyIndicator> m_indicator;
};
