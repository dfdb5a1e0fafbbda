#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <vector>

// Test data and an independent reckoning of the cash book, straight from the raw rows.
namespace cashbook {

struct Line
{
    QDate date;
    int order = 0;  // 1 allotment, 2 posting
    qint64 seq = 0; // NRSEQSUPR / NRSEQLANCDESP
    qint64 entry = 0;
    qint64 exit = 0;
};

struct Book
{
    QString branch;
    QString centre;
    qint64 opening = 0;
    std::vector<Line> lines;
    std::vector<qint64> balances; // after each line
    qint64 entries = 0;
    qint64 exits = 0;
    qint64 closing = 0;
};

// The books of every branch and cost centre with cash activity up to `to`, selected by the two
// selection strings ("T" or codes), in branch and cost-centre order. Reads SUPRCAIXA and
// LANCDESP whole and does the rest in C++.
std::vector<Book> expectedBooks(const QSqlDatabase &db, const QString &branches, const QString &centres,
                                const QDate &from, const QDate &to);

struct GenerateOptions
{
    int companies = 2;
    int branchesPerCompany = 2;
    int centresPerBranch = 3;
    QDate first{2025, 1, 1};
    QDate last{2025, 12, 31};
    double postingsPerDay = 0.6;  // per branch and cost centre
    int allotmentFactor = 1;      // scales the allotments, so busy cashes do not run dry
    quint32 seed = 20250101;
};

struct Generated
{
    int allotments = 0;
    int postings = 0;
    QStringList branches;
    QStringList centres;
};

// Fills an empty schema (as the server creates it) with companies, branches, cost centres,
// expense types, monthly cash allotments and daily postings that never overdraw a cash.
// Throws std::runtime_error on a database error.
Generated generate(const QSqlDatabase &db, const GenerateOptions &options);

// "1.234,56" worked out by hand, for comparing with what the PDF shows.
QString brl(qint64 cents);

} // namespace cashbook
