#pragma once

#include <QDate>

namespace server {

class Database;

// The demonstration data in Portuguese: two companies, four branches, six cost centres, ten
// expense types (type 9 without an account, type 10 not accounted), cash allotments,
// accounting periods around today (one closed), processing dates three days before today,
// general parameters and a few dozen postings with their accounting. Dates follow today, so
// the data always looks current. The tests rely on it; README in tests/support lists it.
class DemoSeed
{
public:
    // Seeds only a database without companies; true when it did.
    static bool seedIfEmpty(Database &db, const QDate &today);

    static QDate processingDate(const QDate &today) { return today.addDays(-3); }
};

} // namespace server
