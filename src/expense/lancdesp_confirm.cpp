#include "expense/tfrmlancdesp.h"

// pending: field entry
void TfrmLancDesp::sbtConfirmarClick(QObject *) {}
