#pragma once

// TfrmLancDesp — branch expense postings (unit Cli_qvr56200).
//
// One class, several source files, grouped by what the screen does:
//   tfrmlancdesp.cpp       construction, lifecycle (FormCreate/FormActivate/FormClose), enabling
//                          rules (Habilita, HabilitaPagina, HabilitaCampos), pages, navigation,
//                          print and filter commands, netLancDespBeforeConnect
//   lancdesp_layout.cpp    the controls this screen adds (toolbar and menu commands, grid
//                          columns, balance panel, posting group) and their events
//   lancdesp_datasets.cpp  the client datasets and their persistent fields
//   lancdesp_messages.cpp  the lines of msgPadrao
//   lancdesp_commands.cpp  maintenance commands (new, change, delete, search, refresh, cancel)
//                          and the menu forwards
//   lancdesp_checks.cpp    Verifica_Acesso_Sistema, Vd_PeriodoContabil, Vd_Saldo
//   lancdesp_save.cpp      IncluiDesPesas, DeletaLanc, the delete events, sbtContabClick
//   lancdesp_entry.cpp     field entry: exit/change handlers of the boxes, the three lookups,
//                          value key press, Data, Vd_Filial, Vd_CentCust
//   lancdesp_confirm.cpp   sbtConfirmarClick
//   lancdesp_export.cpp    the list to a spreadsheet file (sbtExportarClick)

#include "host/forms/tfrmpadrao.h"
#include "module/pkgexport.h"

#include <QCborArray>
#include <QCborValue>
#include <QChar>
#include <QDateTime>
#include <QStringList>

class ClientDataSet;
class DataSource;
class Field;
class QAction;
class QGroupBox;
class QLabel;
class QScrollArea;
class QWidget;
class TADOIBQuery;
class TBtnPesquisa;
class TDBDateEditPlus;
class TDBEdit;
class TFlatButton;
class TNetConnection;
class TNumberEdit;

class PKG_QVR56200_EXPORT TfrmLancDesp : public TfrmPadrao
{
    Q_OBJECT

public:
    explicit TfrmLancDesp(QWidget *parent = nullptr);
    ~TfrmLancDesp() override;

    // The 62 "key|text" lines of msgPadrao.
    static QStringList MensagensPadrao();

    // ---- Part of the toolbar and menus added by this screen ----
    TFlatButton *sbtFiltro = nullptr;
    TFlatButton *sbtContab = nullptr;
    QAction *N1 = nullptr;
    QAction *mnuFiltro = nullptr;
    QAction *mnuContab = nullptr;
    TFlatButton *sbtExportar = nullptr;
    QAction *mnuExportar = nullptr;

    // ---- Form page: posting group ----
    QGroupBox *grbLancamento = nullptr;
    QLabel *lblData = nullptr;
    TDBDateEditPlus *depDataMov = nullptr;
    QLabel *lblTipoLanc = nullptr;
    TDBEdit *medTpLanc = nullptr;
    TBtnPesquisa *btpTipoLanc = nullptr;
    TDBEdit *edtDsTipoLanc = nullptr;
    QLabel *lblDesc = nullptr;
    TDBEdit *edtDsLancamento = nullptr;
    QLabel *lblFilial = nullptr;
    TDBEdit *medFilial = nullptr;
    TBtnPesquisa *btnFilial = nullptr;
    TDBEdit *edtNmFilial = nullptr;
    QLabel *lblEmpresa = nullptr;
    TDBEdit *edtCdEmpresa = nullptr;
    TDBEdit *edtNmEmpresa = nullptr;
    QLabel *lblCentCust = nullptr;
    TDBEdit *medCentCust = nullptr;
    TBtnPesquisa *btpPesqCentCust = nullptr;
    TDBEdit *edtCentCust = nullptr;
    QLabel *lblValor = nullptr;
    TDBEdit *nedLancamento = nullptr;

    // ---- List page: balance panel (kept hidden) ----
    QWidget *pansaldo = nullptr;
    QLabel *lblSaldoEm = nullptr;
    QLabel *lblUltMov = nullptr;
    TNumberEdit *nedSaldo = nullptr;

    // ---- Connection ----
    TNetConnection *netLancDesp = nullptr;

    // ---- Datasets ----
    ClientDataSet *cdsLancamentos = nullptr;
    Field *cdsLancamentosCDTIPODESP = nullptr;
    Field *cdsLancamentosDSLANCDESP = nullptr;
    Field *cdsLancamentosCDEMPRESA = nullptr;
    Field *cdsLancamentosNMEMPRESA = nullptr;
    Field *cdsLancamentosDTLANCDESP = nullptr;
    Field *cdsLancamentosNRLANCCONT = nullptr;
    Field *cdsLancamentosCDFILIAL = nullptr;
    Field *cdsLancamentosNMFILIAL = nullptr;
    Field *cdsLancamentosCDCENTCUST = nullptr;
    Field *cdsLancamentosNMCENTCUST = nullptr;
    Field *cdsLancamentosVRLANCDESP = nullptr;
    Field *cdsLancamentosNMDESPESA = nullptr;
    Field *cdsLancamentosNRSEQLANCDESP = nullptr;

