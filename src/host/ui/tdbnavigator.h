#pragma once

#include "host/hostexport.h"
#include "host/data/datasource.h"

#include <QPointer>
#include <QWidget>

class TFlatButton;

// Record navigator: first, previous, next and last row of a data source's dataset. Without a
// data source (or on an empty or editing dataset) its buttons are disabled.
class GESTAO_HOST_EXPORT TDBNavigator : public QWidget
{
    Q_OBJECT

public:
    explicit TDBNavigator(QWidget *parent = nullptr);
    ~TDBNavigator() override;

    void SetDataSource(DataSource *source);
    DataSource *GetDataSource() const { return m_source; }

    TFlatButton *btnPrimeiro = nullptr;
    TFlatButton *btnAnterior = nullptr;
    TFlatButton *btnProximo = nullptr;
    TFlatButton *btnUltimo = nullptr;

private:
    void updateButtons();
    void move(int how);

    QPointer<DataSource> m_source;
    QMetaObject::Connection m_data;
    QMetaObject::Connection m_state;
};
