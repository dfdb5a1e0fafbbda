/*
 * Scans UTF-16 units for control characters and names one for messages.
 */
#include "core/controlchars.h"

namespace core {

qsizetype firstControlCharacter(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
            return i;
    }
    return -1;
}

QString describeCharacter(QStringView text, qsizetype index)
{
    // A tab gives "U+0009"; index must lie within text.
    return QStringLiteral("U+%1").arg(uint(text.at(index).unicode()), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace core
