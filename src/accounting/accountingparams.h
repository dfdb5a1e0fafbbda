#pragma once

#include "accounting/accountingentry.h"
#include "core/expected.h"

#include <QCborArray>
#include <QCborValue>

// The five-element array the expense module hands over: company, accounting entry number, then
// the packets of accounting lines, apportionment and errors (each null, or a data packet).
struct AccountingParams
{
    QString company;
    QString entryNumber;
    QCborValue lines;
    QCborValue apportionment;
    QCborValue errors;

    static core::Expected<AccountingParams> fromArray(const QCborArray &array);

    // A stored posting's entry: a number and nothing generated to show.
    bool asksForStoredEntry() const;
};

// The entry as the packets describe it. Error texts are left empty (they come from the
// database). Fails on a packet without the fields the window needs.
core::Expected<AccountingEntry> entryFromPackets(const AccountingParams &params);
