/*
 * Keeps a label showing one field of the current row: each refresh from the FieldLink formats the
 * value again, and nothing is written back.
 */
#include "host/ui/tdbtext.h"

#include "host/data/field.h"
#include "host/ui/fieldlink.h"
#include "host/ui/fieldtext.h"

TDBText::TDBText(QWidget *parent)
    : QLabel(parent)
    , m_link(new FieldLink(this))
{
    // Otherwise QLabel could take a value containing HTML tags for rich text.
    setTextFormat(Qt::PlainText);
    m_link->OnRefresh = [this] { refresh(); };
}

TDBText::~TDBText()
{
    m_link->Unbind();
}

void TDBText::SetDataSource(DataSource *source)
{
    m_link->SetDataSource(source);
    refresh();
}

DataSource *TDBText::GetDataSource() const
{
    return m_link->GetDataSource();
}

void TDBText::SetDataField(const QString &fieldName)
{
    m_link->SetFieldName(fieldName);
}

QString TDBText::DataField() const
{
    return m_link->FieldName();
}

void TDBText::refresh()
{
    Field *f = m_link->GetField();
    // No field or no record clears the label, so no former value lingers.
    setText(f && m_link->HasRecord() ? FieldValueText(*f, f->Value()) : QString());
}
