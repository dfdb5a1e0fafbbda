#pragma once

#include "host/hostexport.h"
#include "core/fielddef.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class ClientDataSet;

// One persistent field of a client dataset. Reads and writes the current row of its dataset.
// Setters are allowed only in edit or insert state (EDatabaseError otherwise).
class GESTAO_HOST_EXPORT Field
{
public:
    Field(ClientDataSet *dataSet, int index, core::FieldDef def);

    const QString &FieldName() const { return m_def.name; }
    core::FieldType DataType() const { return m_def.type; }
    int Size() const { return m_def.size; }
    bool FixedChar() const { return m_def.fixed; }
    const core::FieldDef &Def() const { return m_def; }
    int Index() const { return m_index; }
    ClientDataSet *DataSet() const { return m_dataSet; }

    // Display properties (grids, lookup lists, messages).
    QString DisplayLabel() const { return m_label.isEmpty() ? m_def.name : m_label; }
    void SetDisplayLabel(const QString &label) { m_label = label; }
    QString DisplayFormat() const { return m_displayFormat; } // e.g. "#,##0.00"
    void SetDisplayFormat(const QString &format) { m_displayFormat = format; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    int DisplayWidth() const { return m_displayWidth > 0 ? m_displayWidth : (m_def.size > 0 ? m_def.size : 10); }
    void SetDisplayWidth(int width) { m_displayWidth = width; }
    Qt::Alignment Alignment() const;

    // Value of the current row (null QVariant when null or when the dataset is empty/closed).
    QVariant Value() const;
    bool IsNull() const { return !Value().isValid(); }
    QString AsString() const;     // "" for null; floats in plain "C" notation; dates dd/MM/yyyy
    double AsFloat() const;       // 0 for null
    qint64 AsInteger() const;     // 0 for null
    bool AsBoolean() const;       // false for null
    QDateTime AsDateTime() const; // null QDateTime for null
    // Text as shown to the person: display format applied with the default QLocale.
    QString DisplayText() const;
    // The same for any value of this field's type (grids format rows without moving the cursor).
    QString DisplayTextOf(const QVariant &value) const;
    // Plain text of a value as AsString gives it.
    QString TextOf(const QVariant &value) const;

    void SetValue(const QVariant &value); // converts to the field type; string size enforced
    void SetAsString(const QString &text); // "" sets null for non-string fields
    void SetAsFloat(double value) { SetValue(value); }
    void SetAsInteger(qint64 value) { SetValue(QVariant::fromValue(value)); }
    void SetAsDateTime(const QDateTime &value) { SetValue(value); }
    void SetAsBoolean(bool value) { SetValue(value); }
    void Clear() { SetValue(QVariant()); }

    // Converts a value to this field's type (string truncated to Size). Throws EDatabaseError
    // when it cannot be converted ("'abc' não é um valor válido para o campo X").
    QVariant Coerce(const QVariant &value) const;

private:
    ClientDataSet *m_dataSet;
    int m_index;
    core::FieldDef m_def;
    QString m_label;
    QString m_displayFormat;
    bool m_visible = true;
    int m_displayWidth = 0;
};
