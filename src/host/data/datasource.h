#pragma once

#include "host/hostexport.h"
#include "host/data/clientdataset.h"

#include <QObject>
#include <QPointer>

// Links data-aware controls to a dataset: reports its state changes and data changes. Controls
// bound to one data source are refreshed in the order they were bound (build them in tab order,
// so a code box is refreshed before its name box).
class GESTAO_HOST_EXPORT DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(QObject *parent = nullptr);
    DataSource(ClientDataSet *dataSet, QObject *parent);

    ClientDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(ClientDataSet *dataSet);
    ClientDataSet::State State() const;

signals:
    void stateChange();
    void dataChange(Field *field); // nullptr: whole record
    void dataSetChanged();

private:
    QPointer<ClientDataSet> m_dataSet;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_dataConnection;
};
