/*
 * Turns the signals of a data source and its dataset into the OnRefresh and OnFlush callbacks of
 * one control. SetDataSource connects to the source and hooks the dataset it has at that time;
 * when the source reports another dataset, attachDataSet moves the post connection over. The
 * queries ask the source afresh each time, so they give null or false without one.
 */
#include "host/ui/fieldlink.h"

#include "host/data/clientdataset.h"
#include "host/data/datasource.h"

FieldLink::FieldLink(QObject *owner)
    : QObject(owner)
{
}

void FieldLink::Unbind()
{
    OnRefresh = nullptr;
    OnFlush = nullptr;
    disconnect(m_data);
    disconnect(m_state);
    disconnect(m_changed);
    disconnect(m_post);
    m_source = nullptr;
    m_dataSet = nullptr;
}

void FieldLink::SetDataSource(DataSource *source)
{
    if (m_source == source)
        return;
    disconnect(m_data);
    disconnect(m_state);
    disconnect(m_changed);
    m_source = source;
    if (source) {
        m_data = connect(source, &DataSource::dataChange, this, [this](Field *field) {
            // A change that names no field refreshes too; one that names a field does so only if
            // it is this link's.
            if (!field || field == GetField())
                refresh();
        });
        m_state = connect(source, &DataSource::stateChange, this, &FieldLink::refresh);
        m_changed = connect(source, &DataSource::dataSetChanged, this, [this] {
            attachDataSet();
            refresh();
        });
    }
    attachDataSet();
    refresh();
}

void FieldLink::SetFieldName(const QString &name)
{
    m_fieldName = name;
    refresh();
}

void FieldLink::attachDataSet()
{
    ClientDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    // The connection is checked as well: a matching pointer without a live connection must still
    // be connected.
    if (ds == m_dataSet && m_post)
        return;
    disconnect(m_post);
    m_dataSet = ds;
    if (ds)
        m_post = connect(ds, &ClientDataSet::aboutToPost, this, [this] {
            if (OnFlush)
                OnFlush();
        });
}

ClientDataSet *FieldLink::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

Field *FieldLink::GetField() const
{
    ClientDataSet *ds = DataSet();
    if (!ds || m_fieldName.isEmpty())
        return nullptr;
    return ds->FindField(m_fieldName);
}

bool FieldLink::Editing() const
{
    ClientDataSet *ds = DataSet();
    return ds && (ds->GetState() == ClientDataSet::State::Edit || ds->GetState() == ClientDataSet::State::Insert);
}

bool FieldLink::HasRecord() const
{
    ClientDataSet *ds = DataSet();
    return ds && ds->Active() && ds->RecNo() >= 0 && GetField();
}

void FieldLink::refresh()
{
    ClientDataSet *ds = DataSet();
    // A refresh that arrives while controls are disabled is dropped, not kept for later.
    if (ds && ds->ControlsDisabled())
        return;
    if (OnRefresh)
        OnRefresh();
}
