/*
 * Small helpers for codes, number boxes and widgets, which keep no state between calls.
 * MaxNumber() judges a keystroke by building the text it would produce and comparing digit counts
 * before and after.
 */
#include "host/routines.h"

#include <QLocale>
#include <QWidget>

#include <algorithm>

bool EmptyString(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString Ajusta(const QString &code, int size)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() || trimmed.size() >= size)
        return trimmed;
    return QString(size - trimmed.size(), u'0') + trimmed;
}

namespace {

struct Parts
{
    int integer = 0;
    int fraction = 0;
    int separators = 0;
};

// Digits after the first separator count as fraction; signs and other characters are ignored. With
// a comma as separator, "12,345" gives integer 2, fraction 3 and separators 1.
Parts count(const QString &text, const QString &separator)
{
    Parts p;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.mid(i, separator.size()) == separator) {
            ++p.separators;
            i += separator.size() - 1;
        } else if (text.at(i).isDigit()) {
            (p.separators == 0 ? p.integer : p.fraction)++;
        }
    }
    return p;
}

} // namespace

bool MaxNumber(const QString &text, int digits, int decimals, QChar &key, int caret, int selectionLength)
{
    if (key.isNull() || key.category() == QChar::Other_Control)
        return true;
    const QString separator = QLocale().decimalPoint();
    const bool isSeparator = QString(key) == separator;
    if (!key.isDigit() && !isSeparator)
        return true;

    // The caret and selection are brought inside the text first, so out-of-range values from the
    // caller cannot distort the result.
    const int start = std::clamp(caret, 0, int(text.size()));
    const int length = std::clamp(selectionLength, 0, int(text.size()) - start);
    const QString result = text.left(start) + key + text.mid(start + length);
    const Parts before = count(text, separator);
    // Counting the whole result also catches a separator typed among digits: with 2 decimals, a
    // comma after the 1 of "1234" gives three decimals and is refused.
    const Parts after = count(result, separator);

    // A text that already broke a limit (set from code) may still be corrected: only a key that
    // makes a part longer than allowed and longer than it was is refused.
    const bool refused = (after.separators > 1) || (isSeparator && decimals <= 0)
        || (after.integer > digits && after.integer > before.integer)
        || (after.fraction > decimals && after.fraction > before.fraction);
    if (refused) {
        key = QChar(0);
        return false;
    }
    return true;
}

void SetChildEnabled(QWidget *container, bool enabled)
{
    if (!container)
        return;
    const auto children = container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        child->setEnabled(enabled);
}