    ClientDataSet *cdslancAux = nullptr;
    Field *cdslancAuxCDTIPODESP = nullptr;
    Field *cdslancAuxDSLANCDESP = nullptr;
    Field *cdslancAuxCDEMPRESA = nullptr;
    Field *cdslancAuxNMEMPRESA = nullptr;
    Field *cdslancAuxDTLANCDESP = nullptr;
    Field *cdslancAuxNRLANCCONT = nullptr;
    Field *cdslancAuxCDFILIAL = nullptr;
    Field *cdslancAuxNMFILIAL = nullptr;
    Field *cdslancAuxCDCENTCUST = nullptr;
    Field *cdslancAuxNMCENTCUST = nullptr;
    Field *cdslancAuxVRLANCDESP = nullptr;
    Field *cdslancAuxNMDESPESA = nullptr;
    Field *cdslancAuxNRSEQLANCDESP = nullptr;

    ClientDataSet *cdsTipoDesp = nullptr;
    DataSource *dtsTipoDesp = nullptr;
    Field *cdsTipoDespIDMARCADO = nullptr;
    Field *cdsTipoDespCDTIPODESP = nullptr;
    Field *cdsTipoDespNMDESPESA = nullptr;
    Field *cdsTipoDespCDHISTPADR = nullptr;
    Field *cdsTipoDespCDCONTCTBL = nullptr;
    Field *cdsTipoDespNMCONTCTBL = nullptr;
    Field *cdsTipoDespDSHISTPADR = nullptr;
    Field *cdsTipoDespIDCTBLDESP = nullptr;

    ClientDataSet *cdsFilial = nullptr;
    DataSource *dtsFilial = nullptr;
    Field *cdsFilialIDMARCADO = nullptr;
    Field *cdsFilialCDFILIAL = nullptr;
    Field *cdsFilialNMFILIAL = nullptr;
    Field *cdsFilialCDEMPRESA = nullptr;
    Field *cdsFilialNMEMPRESA = nullptr;

    ClientDataSet *cdsCentCustFilial = nullptr;
    DataSource *dtsCentCustFil = nullptr;
    Field *cdsCentCustFilialIDMARCADO = nullptr;
    Field *cdsCentCustFilialCDCENTCUST = nullptr;
    Field *cdsCentCustFilialNMCENTCUST = nullptr;

    // Cost centre of a branch, on the shared database (checked on leaving medCentCust).
    TADOIBQuery *qryCentCustFil = nullptr;
    // Accounting periods of a company; carried by the screen, opened by nothing.
    TADOIBQuery *qryContOpeCtbl = nullptr;

    ClientDataSet *cdsErrosTemp = nullptr;
    Field *cdsErrosTempCDERROTEMP = nullptr;
    Field *cdsErrosTempNRSEQCTBTEMP = nullptr;

    ClientDataSet *cdsLancContTemp = nullptr;
    Field *cdsLancContTempCDEMPRESA = nullptr;
    Field *cdsLancContTempCDCONTREDU = nullptr;
    Field *cdsLancContTempNMCONTCTBL = nullptr;
    Field *cdsLancContTempNRLANCCTBTEMP = nullptr;
    Field *cdsLancContTempNRSEQCTBTEMP = nullptr;
    Field *cdsLancContTempCDCONTCTBL = nullptr;
    Field *cdsLancContTempCDHISTPADR = nullptr;
    Field *cdsLancContTempDSHISTCTB = nullptr;
    Field *cdsLancContTempDTLANCCTBTEMP = nullptr;
    Field *cdsLancContTempVRLANCCTBTEMP = nullptr;
    Field *cdsLancContTempIDLANCCTBCOME = nullptr;
    Field *cdsLancContTempCDLANCCTBCOME = nullptr;
    Field *cdsLancContTempNMEMPRESA = nullptr;
    Field *cdsLancContTempCDDOCUCONT = nullptr;

    ClientDataSet *cdsRateio = nullptr;
    Field *cdsRateioCDFILIAL = nullptr;
    Field *cdsRateioNMFILIAL = nullptr;
    Field *cdsRateioCDCENTCUST = nullptr;
    Field *cdsRateioNMCENTCUST = nullptr;
    Field *cdsRateioVRLANCCUST = nullptr;
    Field *cdsRateioNRSEQCTBTEMP = nullptr;
    Field *cdsRateioNRLANCCTBTEMP = nullptr;
    Field *cdsRateioDTCOMPCTBTEMP = nullptr;
    Field *cdsRateioCDEMPRESA = nullptr;
    Field *cdsRateioNRSEQRATTEMP = nullptr;

    ClientDataSet *cdsResult = nullptr;
    ClientDataSet *cdsParamGeral = nullptr;

    // ---- Lifecycle (tfrmlancdesp.cpp) ----
    void FormCreate(QObject *sender) override;
    void FormActivate(QObject *sender) override;
    void FormClose(QObject *sender, CloseAction &action) override;

