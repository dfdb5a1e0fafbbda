/*
 * Edits a date as masked text and keeps no separate date value: the displayed text is the only
 * state, and GetDate, IsDateValid and the colour are each worked out from it through
 * ParseDateText. Each text change runs updateColour. The calendar is created on first use, starts
 * from the typed date and writes its choice back through SetDate.
 */
#include "host/ui/tdateeditplus.h"

#include "host/guard.h"
#include "host/ui/tcalendarpopup.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace {
const QString kMask = QStringLiteral("99/99/9999");

QIcon calendarIcon(const QPalette &palette)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(palette.color(QPalette::WindowText));
    p.setBrush(palette.color(QPalette::Base));
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(180, 40, 40));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            p.fillRect(3 + c * 3, 7 + r * 2, 2, 1, palette.color(QPalette::WindowText));
    return QIcon(pm);
}

// Empty text counts as not numeric, so a missing part can't pass as a number.
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}
} // namespace

TDateEditPlus::TDateEditPlus(QWidget *parent)
    : TEditBase(parent)
    , m_weekdayNames(TCalendarPopup::PortugueseWeekdayNames())
{
    setInputMask(kMask);
    connect(this, &QLineEdit::textChanged, this, &TDateEditPlus::updateColour);
    m_calendarAction = addAction(calendarIcon(palette()), QLineEdit::TrailingPosition);
    m_calendarAction->setObjectName(QStringLiteral("actCalendario"));
    m_calendarAction->setToolTip(tr("Calendário (F4)"));
    connect(m_calendarAction, &QAction::triggered, this, &TDateEditPlus::ShowCalendar);
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 40);
    updateColour();
}

// Checks the form first, then the calendar: "12/0 /2024" fails on the blank, "31/02/2024" because
// QDate finds no such day. Each failure gives a null date.
QDate TDateEditPlus::ParseDateText(const QString &text)
{
    if (text.size() != 10 || text.at(2) != u'/' || text.at(5) != u'/')
        return {};
    const QString dd = text.mid(0, 2), mm = text.mid(3, 2), yyyy = text.mid(6, 4);
    if (!allDigits(dd) || !allDigits(mm) || !allDigits(yyyy))
        return {};
    const QDate d(yyyy.toInt(), mm.toInt(), dd.toInt());
    if (!d.isValid() || d < EarliestDate())
        return {};
    return d;
}

bool TDateEditPlus::IsValidDateText(const QString &text)
{
    return ParseDateText(text).isValid();
}

QString TDateEditPlus::Text() const
{
    return IsEmpty() ? QString() : displayText();
}

bool TDateEditPlus::IsEmpty() const
{
    // Separators and blanks of the mask are part of displayText, so an untouched box isn't an
    // empty string; only digits tell.
    for (QChar c : displayText())
        if (c.isDigit())
            return false;
    return true;
}

bool TDateEditPlus::IsDateValid() const
{
    return IsValidDateText(displayText());
}

QDate TDateEditPlus::GetDate() const
{
    return ParseDateText(displayText());
}

QDateTime TDateEditPlus::GetDateTime() const
{
    const QDate d = GetDate();
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

void TDateEditPlus::SetDate(const QDate &date)
{
    // Must write the same day, month, year order that ParseDateText reads.
    SetText(date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

bool TDateEditPlus::CheckValidDate()
{
    if (IsEmpty())
        return true;
    const QString shown = displayText();
    // "12/03/25  ": a two-digit year is read in the window of the current century and the next
    // twenty years, as people type it.
    if (shown.size() == 10 && allDigits(shown.mid(0, 2)) && allDigits(shown.mid(3, 2))) {
        const QString year = shown.mid(6, 4).trimmed();
        if (year.size() == 2 && allDigits(year)) {
            const int yy = year.toInt();
            const int thisYear = QDate::currentDate().year();
            int full = (thisYear / 100) * 100 + yy;
            // With 2025 as the current year, 45 stays 2045, while 46 gives 2046, which is past the
            // limit, and becomes 1946.
            if (full > thisYear + 20)
                full -= 100;
            // The first six characters, day and month with their separators, are kept. Whether
            // they form a real date is only tested afterwards.
            SetText(shown.left(6) + QString::number(full));
        }
    }
    return IsDateValid();
}

void TDateEditPlus::SetValidColour(const QColor &colour)
{
    m_validColour = colour;
    updateColour();
}

void TDateEditPlus::SetWeekdayNames(const QStringList &sundayFirst)
{
    // A list of another length is ignored; an existing calendar then just gets the current names
    // again.
    if (sundayFirst.size() == 7)
        m_weekdayNames = sundayFirst;
    if (m_popup)
        m_popup->SetWeekdayNames(m_weekdayNames);
}

void TDateEditPlus::updateColour()
{
    QPalette p = palette();
    // Taken from the default palette, not the widget's own: that one may already hold the valid
    // colour from an earlier call, and it would never change back.
    const QColor normal = QPalette().color(QPalette::Active, QPalette::Text);
    const QColor c = IsDateValid() ? m_validColour : normal;
    // The disabled group is left out, so a disabled box keeps its usual text colour.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::Text, c);
    setPalette(p);
}

void TDateEditPlus::ShowCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    if (!m_popup) {
        m_popup = new TCalendarPopup(this);
        connect(m_popup, &TCalendarPopup::dateChosen, this, &TDateEditPlus::onDateChosen);
    }
    // Names and date are set at each opening, because the same pop-up is reused and may still hold
    // a selection that was abandoned with Escape.
    m_popup->SetWeekdayNames(m_weekdayNames);
    m_popup->SetDate(GetDate().isValid() ? GetDate() : QDate::currentDate());
    m_popup->ShowBelow(this);
}

void TDateEditPlus::onDateChosen(const QDate &date)
{
    RunGuarded([&] { SetDate(date); });
    setFocus(Qt::PopupFocusReason);
}

void TDateEditPlus::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4
        || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        // The key is consumed even when ShowCalendar declines on a read-only box, so the base
        // class never sees it.
        ShowCalendar();
        event->accept();
        return;
    }
    TEditBase::keyPressEvent(event);
}
