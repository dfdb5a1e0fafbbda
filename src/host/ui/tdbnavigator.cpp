/*
 * Four buttons that move a dataset to its first, previous, next or last row. SetDataSource
 * connects the source's data and state signals to updateButtons, which enables just the moves that
 * are possible from the current row. A click goes through move, which acts on the dataset and then
 * updates the buttons again. The source is held by a QPointer, so one that has been destroyed
 * counts as none.
 */
#include "host/ui/tdbnavigator.h"

#include "host/data/clientdataset.h"
#include "host/data/datasource.h"
#include "host/guard.h"
#include "host/ui/tflatbutton.h"

#include <QHBoxLayout>
#include <QStyle>

TDBNavigator::TDBNavigator(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The number passed as how is the case that move switches on, so the two must be changed
    // together.
    auto make = [&](const char *name, const QString &hint, QStyle::StandardPixmap icon, int how) {
        auto *b = new TFlatButton(QString::fromLatin1(name), hint, style()->standardIcon(icon), this);
        b->setIconSize(QSize(16, 16));
        layout->addWidget(b);
        ConnectGuarded(b, &TFlatButton::clicked, this, [this, how] { move(how); });
        return b;
    };
    btnPrimeiro = make("btnPrimeiro", tr("Primeiro registro"), QStyle::SP_MediaSkipBackward, 0);
    btnAnterior = make("btnAnterior", tr("Registro anterior"), QStyle::SP_MediaSeekBackward, 1);
    btnProximo = make("btnProximo", tr("Próximo registro"), QStyle::SP_MediaSeekForward, 2);
    btnUltimo = make("btnUltimo", tr("Último registro"), QStyle::SP_MediaSkipForward, 3);
    // No source is set yet, so this starts with all four buttons disabled.
    updateButtons();
}

TDBNavigator::~TDBNavigator()
{
    // The data source would otherwise still reach updateButtons while Qt finishes tearing
    // the navigator down.
    disconnect(m_data);
    disconnect(m_state);
}

void TDBNavigator::SetDataSource(DataSource *source)
{
    // Drops the former source first; otherwise its signals would go on updating these buttons.
    disconnect(m_data);
    disconnect(m_state);
    m_source = source;
    if (source) {
        m_data = connect(source, &DataSource::dataChange, this, &TDBNavigator::updateButtons);
        m_state = connect(source, &DataSource::stateChange, this, &TDBNavigator::updateButtons);
    }
    updateButtons();
}

void TDBNavigator::updateButtons()
{
    ClientDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    // Outside browse state, and on an empty dataset, row and last both stay -1 and every button is
    // disabled.
    const bool browsing = ds && ds->GetState() == ClientDataSet::State::Browse && !ds->IsEmpty();
    const int row = browsing ? ds->RecNo() : -1;
    const int last = browsing ? ds->RecordCount() - 1 : -1;
    btnPrimeiro->setEnabled(browsing && row > 0);
    btnAnterior->setEnabled(browsing && row > 0);
    // RecNo counts from 0: with 5 rows, row 4 is the last and disables next and last. A single row
    // disables all four.
    btnProximo->setEnabled(browsing && row < last);
    btnUltimo->setEnabled(browsing && row < last);
}

void TDBNavigator::move(int how)
{
    ClientDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    switch (how) {
    case 0: ds->First(); break;
    case 1: ds->Prior(); break;
    case 2: ds->Next(); break;
    default: ds->Last(); break;
    }
    updateButtons();
}
