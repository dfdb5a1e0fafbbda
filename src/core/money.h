#pragma once

#include <QtGlobal>

#include <cmath>

namespace core {

// Amounts are kept as whole cents. A float that arrives from the wire is rounded to cents once,
// here, half away from zero.
inline qint64 toCents(double amount) { return qint64(std::llround(amount * 100.0)); }
inline double fromCents(qint64 cents) { return double(cents) / 100.0; }
inline bool fitsCents(double amount) { return std::isfinite(amount) && std::fabs(amount) < 9.0e13; }

} // namespace core
