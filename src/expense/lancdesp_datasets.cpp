// The screen's client datasets and their persistent fields.
#include "expense/tfrmlancdesp.h"

#include "host/data/clientdataset.h"
#include "host/data/datasource.h"

using core::FieldType;

namespace {

// The thirteen posting fields, shared by the browse list and the staging dataset (which only
// differ in two labels nobody sees).
struct PostingFields
{
    // Each entry is the address of one of the screen's own Field pointers, so a single helper can
    // fill the members of two datasets. The struct is filled by position and every entry has the
    // same type, so its order is a contract with both callers.
    Field **cdTipoDesp, **dsLancDesp, **cdEmpresa, **nmEmpresa, **dtLancDesp, **nrLancCont, **cdFilial,
        **nmFilial, **cdCentCust, **nmCentCust, **vrLancDesp, **nmDespesa, **nrSeqLancDesp;
};

// Adds each field to the dataset and writes its address through the matching entry of the struct.
// No entry may be null, since each one is dereferenced without a test. The stored pointers refer
// to fields held by the dataset, so they are of use only while it exists. The sizes are shared
// too: widening DSLANCDESP here widens it in the list and in the staging dataset alike.
void addPostingFields(ClientDataSet &ds, const PostingFields &f, const QString &descLabel, const QString &dateLabel)
{
    *f.cdTipoDesp = &ds.AddField(QStringLiteral("CDTIPODESP"), FieldType::Float, 0, QStringLiteral("Código Despesa"));
    *f.dsLancDesp = &ds.AddField(QStringLiteral("DSLANCDESP"), FieldType::String, 200, descLabel);
    (*f.dsLancDesp)->SetDisplayWidth(200);
    *f.cdEmpresa = &ds.AddField(QStringLiteral("CDEMPRESA"), FieldType::String, 2, QString(), false);
    *f.nmEmpresa = &ds.AddField(QStringLiteral("NMEMPRESA"), FieldType::String, 40, QString(), false);
    *f.dtLancDesp = &ds.AddField(QStringLiteral("DTLANCDESP"), FieldType::DateTime, 0, dateLabel);
    *f.nrLancCont = &ds.AddField(QStringLiteral("NRLANCCONT"), FieldType::String, 12, QString(), false);
    *f.cdFilial = &ds.AddField(QStringLiteral("CDFILIAL"), FieldType::String, 4, QStringLiteral("Filial"));
    *f.nmFilial = &ds.AddField(QStringLiteral("NMFILIAL"), FieldType::String, 30, QString(), false);
    *f.cdCentCust = &ds.AddField(QStringLiteral("CDCENTCUST"), FieldType::String, 4, QString(), false);
    *f.nmCentCust = &ds.AddField(QStringLiteral("NMCENTCUST"), FieldType::String, 40, QString(), false);
    *f.vrLancDesp = &ds.AddField(QStringLiteral("VRLANCDESP"), FieldType::Float, 0, QStringLiteral("Valor"));
    *f.nmDespesa = &ds.AddField(QStringLiteral("NMDESPESA"), FieldType::String, 4000, QString(), false);
    *f.nrSeqLancDesp = &ds.AddField(QStringLiteral("NRSEQLANCDESP"), FieldType::Float, 0, QString(), false);
}

// The name is read as Latin-1, so the literals passed in should stay plain ASCII.
ClientDataSet *newDataSet(QObject *owner, const char *name)
{
    auto *ds = new ClientDataSet(owner);
    ds->setObjectName(QString::fromLatin1(name));
    return ds;
}

// The dataset is bound at construction, so it must have been created before this is called.
DataSource *newDataSource(QObject *owner, const char *name, ClientDataSet *ds)
{
    auto *source = new DataSource(ds, owner);
    source->setObjectName(QString::fromLatin1(name));
    return source;
}

} // namespace

