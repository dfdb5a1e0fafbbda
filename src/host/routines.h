#pragma once

#include "host/hostexport.h"

#include <QChar>
#include <QString>

class QWidget;

// True when the text is empty or only blanks.
GESTAO_HOST_EXPORT bool EmptyString(const QString &text);

// The stored form of a code: trimmed, then left-padded with "0" to the size ("1" -> "0001"). A
// longer code is kept as it is; a blank code stays empty (it is not a code, and "0000" would
// look like one).
GESTAO_HOST_EXPORT QString Ajusta(const QString &code, int size);

// Key filter of number boxes: refuses (key set to QChar(0), false returned) a keystroke that
// would leave more than `digits` digits before the locale's decimal separator or more than
// `decimals` after it, or a second separator. `caret` is where the key goes, or the start of
// the selection of `selectionLength` characters that the key replaces. Control keys (backspace,
// enter...) and the null key pass; other characters are the box's own business and pass too.
GESTAO_HOST_EXPORT bool MaxNumber(const QString &text, int digits, int decimals, QChar &key, int caret,
                                  int selectionLength);

// Enables or disables every direct child widget of the container (the container itself is left
// as it is; grandchildren follow their parent).
GESTAO_HOST_EXPORT void SetChildEnabled(QWidget *container, bool enabled);
