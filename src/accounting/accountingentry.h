#pragma once

#include <QDate>
#include <QList>
#include <QString>

// What the accounting window shows: one accounting entry (stored, or generated and not stored)
// with its lines, their apportionment over branches and cost centres, and its errors.
struct AccountingLine
{
    QString sequence;      // NRSEQCTB / NRSEQCTBTEMP
    QString account;       // CDCONTCTBL
    QString reducedAccount; // CDCONTREDU
    QString accountName;   // NMCONTCTBL
    QString history;       // CDHISTPADR
    QString historyText;   // DSHISTCTB
    QDate date;
    bool debit = true;
    qint64 cents = 0;      // always positive; the side says debit or credit
};

struct Apportionment
{
    QString lineSequence;
    QString sequence;
    QString branch;
    QString branchName;
    QString costCentre;
    QString costCentreName;
    qint64 cents = 0;
};

struct AccountingError
{
    QString code;
    QString lineSequence;
    QString text;
};

struct AccountingEntry
{
    QString company;
    QString companyName;
    QString entryNumber;
    QDate date;
    bool stored = false; // read back from the database rather than handed over
    QString notice;      // why there is nothing to show, when there is nothing
    QList<AccountingLine> lines;
    QList<Apportionment> apportionment;
    QList<AccountingError> errors;

    qint64 totalDebit() const;
    qint64 totalCredit() const;
    bool balanced() const { return totalDebit() == totalCredit(); }
};
