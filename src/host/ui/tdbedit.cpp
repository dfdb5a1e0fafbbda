/*
 * Ties a text box to one dataset field through a FieldLink. Reset brings the field's value in and
 * drops pending text; UpdateRecord parses the text and stores it, called by the link's OnFlush and
 * by WriteBack when the box loses the focus. m_modified separates the two directions: TextEdited
 * sets it, and while it is set the focus events leave the text alone.
 */
#include "host/ui/tdbedit.h"

#include "host/data/clientdataset.h"
#include "host/data/field.h"
#include "host/ui/fieldlink.h"
#include "host/ui/fieldtext.h"

#include <QFocusEvent>

TDBEdit::TDBEdit(QWidget *parent)
    : TEditBase(parent)
    , m_link(new FieldLink(this))
{
    m_link->OnRefresh = [this] { Reset(); };
    m_link->OnFlush = [this] { UpdateRecord(); };
}

TDBEdit::~TDBEdit()
{
    m_link->Unbind();
}

void TDBEdit::SetDataSource(DataSource *source)
{
    m_link->SetDataSource(source);
}

DataSource *TDBEdit::GetDataSource() const
{
    return m_link->GetDataSource();
}

void TDBEdit::SetDataField(const QString &fieldName)
{
    m_link->SetFieldName(fieldName);
}

QString TDBEdit::DataField() const
{
    return m_link->FieldName();
}

Field *TDBEdit::GetField() const
{
    return m_link->GetField();
}

QString TDBEdit::valueText(bool editing) const
{
    Field *f = m_link->GetField();
    if (!f || !m_link->HasRecord())
        return {};
    if (!editing && !f->DisplayFormat().isEmpty())
        return FieldValueText(*f, f->Value());
    return FieldEditText(*f);
}

void TDBEdit::Reset()
{
    Field *f = m_link->GetField();
    const bool text = !f || f->DataType() == core::FieldType::String;
    // A string field of size 40 limits the box to 40 characters; other fields, and size 0, get
    // 32767.
    setMaxLength(f && text && f->Size() > 0 ? f->Size() : 32767);
    setAlignment(f ? f->Alignment() : Qt::AlignLeft | Qt::AlignVCenter);
    // Cleared after setMaxLength, which can cut the old text and so count as an edit.
    m_modified = false;
    SetTextQuietly(valueText(hasFocus()));
}

void TDBEdit::TextEdited()
{
    m_modified = true;
}

void TDBEdit::UpdateRecord()
{
    if (!m_modified || !m_link->Editing())
        return;
    Field *f = m_link->GetField();
    if (!f)
        return;
    // Parsed before m_modified is cleared, so a text that fails to parse stays pending.
    const QVariant value = ParseFieldText(*f, text());
    m_modified = false;
    try {
        f->SetValue(value);
    } catch (...) {
        m_modified = true;
        throw;
    }
}

void TDBEdit::WriteBack()
{
    UpdateRecord();
}

bool TDBEdit::AcceptsKey(QChar key) const
{
    Field *f = m_link->GetField();
    return !f || FieldAcceptsChar(*f, key);
}

void TDBEdit::focusInEvent(QFocusEvent *event)
{
    TEditBase::focusInEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!m_modified) {
        const QString editing = valueText(true);
        if (editing != text()) {
            const bool all = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
            SetTextSilently(editing);
            // Setting the text drops the selection QLineEdit made on Tab, so it is made again.
            if (all)
                selectAll();
        }
    }
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    TEditBase::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // The base handler has already tried to store the edit; if that failed, the pending flag or
    // the returned focus keeps the typed text on screen.
    if (!m_modified && !hasFocus()) {
        const QString shown = valueText(false);
        if (shown != text())
            SetTextSilently(shown);
    }
}
