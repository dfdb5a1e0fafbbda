/*
 * Keeps a number as locale text in a line edit and switches that text between two forms: the
 * display form, grouped if so set, and an ungrouped one while the box has the focus. The text is
 * the only store of the value; GetNumber parses it each time, so digits rounded away by formatting
 * are gone. Focus events drive the switch through reformat, while AcceptsKey and keyPressEvent
 * filter and translate what is typed.
 */
#include "host/ui/tnumberedit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>

#include <cmath>

TNumberEdit::TNumberEdit(QWidget *parent)
    : TEditBase(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetTextSilently(DisplayTextFor(0));
}

QString TNumberEdit::DisplayTextFor(double value) const
{
    QLocale locale;
    if (!m_thousands)
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    else
        locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(value, 'f', m_decimals);
}

QString TNumberEdit::EditTextFor(double value) const
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', m_decimals);
}

// The locale reads the text first; if it refuses, group separators and one trailing decimal
// separator are stripped and it tries again. In pt_BR, "1.23.4,5" becomes "1234,5" and reads as
// 1234.5. A lone minus succeeds as 0, while a failure returns false with value set to 0.
bool TNumberEdit::ParseNumber(const QString &text, double &value)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QStringLiteral("-")) {
        value = 0;
        return true;
    }
    bool ok = false;
    const QLocale locale;
    value = locale.toDouble(t, &ok);
    if (ok)
        return true;
    // A trailing separator ("12,") while typing, or group separators in odd places.
    QString plain = t;
    plain.remove(locale.groupSeparator());
    if (plain.endsWith(locale.decimalPoint()))
        plain.chop(locale.decimalPoint().size());
    QLocale c = locale;
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    value = c.toDouble(plain, &ok);
    if (!ok)
        value = 0;
    return ok;
}

double TNumberEdit::GetNumber() const
{
    double v = 0;
    ParseNumber(text(), v);
    return v;
}

void TNumberEdit::SetNumber(double value)
{
    SetText(hasFocus() ? EditTextFor(value) : DisplayTextFor(value));
}

void TNumberEdit::SetDecimalPlaces(int decimals)
{
    // The value is read before m_decimals changes, and the text is rewritten at once: 1234,56 cut
    // to one place becomes 1234,6, and going back to two gives 1234,60.
    const double v = GetNumber();
    m_decimals = qBound(0, decimals, 10);
    SetTextSilently(hasFocus() ? EditTextFor(v) : DisplayTextFor(v));
}

void TNumberEdit::SetThousandSeparators(bool on)
{
    m_thousands = on;
    reformat(hasFocus());
}

void TNumberEdit::reformat(bool editing)
{
    double v = 0;
    if (!ParseNumber(text(), v))
        return; // leave what cannot be read as it is
    const QString wanted = editing ? EditTextFor(v) : DisplayTextFor(v);
    if (wanted == text())
        return;
    // Must be noted before the text is replaced, because setting a line edit's text drops the
    // selection.
    const bool selectAll = editing && hasSelectedText() && selectedText() == text();
    SetTextSilently(wanted);
    if (selectAll)
        this->selectAll();
}

void TNumberEdit::focusInEvent(QFocusEvent *event)
{
    TEditBase::focusInEvent(event);
    // focusOutEvent left the editing form in place for these reasons, so text, caret and selection
    // stay as they were.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    const bool selectAll = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    reformat(true);
    if (selectAll)
        this->selectAll();
}

void TNumberEdit::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason
        && event->reason() != Qt::MenuBarFocusReason)
        reformat(false);
    TEditBase::focusOutEvent(event);
}

bool TNumberEdit::AcceptsKey(QChar key) const
{
    const QLocale locale;
    const QString current = text();
    const int caret = cursorPosition();
    const QString selection = selectedText();
    if (key.isDigit()) {
        if (m_decimals == 0)
            return true;
        // No more decimals than the box keeps (typing over a selection may replace them).
        const int sep = current.indexOf(locale.decimalPoint());
        if (sep < 0 || caret <= sep || !selection.isEmpty())
            return true;
        // In "12,34" the separator is at 2, so 5 - 2 - 1 = 2 decimals are present and a third is
        // refused when two are kept.
        return current.size() - sep - 1 < m_decimals;
    }
    if (QString(key) == locale.decimalPoint())
        return m_decimals > 0
               && (!current.contains(locale.decimalPoint()) || selection.contains(locale.decimalPoint()));
    if (QString(key) == locale.negativeSign())
        return caret == 0 && !current.startsWith(locale.negativeSign());
    return false;
}

void TNumberEdit::keyPressEvent(QKeyEvent *event)
{
    // The numeric keypad gives "." whatever the locale: it means the decimal separator.
    const QLocale locale;
    if (event->text() == QStringLiteral(".") && locale.decimalPoint() != QStringLiteral(".")
        && (event->modifiers() & Qt::KeypadModifier)) {
        // The base class handles a copy carrying the locale's separator; the accepted flag goes
        // back because Qt propagates the original event.
        QKeyEvent mapped(event->type(), event->key(), event->modifiers(), locale.decimalPoint(),
                         event->isAutoRepeat(), ushort(event->count()));
        TEditBase::keyPressEvent(&mapped);
        event->setAccepted(mapped.isAccepted());
        return;
    }
    TEditBase::keyPressEvent(event);
}
