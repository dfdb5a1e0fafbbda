#pragma once

#include <QMainWindow>

class QLabel;
class QMdiArea;

// The host application's main window: the modules' screens live in its MDI area; the status bar
// shows the session (branch, processing date, operator, server).
class HostMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit HostMainWindow(QWidget *parent = nullptr);
    ~HostMainWindow() override;

    QMdiArea *mdiArea() const { return m_mdiArea; }

    // Loads the module through the host's loader and runs its entry; failures are shown.
    bool openModule(const QString &name);
    // Re-reads the session into the status bar (the processing date may have moved).
    void refreshStatus();
    // "Arquivo > Trocar senha": the signed-in operator's own password.
    void changePassword();
    // "Ajuda > Manual" (the first page) and F1 (the page of the active screen).
    void openManual(bool activeScreen);
    QString activeHelpPage() const;
    // "Ajuda > Sobre": version and session.
    void showAbout();
    static QString aboutText();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildStatusBar();

    QMdiArea *m_mdiArea = nullptr;
    QLabel *m_lblFilial = nullptr;
    QLabel *m_lblDataProc = nullptr;
    QLabel *m_lblOperador = nullptr;
    QLabel *m_lblServidor = nullptr;
};
