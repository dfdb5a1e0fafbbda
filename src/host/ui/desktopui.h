#pragma once

#include "host/hostexport.h"
#include "host/ui/uiservices.h"

#include <QPointer>

class BusyIndicator;
class QProgressDialog;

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
    bool runWithProgress(const QString &title, const std::function<void(WorkProgress &)> &work) override;
    bool printReport(const QString &title, const RenderFn &render) override;
    QString chooseFile(const QString &caption, const QString &filter, bool forSaving) override;
    QString chooseSaveFile(const QString &caption, const QString &filter, const QString &proposedName) override;
    void progressStart(const QString &title, qint64 total) override;
    bool progressUpdate(qint64 done) override;
    void progressStop() override;

    static QString CaptionFor(MessageKind kind);

private:
    static QWidget *dialogParent();

    int m_busyDepth = 0;
    QPointer<BusyIndicator> m_indicator;
    QPointer<QProgressDialog> m_progress;
    int m_progressScale = 1; // the dialog counts in int: large totals are divided down
};
