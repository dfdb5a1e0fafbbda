#pragma once

// TfrmFiltroLancDesp — criteria of the expense postings' browse list (unit Cli_qvr56202).
//
// One class, three source files:
//   tfrmfiltrolancdesp.cpp         construction (controls, datasets, messages, wiring), defaults,
//                                  activation, stored criteria, confirmation and the list query,
//                                  date and value checks, the value boxes' key rule
//   tfrmfiltrolancdesp_listas.cpp  type and branch criteria: radio buttons, marked lists, options
//   criafiltrolancdesp.cpp         CriaFiltroLancDesp, the one entry the expense screen drives

#include "host/forms/tfrmfiltropadrao.h"
#include "module/pkgexport.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>

class ClientDataSet;
class DataSource;
class Field;
class QGroupBox;
class QLabel;
class QRadioButton;
class TBtnPesquisa;
class TDateEditPlus;
class TNumberEdit;

// The expense-type criterion as the user last confirmed it.
struct PKG_QVR56200_EXPORT TTIPO
{
    bool Lista = false;
    // The selection string confirmed with it ("Lista" only; otherwise not sent).
    QString Selecao;
};

// The branch criterion as the user last confirmed it.
struct PKG_QVR56200_EXPORT TFILIAL
{
    bool Lista = false;
    QString Selecao;
};

// The last confirmed criteria. Everything the next query sends is kept here, so that a dialog
// opened and closed without confirming leaves the next silent reload exactly as it was.
struct PKG_QVR56200_EXPORT TFILTRO
{
    QDateTime DtIni;
    QDateTime DtFin;
    TTIPO Tipo;
    double VrIni = 0;
    double VrFin = 0;
    TFILIAL Filial;
};

class PKG_QVR56200_EXPORT TfrmFiltroLancDesp : public TfrmFiltroPadrao
{
    Q_OBJECT

public:
    explicit TfrmFiltroLancDesp(QWidget *parent = nullptr);
    ~TfrmFiltroLancDesp() override;

    // The 20 "key|text" lines of msgPadrao.
    static QStringList MensagensPadrao();

    // ---- Date criterion ----
    QGroupBox *grbVenc = nullptr;
    QLabel *lblDataDe = nullptr;
    QLabel *lblDataAte = nullptr;
    TDateEditPlus *depDataIni = nullptr;
    TDateEditPlus *depDataFin = nullptr;

    // ---- Value criterion ----
    QGroupBox *grbValor = nullptr;
    QLabel *lblValorDe = nullptr;
    QLabel *lblValorAte = nullptr;
    TNumberEdit *nedValorIni = nullptr;
    TNumberEdit *nedValorFin = nullptr;

    // ---- Expense-type criterion ----
    QGroupBox *grbTipo = nullptr;
    QRadioButton *rbtTodosTipo = nullptr;
    QRadioButton *rbtListaTipo = nullptr;
    TBtnPesquisa *sbtListTipo = nullptr;

    // ---- Branch criterion ----
    QGroupBox *grbFilial = nullptr;
    QRadioButton *rbtTodosFili = nullptr;
    QRadioButton *rbtListaFili = nullptr;
    TBtnPesquisa *sbtFilial = nullptr;

    // ---- Datasets ----
    ClientDataSet *cdsGeral_qvr = nullptr;
    Field *cdsGeral_qvrQTDIAANTLANC = nullptr;
    Field *cdsGeral_qvrQTDIAAPOLANC = nullptr;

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
    DataSource *dtsFilial__ = nullptr;
    Field *cdsFilialIDMARCADO = nullptr;
    Field *cdsFilialCDFILIAL = nullptr;
    Field *cdsFilialNMFILIAL = nullptr;

    // ---- State ----
    TFILTRO Filtro;
    QString stTipo;
    QString stFilial;
    QString stValor;
    double vrIniPesq = 0;
    double vrFinPesq = 0;

    // ---- Lifecycle ----
    void FormCreate(QObject *sender) override;
    void FormActivate(QObject *sender) override;
    void FormClose(QObject *sender, CloseAction &action) override;

    // ---- Criteria and query ----
    void sbtConfirmaClick(QObject *sender) override;
    void Filtro_Dados(bool save);
    void Vd_Data();
    void Vd_Valor();
    void Vd_DataDe();
    void Vd_DataAte();
    void depDataIniExit(QObject *sender);
    void depDataFinExit(QObject *sender);
    void nedValorIniKeyPress(QObject *sender, QChar &key);
    void nedValorFinKeyPress(QObject *sender, QChar &key);

    // ---- Type and branch lists ----
    void rbtTodosTipoClick(QObject *sender);
    void rbtListaTipoClick(QObject *sender);
    void rbtTodosFiliClick(QObject *sender);
    void rbtListaFiliClick(QObject *sender);
    void sbtListTipoClick(QObject *sender);
    void sbtFilialClick(QObject *sender);
    void btfSaveOpcClick(QObject *sender) override;
    void btfLoadOpcClick(QObject *sender) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void createDataSets();
    void wireEvents();
    // The apostrophe message of a date box that holds no usable date.
    void checkDateBox(TDateEditPlus *box);
    void valueKeyPress(TNumberEdit *box, QChar &key);
    static void restoreMarks(ClientDataSet &list, Field &mark, Field &key, const QString &selection);

    // Set by each showing: its first activation puts the confirmed criteria back.
    bool m_restorePending = true;
};
