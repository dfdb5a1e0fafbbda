#pragma once

#include "host/hostexport.h"

#include <QString>

class ClientDataSet;
class Field;

// The search of a dataset: the person picks a visible column and types a value; the current
// row moves to the first row that matches (text: the beginning, without regard to case;
// numbers and dates: the same value, or failing that the beginning of the shown text). No
// match shows "Nenhum registro encontrado." and leaves the row where it was. Returns true when
// the row moved to a match.
GESTAO_HOST_EXPORT bool Procura(ClientDataSet &dataSet);
GESTAO_HOST_EXPORT bool Procura(ClientDataSet *dataSet);
// The first row whose value of the field matches the text as above; -1 when none.
GESTAO_HOST_EXPORT int FirstMatch(const ClientDataSet &dataSet, const Field &field, const QString &text);
