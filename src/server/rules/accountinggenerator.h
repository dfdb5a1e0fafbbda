#pragma once

#include "server/rules/posting.h"

namespace server {

// The accounting of one posting: the expense account of its type is debited, the cash
// account of its branch credited, and the debit is apportioned to the posting's branch and
// cost centre. Pure: reads nothing, stores nothing.
class AccountingGenerator
{
public:
    static Accounting generate(const Posting &posting, const TypeInfo &type, const BranchInfo &branch,
                               const QString &costCentreName);
    // Error 004 when debits and credits differ (empty when balanced).
    static QList<AccountingError> checkBalanced(const QList<AccountingLine> &lines);
    // The history text of a line: the standard history, a dash and the description.
    static QString historyText(const TypeInfo &type, const QString &description);
};

} // namespace server
