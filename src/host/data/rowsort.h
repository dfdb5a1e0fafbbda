#pragma once

#include "host/hostexport.h"

#include <Qt>

#include <vector>

class ClientDataSet;

// The rows of a dataset in the order of one field's values, as a permutation (the dataset keeps
// its own order): numbers and dates by value, texts as the person reads them (accents and case
// by the default locale), empty values first. Equal values keep their order in the dataset, in
// both directions, so sorting twice by the same column only reverses it.
GESTAO_HOST_EXPORT std::vector<int> sortedRows(const ClientDataSet &dataSet, int fieldIndex, Qt::SortOrder order);
