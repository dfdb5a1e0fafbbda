#pragma once

#include "host/hostexport.h"

#include <QString>

#include <functional>

class ClientDataSet;
class DataSource;
class Field;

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

// Writes the marks of a marked list: "S" into `mark` on the rows `isMarked` says (by row
// number), empty on the others. Only the rows that change are edited; the current row is kept
// and the controls are spared the moves.
GESTAO_HOST_EXPORT void WriteMarks(ClientDataSet &ds, Field &mark, const std::function<bool(int row)> &isMarked);
