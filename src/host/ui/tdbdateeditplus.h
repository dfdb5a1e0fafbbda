#pragma once

#include "host/hostexport.h"
#include "host/ui/tdateeditplus.h"

class DataSource;
class Field;
class FieldLink;

// Data-aware date edit over a date-time field. Stores the date at 00:00 (SaveTime false, the
// default) or with the field's former time of day (SaveTime true). An empty box stores null;
// a text that is not a valid date stores null too and stays in the box as typed, so the
// screen's exit check can name it.
class GESTAO_HOST_EXPORT TDBDateEditPlus : public TDateEditPlus
{
    Q_OBJECT

public:
    explicit TDBDateEditPlus(QWidget *parent = nullptr);
    ~TDBDateEditPlus() override;

    void SetDataSource(DataSource *source);
    DataSource *GetDataSource() const;
    void SetDataField(const QString &fieldName);
    QString DataField() const;
    Field *GetField() const;

    bool Modified() const { return m_modified; }
    void UpdateRecord();
    void Reset();

protected:
    void WriteBack() override;
    void TextEdited() override;

private:
    FieldLink *m_link = nullptr;
    bool m_modified = false;
    bool m_keepText = false;
};
