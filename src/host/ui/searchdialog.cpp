/*
 * Asks for a column and a value and holds the answers; it does no searching itself. The caller
 * runs the dialog and, once it is accepted, reads FieldName and Value.
 */
#include "host/ui/searchdialog.h"

#include "host/data/clientdataset.h"
#include "host/ui/fieldtext.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SearchDialog::SearchDialog(ClientDataSet &dataSet, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgProcura"));
    setWindowTitle(tr("Procurar"));
    m_fields = new QComboBox(this);
    m_fields->setObjectName(QStringLiteral("cbbCampo"));
    // The list shows the display label but carries the field name as item data, so the label can
    // change without affecting what FieldName returns.
    for (Field *f : VisibleFields(dataSet))
        m_fields->addItem(f->DisplayLabel(), f->FieldName());
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("edtValor"));
    m_value->setMinimumWidth(260);

    auto *form = new QFormLayout;
    form->addRow(tr("&Campo:"), m_fields);
    form->addRow(tr("&Valor:"), m_value);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(tr("Cancelar"), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The column starts on the first entry, so typing can begin at once in the value box.
    m_value->setFocus();
}

// Gives an empty string when the list has no current entry.
QString SearchDialog::FieldName() const
{
    return m_fields->currentData().toString();
}

QString SearchDialog::Value() const
{
    return m_value->text();
}
