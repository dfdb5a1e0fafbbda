#pragma once

#include "host/hostexport.h"

#include <QTabWidget>

#include <functional>

// Page control with the two events screens answer: OnChanging (the person is about to switch
// pages; setting the Boolean to false keeps the current page) and OnChange (the page has
// changed). Only the person's switches (a click or the wheel on a tab, Ctrl+Tab / Ctrl+PgDown)
// raise them; setting the current page from code does not. A disabled page (its widget
// disabled) keeps its tab, drawn greyed, and cannot be chosen; it can still be made current
// from code. The tabs never take the focus, so switching pages does not leave the focused box.
class GESTAO_HOST_EXPORT TPageControl : public QTabWidget
{
    Q_OBJECT

public:
    explicit TPageControl(QWidget *parent = nullptr);

    std::function<void(bool &allowChange)> OnChanging;
    std::function<void()> OnChange;

    void SetPageEnabled(QWidget *page, bool enabled);
    bool PageEnabled(const QWidget *page) const;
    // Switches as the person would: OnChanging first, OnChange after. False when the page is
    // disabled, already current, or the change was refused. Exceptions of the handlers reach
    // the caller.
    bool SelectPage(int index);
    bool SelectPage(QWidget *page) { return SelectPage(indexOf(page)); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void tabInserted(int index) override;

private:
    void updateTab(QWidget *page);
    int nextEnabled(int from, int step) const;
};
