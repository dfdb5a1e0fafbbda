#pragma once

#include "host/hostexport.h"
#include "host/ui/teditbase.h"

class DataSource;
class Field;
class FieldLink;

// Data-aware edit box over one field of a data source. Shows the current row's value (with the
// field's display format while it does not have the focus), takes at most the field's size for
// strings and only the characters of a number for numeric fields. What was typed, or set with
// SetText, is stored into the field when the box is left (before OnExit runs) and when the
// dataset posts; only while the dataset is in edit or insert state.
class GESTAO_HOST_EXPORT TDBEdit : public TEditBase
{
    Q_OBJECT

public:
    explicit TDBEdit(QWidget *parent = nullptr);
    ~TDBEdit() override;

    void SetDataSource(DataSource *source);
    DataSource *GetDataSource() const;
    void SetDataField(const QString &fieldName);
    QString DataField() const;
    Field *GetField() const;

    // Text typed or set since the last refresh and not stored yet.
    bool Modified() const { return m_modified; }
    // Stores the pending text now (what leaving the box and Post do). Throws EDatabaseError
    // when the text is not a value of the field's type.
    void UpdateRecord();
    // Shows the field's value again, dropping pending text.
    void Reset();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool AcceptsKey(QChar key) const override;
    void WriteBack() override;
    void TextEdited() override;

private:
    QString valueText(bool editing) const;

    FieldLink *m_link = nullptr;
    bool m_modified = false;
};
