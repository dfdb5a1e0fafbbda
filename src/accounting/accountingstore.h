#pragma once

#include "accounting/accountingentry.h"
#include "core/expected.h"

#include <QSqlDatabase>

// Reads accounting from the shared database: a stored entry with its lines and apportionment,
// company names and the texts of accounting errors. Read-only; every value is bound.
class AccountingStore
{
public:
    explicit AccountingStore(QSqlDatabase database);

    // The stored entry `entryNumber`. An entry that does not exist (or belongs to another company
    // than `company`, when one is given) comes back empty with a notice saying so.
    core::Expected<AccountingEntry> storedEntry(const QString &company, const QString &entryNumber);
    // Fills the texts of the errors from the error table; unknown codes say so.
    void describeErrors(QList<AccountingError> &errors);
    // The company's name; empty for no company or one not in the table, a failure when the
    // query fails (so a broken database is not taken for a company without a name).
    core::Expected<QString> companyName(const QString &company);

private:
    QSqlDatabase m_db;
};
