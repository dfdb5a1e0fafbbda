/*
 * Drops a month grid below a widget and reports the day picked through dateChosen. m_month is the
 * first day of the month on show and fixes which date each cell stands for; m_selected is the
 * highlighted day and may lie outside that month. SetDate and the keys move both, while the arrow
 * buttons turn the month and leave the selection alone. A click or Enter hides the window and
 * emits the date; Escape hides it without emitting.
 */
#include "host/ui/tcalendarpopup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Six weeks are enough for any month: at most 6 leading days plus 31 make 37 of the 42 cells.
constexpr int kRows = 6;
constexpr int kColumns = 7;
}

TCalendarPopup::TCalendarPopup(QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("calendarPopup"));
    setFrameShape(QFrame::StyledPanel);
    // Its own look, not the colours of the box it drops from (entry background, blue text).
    setPalette(QApplication::palette());

    m_previous = new QToolButton(this);
    m_previous->setObjectName(QStringLiteral("btnMesAnterior"));
    m_previous->setArrowType(Qt::LeftArrow);
    m_previous->setAutoRaise(true);
    m_previous->setToolTip(tr("Mês anterior"));
    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("btnMesSeguinte"));
    m_next->setArrowType(Qt::RightArrow);
    m_next->setAutoRaise(true);
    m_next->setToolTip(tr("Mês seguinte"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblMes"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);

    auto *header = new QHBoxLayout;
    header->addWidget(m_previous);
    header->addWidget(m_title, 1);
    header->addWidget(m_next);

    m_days = new QTableWidget(kRows, kColumns, this);
    m_days->setObjectName(QStringLiteral("tblDias"));
    m_days->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_days->setSelectionMode(QAbstractItemView::SingleSelection);
    m_days->verticalHeader()->hide();
    m_days->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_days->horizontalHeader()->setHighlightSections(false);
    m_days->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_days->setShowGrid(false);
    // The grid takes no focus, so the arrow keys reach this window's keyPressEvent instead of
    // moving the table's own cursor.
    m_days->setFocusPolicy(Qt::NoFocus);
    m_days->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_days->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_days->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(header);
    layout->addWidget(m_days);

    connect(m_previous, &QToolButton::clicked, this, [this] { showMonth(m_month.addMonths(-1)); });
    connect(m_next, &QToolButton::clicked, this, [this] { showMonth(m_month.addMonths(1)); });
    connect(m_days, &QTableWidget::cellClicked, this, &TCalendarPopup::choose);

    SetWeekdayNames(PortugueseWeekdayNames());
    // Comes last because it fills the title and the grid, which must exist by then.
    SetDate(QDate::currentDate());
}

QStringList TCalendarPopup::PortugueseWeekdayNames()
{
    return {QStringLiteral("Domingo"), QStringLiteral("Segunda"), QStringLiteral("Terça"),
            QStringLiteral("Quarta"),  QStringLiteral("Quinta"),  QStringLiteral("Sexta"),
            QStringLiteral("Sábado")};
}

// A list that doesn't have exactly seven names is ignored and the previous names stay.
void TCalendarPopup::SetWeekdayNames(const QStringList &sundayFirst)
{
    if (sundayFirst.size() != kColumns)
        return;
    m_weekdayNames = sundayFirst;
    m_days->setHorizontalHeaderLabels(m_weekdayNames);
}

// An invalid date falls back to today, so there is a day to select and a month to show.
void TCalendarPopup::SetDate(const QDate &date)
{
    m_selected = date.isValid() ? date : QDate::currentDate();
    showMonth(QDate(m_selected.year(), m_selected.month(), 1));
}

QDate TCalendarPopup::dateAt(int row, int column) const
{
    // Sunday-first grid: the first row starts on the Sunday on or before the 1st.
    const int lead = m_month.dayOfWeek() % 7;
    return m_month.addDays(row * kColumns + column - lead);
}

// Expects the first day of a month, since dateAt counts from it. The cells are filled anew each
// time; setItem hands each item to the table, which deletes the one it replaces.
void TCalendarPopup::showMonth(const QDate &firstOfMonth)
{
    if (!firstOfMonth.isValid())
        return;
    m_month = firstOfMonth;
    const QLocale locale;
    QString title = locale.standaloneMonthName(m_month.month(), QLocale::LongFormat);
    // Some locales write month names in lower case: "março" becomes "Março".
    if (!title.isEmpty())
        title[0] = title[0].toUpper();
    m_title->setText(tr("%1 de %2").arg(title).arg(m_month.year()));
    const QColor otherMonth = palette().color(QPalette::Disabled, QPalette::Text);
    // The selected day may not be in the new grid, so the old highlight must go first.
    m_days->clearSelection();
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const QDate d = dateAt(r, c);
            auto *item = new QTableWidgetItem(QString::number(d.day()));
            item->setTextAlignment(Qt::AlignCenter);
            if (d.month() != m_month.month())
                item->setForeground(otherMonth);
            if (d == QDate::currentDate()) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            m_days->setItem(r, c, item);
            if (d == m_selected)
                m_days->setCurrentCell(r, c);
        }
    }
}

// Stepping past the end of a month turns the page: one day after the 31st shows the next month. A
// step of 0 just shows the month of m_selected again.
void TCalendarPopup::moveSelection(int days)
{
    m_selected = m_selected.addDays(days);
    showMonth(QDate(m_selected.year(), m_selected.month(), 1));
}

void TCalendarPopup::choose(int row, int column)
{
    m_selected = dateAt(row, column);
    // Hidden before the signal, so that receivers run with the pop-up already closed.
    hide();
    emit dateChosen(m_selected);
}

void TCalendarPopup::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left: moveSelection(-1); break;
    case Qt::Key_Right: moveSelection(1); break;
    case Qt::Key_Up: moveSelection(-7); break;
    case Qt::Key_Down: moveSelection(7); break;
    // addMonths keeps the day within the target month: from 31 March it goes to the last day of
    // February.
    case Qt::Key_PageUp: m_selected = m_selected.addMonths(-1); moveSelection(0); break;
    case Qt::Key_PageDown: m_selected = m_selected.addMonths(1); moveSelection(0); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        hide();
        emit dateChosen(m_selected);
        break;
    case Qt::Key_Escape: hide(); break;
    default: QFrame::keyPressEvent(event);
    }
}

void TCalendarPopup::ShowBelow(QWidget *anchor)
{
    // The size must be settled first, since the placement below uses height() and width().
    adjustSize();
    QPoint pos = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // With the screen ending at 1080, a box spanning 975 to 1000 and a pop-up 200 high, 1200
        // is too low, so it opens above, at 775.
        if (pos.y() + height() > area.bottom())
            pos.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height());
        // The left limit is applied last, so a pop-up wider than the screen still shows its left
        // edge.
        pos.setX(qMax(area.left(), qMin(pos.x(), area.right() - width())));
    }
    move(pos);
    show();
    setFocus(Qt::PopupFocusReason);
}
