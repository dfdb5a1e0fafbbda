#pragma once

#include "host/hostexport.h"
#include "host/forms/tmodalform.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class ReportCommands;
class TFlatButton;
class TMessages;
class TReportDesignerDialog;

// The standard report-parameter form: the layouts of a report code and the four report
// commands around the screen's parameter controls. Shown modally (UiServices::execModal).
//
// Controls: toolbar panBotoes with sbtPrint, sbtPreview, sbtExportar, sbtReportEdit, sbtSalvarComo,
// bvlSeparator, sbtFechar, and lblCodRel (the report code: the screen sets its text) and
// lblCodTela; grbDadosRel (a QVBoxLayout) holding panRelat with lblRelat and cbbReportNames
// (the layout titles), where the screen adds its parameter groups; msgPadrao (the screen's
// messages, msgPadrao->SetLines(...)), msgMensagens (the base's: "NovoCaption", "NovoPrompt",
// "SemRel", "SemMotor"); rpddPadrao, whose BeforeGetQueryParams the screen answers.
//
// Commands: sbtPrintClick, sbtPreviewClick, sbtReportEditClick and sbtSalvarComoClick run the
// chosen layout through the report commands (the host's report engine unless
// SetReportCommands gave others), which ask rpddPadrao for the query's parameters first.
// A screen overrides them to check its parameters and then calls the base handler.
//
// Life cycle of TModalForm: Create() (or FormCreate) once, FormCreate of the base lists
// the layouts of lblCodRel's code; FormActivate on every activation of the window; FormClose
// when it closes, `action` starting as Free (the next opening creates a new form).
class GESTAO_HOST_EXPORT TfrmDadosGerRel : public TModalForm
{
    Q_OBJECT

public:
    explicit TfrmDadosGerRel(QWidget *parent = nullptr);
    ~TfrmDadosGerRel() override;

    // Not owned; nullptr goes back to the host's report engine.
    void SetReportCommands(ReportCommands *commands);
    ReportCommands &Commands();
    // Fills cbbReportNames with the layouts of lblCodRel's code, keeping the chosen one.
    void LoadReportNames();

    QFrame *panBotoes = nullptr;
    TFlatButton *sbtPrint = nullptr;
    TFlatButton *sbtPreview = nullptr;
    TFlatButton *sbtReportEdit = nullptr;
    TFlatButton *sbtSalvarComo = nullptr;
    TFlatButton *sbtExportar = nullptr;
    QFrame *bvlSeparator = nullptr;
    TFlatButton *sbtFechar = nullptr;
    QLabel *lblCodRel = nullptr;
    QLabel *lblCodTela = nullptr;
    QGroupBox *grbDadosRel = nullptr;
    QFrame *panRelat = nullptr;
    QLabel *lblRelat = nullptr;
    QComboBox *cbbReportNames = nullptr;
    TMessages *msgPadrao = nullptr;
    TMessages *msgMensagens = nullptr;
    TReportDesignerDialog *rpddPadrao = nullptr;

    void FormCreate(QObject *sender) override;
    virtual void sbtPrintClick(QObject *sender);
    virtual void sbtPreviewClick(QObject *sender);
    virtual void sbtReportEditClick(QObject *sender);
    virtual void sbtSalvarComoClick(QObject *sender);
    // Asks where (proposing ExportFileName) and writes the chosen layout as a spreadsheet.
    virtual void sbtExportarClick(QObject *sender);
    // The name the save dialog proposes for a layout's spreadsheet.
    virtual QString ExportFileName(const QString &layoutTitle) const;
    virtual void sbtFecharClick(QObject *sender);

    static QStringList MensagensBase();

private:
    QString chosenLayout();
    ReportCommands *m_commands = nullptr;
    std::unique_ptr<ReportCommands> m_engineCommands;
    std::unique_ptr<TMessages> m_msgPadrao;
    std::unique_ptr<TMessages> m_msgMensagens;
};
