#pragma once

#include "host/hostexport.h"
#include "host/data/datasource.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ClientDataSet;
class Field;

// What ties a data-aware control to one field of a data source. The control is refreshed when
// the current row changes or the field changes (controls of one data source in the order they
// were bound: build them in tab order, so a code box is refreshed before its name box), and
// asked to store pending text when the dataset posts.
class GESTAO_HOST_EXPORT FieldLink : public QObject
{
    Q_OBJECT

public:
    explicit FieldLink(QObject *owner);

    // Lets go of the data source and drops both callbacks. The owning control calls it from its
    // destructor: Qt deletes the link only after the control's own members are gone, and a
    // refresh or flush in between would reach a control that is half destroyed.
    void Unbind();

    void SetDataSource(DataSource *source);
    DataSource *GetDataSource() const { return m_source; }
    void SetFieldName(const QString &name);
    const QString &FieldName() const { return m_fieldName; }

    ClientDataSet *DataSet() const;
    // The field, looked up by name each time (fields may be declared after binding); nullptr
    // without data source, dataset or such a field.
    Field *GetField() const;
    // The dataset is in edit or insert state: typed text may be stored.
    bool Editing() const;
    // The dataset is open and has a current row to show.
    bool HasRecord() const;

    std::function<void()> OnRefresh; // show the field's current value
    std::function<void()> OnFlush;   // the dataset posts: store pending text (may throw)

private:
    void attachDataSet();
    void refresh();

    QPointer<DataSource> m_source;
    QPointer<ClientDataSet> m_dataSet;
    QString m_fieldName;
    QMetaObject::Connection m_data;
    QMetaObject::Connection m_state;
    QMetaObject::Connection m_changed;
    QMetaObject::Connection m_post;
};
