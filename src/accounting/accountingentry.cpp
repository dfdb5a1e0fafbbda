/*
 * Sums an entry's lines in whole cents, one side per method, so the balance check compares two
 * exact integers.
 */
#include "accounting/accountingentry.h"

qint64 AccountingEntry::totalDebit() const
{
    qint64 total = 0;
    for (const AccountingLine &line : lines)
        if (line.debit)
            total += line.cents;
    return total;
}

qint64 AccountingEntry::totalCredit() const
{
    qint64 total = 0;
    for (const AccountingLine &line : lines)
        if (!line.debit)
            total += line.cents;
    return total;
}
