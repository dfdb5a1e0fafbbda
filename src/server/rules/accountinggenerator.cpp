/*
 * Builds the two-line entry of a posting: a debit to the type's account and a credit to the
 * branch's cash account, for the same amount. generate() takes the text of both lines from
 * historyText() and finishes with checkBalanced(). Problems do not stop it: they are collected in
 * the result's errors, beside the lines.
 */
#include "server/rules/accountinggenerator.h"

namespace server {

QString AccountingGenerator::historyText(const TypeInfo &type, const QString &description)
{
    QString text = type.historyKnown && !type.historyText.isEmpty()
        ? type.historyText + QStringLiteral(" - ") + description
        : description;
    // The cut falls on the joined text, so the description loses its end: with a standard text of
    // 150 characters and the 3 of the separator, 47 remain for it.
    return text.left(200);
}

QList<AccountingError> AccountingGenerator::checkBalanced(const QList<AccountingLine> &lines)
{
    qint64 debits = 0;
    qint64 credits = 0;
    for (const AccountingLine &line : lines)
        (line.debitCredit == u'D' ? debits : credits) += line.cents;
    // An empty list is an error too, although its sums are both 0.
    if (debits != credits || lines.isEmpty())
        return {AccountingError{accountingerror::Unbalanced, 0}};
    return {};
}

Accounting AccountingGenerator::generate(const Posting &posting, const TypeInfo &type, const BranchInfo &branch,
                                         const QString &costCentreName)
{
    Accounting a;
    const QString history = historyText(type, posting.description);

    AccountingLine debit;
    debit.sequence = 1;
    debit.account = type.account;
    debit.reduced = type.accountReduced;
    debit.accountName = type.accountName;
    debit.debitCredit = u'D';
    debit.cents = posting.cents;
    debit.history = type.historyKnown ? type.history : QString();
    debit.historyText = history;
    if (type.account.isEmpty())
        a.errors.append({accountingerror::TypeWithoutAccount, 1});
    else if (!type.accountInChart)
        a.errors.append({accountingerror::AccountNotInChart, 1});
    // A type without a history code is accepted; only a code that was given but not found is an
    // error.
    if (!type.history.isEmpty() && !type.historyKnown)
        a.errors.append({accountingerror::HistoryNotFound, 1});

    // Copying the debit carries over the amount and history, which keeps the entry balanced; the
    // account fields must all be replaced below.
    AccountingLine credit = debit;
    credit.sequence = 2;
    credit.account = branch.cashAccount;
    credit.reduced = branch.cashReduced;
    credit.accountName = branch.cashAccountName;
    credit.debitCredit = u'C';
    if (branch.cashAccount.isEmpty())
        a.errors.append({accountingerror::BranchWithoutCash, 2});
    else if (!branch.cashAccountInChart)
        a.errors.append({accountingerror::AccountNotInChart, 2});

    a.lines = {debit, credit};
    a.apportionment.append(Apportionment{1, 1, posting.branch, branch.branchName, posting.costCentre,
                                         costCentreName, posting.cents});
    a.errors.append(checkBalanced(a.lines));
    return a;
}

} // namespace server
