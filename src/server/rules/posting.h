#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace server {

// A posting as the rules handle it: amounts in cents, the day without time.
struct Posting
{
    qint64 sequence = 0;
    qint64 type = 0;
    QString description;
    QString company;
    QString branch;
    QString costCentre;
    QDate day;
    qint64 cents = 0;
};

// What a posting's branch brings to its accounting.
struct BranchInfo
{
    QString company;
    QString companyName;
    QString branchName;
    QString cashAccount;      // empty when the branch has none
    bool cashAccountInChart = false;
    QString cashReduced;
    QString cashAccountName;
    QDate processingDate;     // DTPROC; invalid when the branch has none
};

// What a posting's expense type brings to its accounting.
struct TypeInfo
{
    qint64 code = 0;
    QString name;
    bool accounted = true;    // IDCTBLDESP 'S'
    QString account;          // empty when the type has none
    bool accountInChart = false;
    QString accountReduced;
    QString accountName;
    QString history;          // standard history code, may be empty
    bool historyKnown = false;
    QString historyText;
};

struct AccountingLine
{
    int sequence = 0;         // 1-based within the entry
    QString account;
    QString reduced;
    QString accountName;
    QChar debitCredit;        // 'D' or 'C'
    qint64 cents = 0;
    QString history;
    QString historyText;
};

struct Apportionment
{
    int lineSequence = 0;
    int sequence = 0;
    QString branch;
    QString branchName;
    QString costCentre;
    QString costCentreName;
    qint64 cents = 0;
};

struct AccountingError
{
    QString code;             // ERROCTB.CDERRO
    int lineSequence = 0;     // 0: the entry as a whole
};

struct Accounting
{
    QList<AccountingLine> lines;
    QList<Apportionment> apportionment;
    QList<AccountingError> errors;
};

// Error codes of ERROCTB that the generator reports.
namespace accountingerror {
inline const QString TypeWithoutAccount = QStringLiteral("001");
inline const QString AccountNotInChart = QStringLiteral("002");
inline const QString BranchWithoutCash = QStringLiteral("003");
inline const QString Unbalanced = QStringLiteral("004");
inline const QString HistoryNotFound = QStringLiteral("005");
} // namespace accountingerror

} // namespace server
