#pragma once

#include "core/expected.h"

#include <QString>

namespace server {

// The largest value a posting may have: 999.999.999,99.
inline constexpr qint64 kMaxPostingCents = 99999999999;

// "1234,50", "-12,00", "0,00": two decimals, comma, no thousands separator (the client's
// balance message).
QString formatAmount(qint64 cents);

} // namespace server
