#pragma once

#include "host/hostexport.h"

#include <QLabel>

class DataSource;
class FieldLink;

// Read-only text of one field of the current row, with the field's display format.
class GESTAO_HOST_EXPORT TDBText : public QLabel
{
    Q_OBJECT

public:
    explicit TDBText(QWidget *parent = nullptr);
    ~TDBText() override;

    // nullptr shows nothing (a screen detaches it while a posting is open).
    void SetDataSource(DataSource *source);
    DataSource *GetDataSource() const;
    void SetDataField(const QString &fieldName);
    QString DataField() const;

private:
    void refresh();

    FieldLink *m_link = nullptr;
};