    // ---- Enabling rules, pages, navigation (tfrmlancdesp.cpp) ----
    void Habilita();
    void HabilitaPagina(bool allow);
    void HabilitaCampos(bool enable);
    void dtsPadraoDataChange(QObject *sender, Field *field);
    void dtsLancamentosDataChange(QObject *sender, Field *field);
    void dtsLancamentosStateChange(QObject *sender);
    void pgcPadraoChanging(QObject *sender, bool &allowChange) override;
    void pgcPadraoChange(QObject *sender) override;
    void Primeiro1Click(QObject *sender) override;
    void Anterior1Click(QObject *sender) override;
    void Proximo1Click(QObject *sender) override;
    void Ultimo1Click(QObject *sender) override;
    void sbtImprimirClick(QObject *sender);
    void sbtFiltroClick(QObject *sender);
    void mnuFiltroClick(QObject *sender);
    void netLancDespBeforeConnect(QObject *sender);

    // ---- Maintenance commands and menu forwards (lancdesp_commands.cpp) ----
    void sbtIncluirClick(QObject *sender) override;
    void sbtAlterarClick(QObject *sender) override;
    void sbtExcluirClick(QObject *sender) override;
    void sbtProcurarClick(QObject *sender) override;
    void sbtVerificarClick(QObject *sender) override;
    void sbtCancelarClick(QObject *sender) override;
    void mnuIncluirClick(QObject *sender) override;
    void mnuAlterarClick(QObject *sender) override;
    void mnuExcluirClick(QObject *sender) override;
    void mnuCancelarClick(QObject *sender) override;
    void mnuConfirmarClick(QObject *sender) override;
    void mnuContabClick(QObject *sender);

    // ---- Field entry and lookups (lancdesp_entry.cpp) ----
    void depDataMovExit(QObject *sender);
    void medTpLancExit(QObject *sender);
    void btpTipoLancBeforePesq(QObject *sender, bool &proceed);
    void btpTipoLancAfterPesq(QObject *sender);
    void medFilialChange(QObject *sender);
    void medFilialExit(QObject *sender);
    void btnFilialBeforePesq(QObject *sender, bool &proceed);
    void btnFilialAfterPesq(QObject *sender);
    void medCentCustChange(QObject *sender);
    void medCentCustExit(QObject *sender);
    void btpPesqCentCustBeforePesq(QObject *sender, bool &proceed);
    void btpPesqCentCustAfterPesq(QObject *sender);
    void nedLancamentoKeyPress(QObject *sender, QChar &key);
    void nedLancamentoExit(QObject *sender);
    void Data();
    void Vd_Filial(bool required);
    void Vd_CentCust(bool required);

    // ---- Confirmation (lancdesp_confirm.cpp) ----
    void sbtConfirmarClick(QObject *sender) override;

    // ---- Date, period and balance checks (lancdesp_checks.cpp) ----
    void Verifica_Acesso_Sistema(const QDateTime &date);
    bool Vd_PeriodoContabil(const QString &company, const QDateTime &date);
    double Vd_Saldo(const QString &branch, const QString &costCentre, const QDateTime &date);
    bool Alterou_Saldo() const;
    static QString BoolToStr(bool value);

    // ---- The list to a spreadsheet (lancdesp_export.cpp) ----
    // Asks where, then writes the rows of the list as the grid shows them (its order), with
    // the grid's columns and the codes and names behind them. The format follows the suffix.
    void sbtExportarClick(QObject *sender);
    void mnuExportarClick(QObject *sender);
    // The name the save dialog proposes: the filter's period.
    QString NomeArquivoExportacao() const;

    // ---- Saving, deleting, accounting (lancdesp_save.cpp) ----
    void IncluiDesPesas();
    void DeletaLanc();
    // Puts the list's cursor on the posting with this number, when the list holds it.
    void LocalizaLancamento(const QVariant &number);
    void cdsLancamentosBeforeDelete(ClientDataSet &dataSet);
    void cdsLancamentosAfterDelete(ClientDataSet &dataSet);
    void sbtContabClick(QObject *sender);

    // The accounting parameter array handed to "ZLD10200".
    QCborArray ParametrosContabeis(const QString &company, const QString &entryNumber) const;

    // Payload of the last SetLancDesp call (save or deletion).
    const QCborValue &UltimoResultado() const { return m_lastSaveResult; }
    bool PrimeiraAtivacaoPendente() const { return m_firstActivationPending; }

private:
    void createDataSets();
    void createFormPage();
    void createListPage();
    void createCommands();
    void wireEvents();
    void setPageChecks();
    // The screen browsing again with nothing open: the form page allowed or not, the commands
    // and boxes re-evaluated, the page menu following.
    void returnToBrowsing(bool pagesEnabled);

    bool m_firstActivationPending = false;
    QCborValue m_lastSaveResult;
    // Number of the posting the last confirmation stored.
    QVariant m_savedNumber;
};
