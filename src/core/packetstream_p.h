#pragma once

#include "core/wirevalue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUtf8StringView>

// Shared by the two byte-level packet decodings (the stream reader's and the byte cursor's), so
// that both give the same values, down to which texts share a buffer.
namespace core::detail {

// The same wall-clock reading dateTimeFromWire gives.
inline QDateTime parseUtcText(const QString &text)
{
    return dateTimeFromUtcText(text);
}

// Per column: lists repeat their names and codes row after row, so equal strings share one
// buffer and equal date texts are parsed once. A column whose values keep differing stops
// being looked up. Texts are built from their UTF-8 bytes at their exact size.
struct ColumnCache
{
    static constexpr int kMaxEntries = 512;
    QHash<QByteArray, QString> strings;
    int hits = 0;
    bool gaveUp = false;
    QString lastDateText;
    QByteArrayView lastDateUtf8; // the byte cursor's: its texts stay in the body it reads
    QDateTime lastDate;

    // False when the bytes are not UTF-8. A text found in the table was checked when it went in.
    bool text(QByteArrayView utf8, QString *out)
    {
        if (gaveUp || utf8.isEmpty())
            return make(utf8, out);
        auto it = strings.constFind(QByteArray::fromRawData(utf8.data(), utf8.size()));
        if (it != strings.constEnd()) {
            ++hits;
            *out = it.value();
            return true;
        }
        if (!make(utf8, out))
            return false;
        if (strings.size() >= kMaxEntries) {
            gaveUp = hits < strings.size(); // mostly distinct values: lookups only cost
            if (gaveUp)
                strings.clear();
            return true;
        }
        strings.insert(utf8.toByteArray(), *out);
        return true;
    }

private:
    static bool make(QByteArrayView utf8, QString *out)
    {
        if (!QUtf8StringView(utf8.data(), utf8.size()).isValidUtf8())
            return false;
        *out = QString::fromUtf8(utf8);
        return true;
    }
};

} // namespace core::detail