// Creates the datasets empty and sets the field pointers that the exit routines, lookups and
// confirmation use without testing them, so it must run before any of those. Rows arrive later
// through SetData. It is meant to run once per screen: a second run would point the members at
// new, empty datasets while whatever was bound to the earlier ones stayed there.
void TfrmLancDesp::createDataSets()
{
    cdsLancamentos = newDataSet(this, "cdsLancamentos");
    // The addresses must follow the member order of PostingFields. The compiler accepts two
    // swapped entries: with CDFILIAL and CDCENTCUST exchanged, the branch check would write its
    // code into the cost centre.
    addPostingFields(*cdsLancamentos,
                     {&cdsLancamentosCDTIPODESP, &cdsLancamentosDSLANCDESP, &cdsLancamentosCDEMPRESA,
                      &cdsLancamentosNMEMPRESA, &cdsLancamentosDTLANCDESP, &cdsLancamentosNRLANCCONT,
                      &cdsLancamentosCDFILIAL, &cdsLancamentosNMFILIAL, &cdsLancamentosCDCENTCUST,
                      &cdsLancamentosNMCENTCUST, &cdsLancamentosVRLANCDESP, &cdsLancamentosNMDESPESA,
                      &cdsLancamentosNRSEQLANCDESP},
                     QStringLiteral("Descrição"), QStringLiteral("Data"));
    // Formatting affects only what is shown, so 1234.5 appears with a thousands separator and two
    // decimals, and zero as 0.00. The confirmation works on AsFloat, not on this text.
    cdsLancamentosVRLANCDESP->SetDisplayFormat(QStringLiteral("#,##0.00"));

    cdslancAux = newDataSet(this, "cdslancAux");
    // These are separate field objects with the same names, so a value set through a cdslancAux
    // pointer does not reach the list.
    addPostingFields(*cdslancAux,
                     {&cdslancAuxCDTIPODESP, &cdslancAuxDSLANCDESP, &cdslancAuxCDEMPRESA, &cdslancAuxNMEMPRESA,
                      &cdslancAuxDTLANCDESP, &cdslancAuxNRLANCCONT, &cdslancAuxCDFILIAL, &cdslancAuxNMFILIAL,
                      &cdslancAuxCDCENTCUST, &cdslancAuxNMCENTCUST, &cdslancAuxVRLANCDESP, &cdslancAuxNMDESPESA,
                      &cdslancAuxNRSEQLANCDESP},
                     QStringLiteral("DDescrição"), QStringLiteral("DData"));

    // The inner handlers capture only the screen, so they stay valid after this local helper is
    // gone, but the datasets must not fire them once the screen is destroyed. Each handler is
    // passed the dataset the deletion happens in, which lets one pair of methods serve both.
    const auto deleteEvents = [this](ClientDataSet &ds) {
        ds.BeforeDelete = [this](ClientDataSet &d) { cdsLancamentosBeforeDelete(d); };
        ds.AfterDelete = [this](ClientDataSet &d) { cdsLancamentosAfterDelete(d); };
    };
    deleteEvents(*cdsLancamentos);
    deleteEvents(*cdslancAux);

    // Leaving the type box loads the one type typed, and the lookup button loads them all. Both
    // replace the contents of this same dataset, so its current row belongs to whichever ran last.
    cdsTipoDesp = newDataSet(this, "cdsTipoDesp");
    // The last argument here is a bool and not a caption, so the marker column is hidden by a call
    // of its own, as in the two other lookup datasets.
    cdsTipoDespIDMARCADO = &cdsTipoDesp->AddField(QStringLiteral("IDMARCADO"), FieldType::String, 1, true);
    cdsTipoDespIDMARCADO->SetVisible(false);
    cdsTipoDespCDTIPODESP = &cdsTipoDesp->AddField(QStringLiteral("CDTIPODESP"), FieldType::Float, 0, QStringLiteral("Código"));
    // A name of up to 300 characters fits the posting's NMDESPESA, which takes 4000, when it is
    // copied there.
    cdsTipoDespNMDESPESA = &cdsTipoDesp->AddField(QStringLiteral("NMDESPESA"), FieldType::String, 300, QStringLiteral("Nome"));
    cdsTipoDespNMDESPESA->SetDisplayWidth(300);
    cdsTipoDespCDHISTPADR = &cdsTipoDesp->AddField(QStringLiteral("CDHISTPADR"), FieldType::String, 4, QString(), false);
    cdsTipoDespCDCONTCTBL = &cdsTipoDesp->AddField(QStringLiteral("CDCONTCTBL"), FieldType::String, 20, QString(), false);
    cdsTipoDespNMCONTCTBL = &cdsTipoDesp->AddField(QStringLiteral("NMCONTCTBL"), FieldType::String, 60, QString(), false);
    cdsTipoDespDSHISTPADR = &cdsTipoDesp->AddField(QStringLiteral("DSHISTPADR"), FieldType::String, 60, QString(), false);
    cdsTipoDespIDCTBLDESP = &cdsTipoDesp->AddField(QStringLiteral("IDCTBLDESP"), FieldType::String, 1, QString(), false);
    dtsTipoDesp = newDataSource(this, "dtsTipoDesp", cdsTipoDesp);

    // An empty result after a lookup means the branch is not registered. The field sizes equal
    // those of the posting, so the branch check can copy the values across unchanged.
    cdsFilial = newDataSet(this, "cdsFilial");
    cdsFilialIDMARCADO = &cdsFilial->AddField(QStringLiteral("IDMARCADO"), FieldType::String, 1, true);
    cdsFilialIDMARCADO->SetVisible(false);
    cdsFilialCDFILIAL = &cdsFilial->AddField(QStringLiteral("CDFILIAL"), FieldType::String, 4, QStringLiteral("Código"));
    cdsFilialNMFILIAL = &cdsFilial->AddField(QStringLiteral("NMFILIAL"), FieldType::String, 30, QStringLiteral("Nome"));
    // The company columns have no caption but are needed: the branch check takes the posting's
    // company from them.
    cdsFilialCDEMPRESA = &cdsFilial->AddField(QStringLiteral("CDEMPRESA"), FieldType::String, 2, QString(), false);
    cdsFilialNMEMPRESA = &cdsFilial->AddField(QStringLiteral("NMEMPRESA"), FieldType::String, 40, QString(), false);
    dtsFilial = newDataSource(this, "dtsFilial", cdsFilial);

    // Serves the lookup button only. A typed code is checked through qryCentCustFil, so a change
    // to the cost-centre columns has to be considered in both places.
    cdsCentCustFilial = newDataSet(this, "cdsCentCustFilial");
    cdsCentCustFilialIDMARCADO = &cdsCentCustFilial->AddField(QStringLiteral("IDMARCADO"), FieldType::String, 1, true);
    cdsCentCustFilialIDMARCADO->SetVisible(false);
    cdsCentCustFilialCDCENTCUST = &cdsCentCustFilial->AddField(QStringLiteral("CDCENTCUST"), FieldType::String, 4, QStringLiteral("Código"));
    cdsCentCustFilialNMCENTCUST = &cdsCentCustFilial->AddField(QStringLiteral("NMCENTCUST"), FieldType::String, 40, QStringLiteral("Nome"));
    dtsCentCustFil = newDataSource(this, "dtsCentCustFil", cdsCentCustFilial);

    cdsErrosTemp = newDataSet(this, "cdsErrosTemp");
    cdsErrosTempCDERROTEMP = &cdsErrosTemp->AddField(QStringLiteral("CDERROTEMP"), FieldType::String, 3);
    // The number is held as text, so it compares character by character: "10" sorts before "9",
    // and "00010" differs from "10".
    cdsErrosTempNRSEQCTBTEMP = &cdsErrosTemp->AddField(QStringLiteral("NRSEQCTBTEMP"), FieldType::String, 5);

    cdsLancContTemp = newDataSet(this, "cdsLancContTemp");
    // The reference only shortens the lines below; the fields belong to the dataset on the heap
    // and outlive it.
    ClientDataSet &lc = *cdsLancContTemp;
    cdsLancContTempCDEMPRESA = &lc.AddField(QStringLiteral("CDEMPRESA"), FieldType::String, 2, QStringLiteral("Empresa"));
    cdsLancContTempCDCONTREDU = &lc.AddField(QStringLiteral("CDCONTREDU"), FieldType::String, 20, QStringLiteral("C. Reduzido"));
    cdsLancContTempNMCONTCTBL = &lc.AddField(QStringLiteral("NMCONTCTBL"), FieldType::String, 40, QStringLiteral("Nome"));
    cdsLancContTempNRLANCCTBTEMP = &lc.AddField(QStringLiteral("NRLANCCTBTEMP"), FieldType::String, 20);
    cdsLancContTempNRSEQCTBTEMP = &lc.AddField(QStringLiteral("NRSEQCTBTEMP"), FieldType::String, 6);
    cdsLancContTempCDCONTCTBL = &lc.AddField(QStringLiteral("CDCONTCTBL"), FieldType::String, 20, QStringLiteral("Conta Contábil"));
    cdsLancContTempCDHISTPADR = &lc.AddField(QStringLiteral("CDHISTPADR"), FieldType::String, 4, QStringLiteral("Histórico"));
    cdsLancContTempDSHISTCTB = &lc.AddField(QStringLiteral("DSHISTCTB"), FieldType::String, 200, QStringLiteral("Descrição do Histórico"));
    cdsLancContTempDTLANCCTBTEMP = &lc.AddField(QStringLiteral("DTLANCCTBTEMP"), FieldType::DateTime, 0, QStringLiteral("Data"));
    cdsLancContTempVRLANCCTBTEMP = &lc.AddField(QStringLiteral("VRLANCCTBTEMP"), FieldType::Float, 0, QStringLiteral("Valor"));
    cdsLancContTempIDLANCCTBCOME = &lc.AddField(QStringLiteral("IDLANCCTBCOME"), FieldType::String, 1, QStringLiteral("ID"));
    cdsLancContTempCDLANCCTBCOME = &lc.AddField(QStringLiteral("CDLANCCTBCOME"), FieldType::String, 21, QStringLiteral("C. Comercial"));
    cdsLancContTempNMEMPRESA = &lc.AddField(QStringLiteral("NMEMPRESA"), FieldType::String, 40, QStringLiteral("Empresa"));
    cdsLancContTempCDDOCUCONT = &lc.AddField(QStringLiteral("CDDOCUCONT"), FieldType::String, 40);

    // Shares the column names NRLANCCTBTEMP and NRSEQCTBTEMP with cdsLancContTemp, but nothing in
    // this method links the two datasets.
    cdsRateio = newDataSet(this, "cdsRateio");
    ClientDataSet &ra = *cdsRateio;
    cdsRateioCDFILIAL = &ra.AddField(QStringLiteral("CDFILIAL"), FieldType::String, 4, QStringLiteral("Filial"));
    cdsRateioNMFILIAL = &ra.AddField(QStringLiteral("NMFILIAL"), FieldType::String, 30, QStringLiteral("Nome da Filial"));
    cdsRateioCDCENTCUST = &ra.AddField(QStringLiteral("CDCENTCUST"), FieldType::String, 4, QStringLiteral("C. Custo"));
    cdsRateioNMCENTCUST = &ra.AddField(QStringLiteral("NMCENTCUST"), FieldType::String, 40, QStringLiteral("Nome do Centro de Custo"));
    // A floating-point amount: 0.10 plus 0.20 does not give exactly 0.30, so sums of these are
    // best compared in whole cents, as the confirmation does with the balance.
    cdsRateioVRLANCCUST = &ra.AddField(QStringLiteral("VRLANCCUST"), FieldType::Float, 0, QStringLiteral("Valor"));
    cdsRateioNRSEQCTBTEMP = &ra.AddField(QStringLiteral("NRSEQCTBTEMP"), FieldType::String, 6);
    cdsRateioNRLANCCTBTEMP = &ra.AddField(QStringLiteral("NRLANCCTBTEMP"), FieldType::String, 12);
    cdsRateioDTCOMPCTBTEMP = &ra.AddField(QStringLiteral("DTCOMPCTBTEMP"), FieldType::DateTime, 0, QStringLiteral("Data"));
    cdsRateioCDEMPRESA = &ra.AddField(QStringLiteral("CDEMPRESA"), FieldType::String, 2);
    cdsRateioNRSEQRATTEMP = &ra.AddField(QStringLiteral("NRSEQRATTEMP"), FieldType::String, 5);

    // Part of the screen's data module but never opened, filled or read.
    cdsResult = newDataSet(this, "cdsResult");
    // Never loaded: its (empty) packet is what the processing-date lock is given.
    cdsParamGeral = newDataSet(this, "cdsParamGeral");
}
