/*
 * Ties a date box to one dataset field through a FieldLink. A refresh from the link runs Reset,
 * which shows the field's date; typed text goes back through UpdateRecord, reached from the link's
 * OnFlush and from WriteBack. m_modified marks an edit not stored yet, and without it nothing is
 * written. m_keepText is raised around SetValue so that a refresh arriving during the store cannot
 * wipe a text that is no date.
 */
#include "host/ui/tdbdateeditplus.h"

#include "host/data/clientdataset.h"
#include "host/data/field.h"
#include "host/ui/fieldlink.h"

TDBDateEditPlus::TDBDateEditPlus(QWidget *parent)
    : TDateEditPlus(parent)
    , m_link(new FieldLink(this))
{
    m_link->OnRefresh = [this] {
        if (!m_keepText)
            Reset();
    };
    m_link->OnFlush = [this] { UpdateRecord(); };
}

TDBDateEditPlus::~TDBDateEditPlus()
{
    m_link->Unbind();
}

void TDBDateEditPlus::SetDataSource(DataSource *source)
{
    m_link->SetDataSource(source);
}

DataSource *TDBDateEditPlus::GetDataSource() const
{
    return m_link->GetDataSource();
}

void TDBDateEditPlus::SetDataField(const QString &fieldName)
{
    m_link->SetFieldName(fieldName);
}

QString TDBDateEditPlus::DataField() const
{
    return m_link->FieldName();
}

Field *TDBDateEditPlus::GetField() const
{
    return m_link->GetField();
}

void TDBDateEditPlus::Reset()
{
    m_modified = false;
    Field *f = m_link->GetField();
    QString shown;
    if (f && m_link->HasRecord()) {
        const QDateTime value = f->AsDateTime();
        if (value.isValid())
            shown = value.date().toString(QStringLiteral("dd/MM/yyyy"));
    }
    SetTextQuietly(shown);
}

void TDBDateEditPlus::TextEdited()
{
    m_modified = true;
}

void TDBDateEditPlus::UpdateRecord()
{
    if (!m_modified || !m_link->Editing())
        return;
    Field *f = m_link->GetField();
    if (!f)
        return;
    QVariant value;
    const QDate date = GetDate();
    if (date.isValid()) {
        // With SaveTime on, 05/03/2024 typed over a field at 14:30 stores 14:30 of that day; over
        // a null field it stores 00:00.
        QTime time(0, 0);
        if (SaveTime() && f->AsDateTime().isValid())
            time = f->AsDateTime().time();
        value = QDateTime(date, time);
    }
    m_modified = false;
    // An invalid text stores null but stays in the box for the screen's message.
    m_keepText = !date.isValid() && !IsEmpty();
    try {
        f->SetValue(value);
    } catch (...) {
        // The edit becomes pending again, so a later flush can retry it.
        m_keepText = false;
        m_modified = true;
        throw;
    }
    m_keepText = false;
}

void TDBDateEditPlus::WriteBack()
{
    UpdateRecord();
}
