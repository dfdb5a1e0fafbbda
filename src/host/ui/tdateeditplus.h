#pragma once

#include "host/hostexport.h"
#include "host/ui/tcalendarpopup.h"
#include "host/ui/teditbase.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QPointer>

class QAction;

// Date entry "dd/MM/yyyy" with an input mask and a drop-down month calendar (F4, Alt+Down or
// the button in the box). A date is valid when the three parts are typed, form a real date and
// the date is not before 30/12/1899, the first day of the date scale; valid dates are drawn in
// blue. Date only: GetDate has no time part (SaveTime false, the default for data-aware use).
class GESTAO_HOST_EXPORT TDateEditPlus : public TEditBase
{
    Q_OBJECT

public:
    explicit TDateEditPlus(QWidget *parent = nullptr);

    static QDate EarliestDate() { return QDate(1899, 12, 30); }

    // The text as displayed, separators of the mask included ("12/0 /    "); empty while no
    // digit is typed, so that EmptyString(Text()) means "no date".
    QString Text() const override;
    bool IsEmpty() const;
    bool IsDateValid() const;
    // The date typed, or a null QDate when the text is empty or not a valid date.
    QDate GetDate() const;
    QDateTime GetDateTime() const; // GetDate at 00:00, or null
    void SetDate(const QDate &date); // null clears the box
    void SetDate(const QDateTime &date) { SetDate(date.date()); }
    void Clear() { SetDate(QDate()); }
    // Completes what can be completed (a two-digit year becomes 19xx/20xx) and tells whether
    // the box is now empty or valid. Never refuses by itself: the screen decides the message.
    bool CheckValidDate();

    bool SaveTime() const { return m_saveTime; }
    void SetSaveTime(bool save) { m_saveTime = save; }
    QColor ValidColour() const { return m_validColour; }
    void SetValidColour(const QColor &colour);
    void SetWeekdayNames(const QStringList &sundayFirst);
    QStringList WeekdayNames() const { return m_weekdayNames; }

    void ShowCalendar();
    TCalendarPopup *Calendar() const { return m_popup; }

    // Validity of a text in the box's format, for callers that hold a text.
    static bool IsValidDateText(const QString &text);
    static QDate ParseDateText(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateColour();
    void onDateChosen(const QDate &date);

    bool m_saveTime = false;
    QColor m_validColour = QColor(0, 0, 200);
    QStringList m_weekdayNames;
    QPointer<TCalendarPopup> m_popup;
    QAction *m_calendarAction = nullptr;
};
