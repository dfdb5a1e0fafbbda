#pragma once

#include <QByteArray>

#include <functional>

namespace server {

// How large a list answer may be and how it is cut into parts. Both are command-line options.
struct ListingLimits
{
    // The most postings one answer may carry, whether in one frame or in parts.
    qint64 maxRows = 5'000'000;
    // Postings per part of an answer in parts (a part is cut earlier when it reaches
    // kMaxPartBytes): small enough that the first rows leave while the rest are still read.
    int partRows = 10'000;
    static constexpr qsizetype kMaxPartBytes = 16 * 1024 * 1024;
};

// Sends one part of an answer in parts (its data packet) as soon as it is made; false when it
// could not be sent, and the answer is then abandoned.
using PartSender = std::function<bool(const QByteArray &packet)>;

} // namespace server
