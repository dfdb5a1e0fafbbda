/*
 * Runs a lookup from a click or from a key pressed in the associated control. Both paths end in
 * Execute, which passes through the handlers, checks the dataset, asks for a row and moves the
 * dataset to it.
 */
#include "host/ui/tbtnpesquisa.h"

#include "host/data/clientdataset.h"
#include "host/data/datasource.h"
#include "host/guard.h"
#include "host/ui/uiservices.h"

#include <QKeyEvent>
#include <QStyle>

TBtnPesquisa::TBtnPesquisa(QWidget *parent)
    : TFlatButton(parent)
{
    setToolTip(tr("Pesquisar"));
    setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    setIconSize(QSize(16, 16));
    ConnectGuarded(this, &QToolButton::clicked, this, [this] { Execute(); });
}

void TBtnPesquisa::SetAssociate(QWidget *control)
{
    // The old control must lose the filter first, or its keys would go on reaching this button.
    if (m_associate)
        m_associate->removeEventFilter(this);
    m_associate = control;
    if (m_associate)
        m_associate->installEventFilter(this);
}

void TBtnPesquisa::Execute()
{
    if (OnClick) {
        OnClick();
        return;
    }
    bool proceed = true;
    if (OnBeforePesq)
        OnBeforePesq(proceed);
    if (!proceed)
        return;
    // Read after OnBeforePesq, so a dataset that the handler has just opened or filled is the one
    // checked.
    ClientDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    if (!ds || !ds->Active() || ds->IsEmpty()) {
        UiServices::instance().showMessage(UiServices::MessageKind::Error,
                                           m_emptyError.isEmpty() ? tr("Nenhum registro encontrado.") : m_emptyError);
        return;
    }
    const std::optional<int> row = UiServices::instance().chooseRow(m_title, *ds);
    if (!row)
        return;
    ds->SetRecNo(*row);
    if (OnAfterPesq)
        OnAfterPesq();
}

bool TBtnPesquisa::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_associate && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool lookupKey = key->key() == Qt::Key_F4
                               || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier));
        // With the button disabled or hidden, the key goes on to the control as usual.
        if (lookupKey && isEnabled() && isVisibleTo(window())) {
            click();
            return true;
        }
    }
    return TFlatButton::eventFilter(watched, event);
}
