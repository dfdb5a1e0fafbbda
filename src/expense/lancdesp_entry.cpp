#include "expense/tfrmlancdesp.h"

// pending: field entry
void TfrmLancDesp::depDataMovExit(QObject *) {}
// pending: field entry
void TfrmLancDesp::medTpLancExit(QObject *) {}
// pending: field entry
void TfrmLancDesp::btpTipoLancBeforePesq(QObject *, bool &) {}
// pending: field entry
void TfrmLancDesp::btpTipoLancAfterPesq(QObject *) {}
// pending: field entry
void TfrmLancDesp::medFilialChange(QObject *) {}
// pending: field entry
void TfrmLancDesp::medFilialExit(QObject *) {}
// pending: field entry
void TfrmLancDesp::btnFilialBeforePesq(QObject *, bool &) {}
// pending: field entry
void TfrmLancDesp::btnFilialAfterPesq(QObject *) {}
// pending: field entry
void TfrmLancDesp::medCentCustChange(QObject *) {}
// pending: field entry
void TfrmLancDesp::medCentCustExit(QObject *) {}
// pending: field entry
void TfrmLancDesp::btpPesqCentCustBeforePesq(QObject *, bool &) {}
// pending: field entry
void TfrmLancDesp::btpPesqCentCustAfterPesq(QObject *) {}
// pending: field entry
void TfrmLancDesp::nedLancamentoKeyPress(QObject *, QChar &) {}
// pending: field entry
void TfrmLancDesp::nedLancamentoExit(QObject *) {}
// pending: field entry
void TfrmLancDesp::Data() {}
// pending: field entry
void TfrmLancDesp::Vd_Filial(bool) {}
// pending: field entry
void TfrmLancDesp::Vd_CentCust(bool) {}
