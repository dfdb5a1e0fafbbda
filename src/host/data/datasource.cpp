/*
 * Relays the state and data signals of one ClientDataSet as its own, so listeners stay connected
 * here while SetDataSet swaps the dataset behind them.
 */
#include "host/data/datasource.h"

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::DataSource(ClientDataSet *dataSet, QObject *parent) : QObject(parent)
{
    SetDataSet(dataSet);
}

void DataSource::SetDataSet(ClientDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    // Without this the previous dataset's signals would still be relayed after the swap.
    disconnect(m_stateConnection);
    disconnect(m_dataConnection);
    m_dataSet = dataSet;
    if (dataSet) {
        m_stateConnection = connect(dataSet, &ClientDataSet::stateChanged, this, &DataSource::stateChange);
        m_dataConnection = connect(dataSet, &ClientDataSet::dataChanged, this, &DataSource::dataChange);
    }
    emit dataSetChanged();
    emit stateChange();
    emit dataChange(nullptr);
}

ClientDataSet::State DataSource::State() const
{
    return m_dataSet ? m_dataSet->GetState() : ClientDataSet::State::Inactive;
}
