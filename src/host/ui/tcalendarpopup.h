#pragma once

#include "host/hostexport.h"

#include <QDate>
#include <QFrame>
#include <QStringList>

class QLabel;
class QTableWidget;
class QToolButton;

// The month calendar that a date edit drops down. A pop-up window: opening it is not leaving the
// date edit. Weekday names are the screen's (full Portuguese names by default), Sunday first.
class GESTAO_HOST_EXPORT TCalendarPopup : public QFrame
{
    Q_OBJECT

public:
    explicit TCalendarPopup(QWidget *parent = nullptr);

    static QStringList PortugueseWeekdayNames();
    void SetWeekdayNames(const QStringList &sundayFirst);
    QStringList WeekdayNames() const { return m_weekdayNames; }

    void SetDate(const QDate &date); // shows its month with the day selected
    QDate SelectedDate() const { return m_selected; }
    QDate ShownMonth() const { return m_month; }
    void ShowBelow(QWidget *anchor);

signals:
    void dateChosen(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showMonth(const QDate &firstOfMonth);
    void moveSelection(int days);
    void choose(int row, int column);
    QDate dateAt(int row, int column) const;

    QStringList m_weekdayNames;
    QDate m_month;
    QDate m_selected;
    QLabel *m_title = nullptr;
    QTableWidget *m_days = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
};
