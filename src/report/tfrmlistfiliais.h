#pragma once

// TfrmListFiliais — parameters of the branch cash book ("Livro Caixa", unit Cli_qvr56210).
//
// The base report form lists the layouts of report code QVR562 and runs the chosen one; this
// screen adds the date range and the branch and cost-centre selections, checks them before each
// report command and hands them to the layout's query as P_CDFILIAL, P_CDCENTCUST, P_DTINICIAL
// and P_DTFINAL. It has no server connection of its own: it borrows the expense screen's.

#include "host/forms/tfrmdadosgerrel.h"
#include "module/pkgexport.h"

#include <QString>
#include <QStringList>

class ClientDataSet;
class DataSource;
class Field;
class QGroupBox;
class QLabel;
class QRadioButton;
class ReportParams;
class TDateEditPlus;
class TFlatButton;

class PKG_QVR56200_EXPORT TfrmListFiliais : public TfrmDadosGerRel
{
    Q_OBJECT

public:
    explicit TfrmListFiliais(QWidget *parent = nullptr);
    ~TfrmListFiliais() override;

    // The 16 "key|text" lines of msgPadrao.
    static QStringList MensagensPadrao();

    // ---- Date range ----
    QGroupBox *grbVenc = nullptr;
    QLabel *lblDataDe = nullptr;
    QLabel *lblDataAte = nullptr;
    TDateEditPlus *depDataIni = nullptr;
    TDateEditPlus *depDataFin = nullptr;

    // ---- Branches ----
    QGroupBox *grbFilial = nullptr;
    QRadioButton *rbtTodosFili = nullptr;
    QRadioButton *rbtListaFili = nullptr;
    TFlatButton *sbtFilial = nullptr;

    // ---- Cost centres ----
    QGroupBox *grbCentCusto = nullptr;
    QRadioButton *rbtTodosCentCust = nullptr;
    QRadioButton *rbtListaCentCust = nullptr;
    TFlatButton *sbtCentCust = nullptr;

    // ---- Datasets ----
    ClientDataSet *cdsGeral_qvr = nullptr;
    Field *cdsGeral_qvrQTDIAANTLANC = nullptr;
    Field *cdsGeral_qvrQTDIAAPOLANC = nullptr;

    ClientDataSet *cdsFilial = nullptr;
    DataSource *dtsFilial__ = nullptr;
    Field *cdsFilialIDMARCADO = nullptr;
    Field *cdsFilialCDFILIAL = nullptr;
    Field *cdsFilialNMFILIAL = nullptr;

    ClientDataSet *cdsCentCustFilial = nullptr;
    DataSource *dtsCentCustFil = nullptr;
    Field *cdsCentCustFilialIDMARCADO = nullptr;
    Field *cdsCentCustFilialCDCENTCUST = nullptr;
    Field *cdsCentCustFilialNMCENTCUST = nullptr;

    // ---- Lifecycle ----
    void FormCreate(QObject *sender) override;
    void FormActivate(QObject *sender) override;
    void FormClose(QObject *sender, CloseAction &action) override;

    // ---- Selections ----
    void rbtTodosFiliClick(QObject *sender);
    void rbtListaFiliClick(QObject *sender);
    void rbtTodosCentCustClick(QObject *sender);
    void rbtListaCentCustClick(QObject *sender);
    void sbtFilialClick(QObject *sender);
    void sbtCentCustClick(QObject *sender);

    // ---- Report commands ----
    void sbtPrintClick(QObject *sender) override;
    void sbtPreviewClick(QObject *sender) override;
    void sbtReportEditClick(QObject *sender) override;
    void sbtSalvarComoClick(QObject *sender) override;
    void sbtExportarClick(QObject *sender) override;
    // The layout's name with the period: "livro-caixa-2026-11-15-a-2027-01-14.xlsx".
    QString ExportFileName(const QString &layoutTitle) const override;
    void Vd_Data();
    void rpddPadraoBeforeGetQueryParams(ReportParams &params, bool &cancel);

    // Read-only views of the selection strings, for the host's tools and the tests.
    QString SelecaoFiliais() const { return stFilial; }
    QString SelecaoCentrosCusto() const { return stCentCust; }
    // True until the first activation has run its steps.
    bool PrimeiraAtivacaoPendente() const { return !m_activated; }

private:
    void createDataSets();
    void createControls();
    void wireEvents();
    // The checks every report command makes before the base form runs it.
    void checkBeforeReport();

    QString stFilial;
    QString stCentCust;
    // The activation steps reset both selections; run again when the screen gets the focus back
    // from its own marked list or preview, they would throw away what the person just chose.
    bool m_activated = false;
};
