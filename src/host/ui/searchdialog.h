#pragma once

#include "host/hostexport.h"

#include <QDialog>

class ClientDataSet;
class QComboBox;
class QLineEdit;

// The search of Procura: choose one of the visible columns, type a value.
class GESTAO_HOST_EXPORT SearchDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SearchDialog(ClientDataSet &dataSet, QWidget *parent = nullptr);

    QString FieldName() const;
    QString Value() const;
    QComboBox *FieldBox() const { return m_fields; }
    QLineEdit *ValueEdit() const { return m_value; }

private:
    QComboBox *m_fields = nullptr;
    QLineEdit *m_value = nullptr;
};
