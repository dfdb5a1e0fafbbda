#pragma once

#include <QDate>
#include <QString>

namespace server {

class Database;

// The two questions a posting is checked against: is the day in an open accounting period of
// the company, and how much money does a branch and cost centre have.
class Ledger
{
public:
    explicit Ledger(Database &db) : m_db(db) {}

    bool isPeriodOpen(const QString &company, const QDate &day);

    // Allotments up to and including the day minus postings up to and including the day.
    qint64 balanceAt(const QString &branch, const QString &costCentre, const QDate &day);

    // What a new posting on that day may take without the balance going below zero on that
    // day or on any later day (later postings already spent part of it).
    qint64 availableForPosting(const QString &branch, const QString &costCentre, const QDate &day);

private:
    Database &m_db;
};

} // namespace server
