#pragma once

#include "host/hostexport.h"

#include <QString>

class DataSource;

// The marked list over the mark column IDMARCADO ("S" marked, empty not) of the data source's
// dataset. `titles` is the caption and the empty-list text joined by "|" (the generic
// "Nenhum registro encontrado." when the second is empty). On confirmation the marks are
// written into the dataset and `selection` receives the key values of the marked rows, in row
// order, as a selection string ("0001,0003"; whole-number codes without decimals, "1,3");
// empty when none is marked, "T" when `allAsT` is set and every row is marked. Cancelling
// leaves marks and selection unchanged. An empty or closed list shows the empty-list text and
// empties the selection. Returns true when the person confirmed.
GESTAO_HOST_EXPORT bool PesquisaLista(DataSource *source, const QString &keyField, const QString &titles,
                                      bool allAsT, QString &selection);
