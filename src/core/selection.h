#pragma once

#include "core/expected.h"

#include <QStringList>

namespace core {

// A selection string from a marked list: "T" for all, or comma-separated codes ("0001,0003").
struct Selection
{
    bool all = false;
    QStringList codes;

    QString toString() const { return all ? QStringLiteral("T") : codes.join(u','); }
};

// Strict: an empty text, an empty item or an item with blanks is an error; repeated codes are
// kept once. Callers decide beforehand what an empty argument means for their method.
Expected<Selection> parseSelection(const QString &text);

// Builds the string a marked list returns for these codes (empty when none).
QString joinSelection(const QStringList &codes);

} // namespace core
