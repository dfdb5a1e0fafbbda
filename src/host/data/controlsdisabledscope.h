#pragma once

#include "host/data/clientdataset.h"

// Keeps a dataset's controls from following its moves for a scope (DisableControls) and lets
// them follow again on leaving it, also by an exception (EnableControls).
class ControlsDisabledScope
{
public:
    explicit ControlsDisabledScope(ClientDataSet &dataSet) : m_dataSet(dataSet) { m_dataSet.DisableControls(); }
    ~ControlsDisabledScope() { m_dataSet.EnableControls(); }
    ControlsDisabledScope(const ControlsDisabledScope &) = delete;
    ControlsDisabledScope &operator=(const ControlsDisabledScope &) = delete;

private:
    ClientDataSet &m_dataSet;
};
