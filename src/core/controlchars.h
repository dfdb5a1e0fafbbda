#pragma once

#include <QString>
#include <QStringView>

namespace core {

// The first control character (C0, DEL or C1: NUL, line breaks, escapes...) in text, or -1.
// Texts of the wire are single-line values: none of them may hold one.
qsizetype firstControlCharacter(QStringView text);

// "U+0000" for the character at index, for messages.
QString describeCharacter(QStringView text, qsizetype index);

} // namespace core
