#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace server {

// Every difference between SQLite and PostgreSQL lives here. SQL is written once with a few
// markers that this class expands:
//   {date}    a date parameter        {ts}     a timestamp parameter
//   {DATE}    date column type        {TS}     timestamp column type
//   {lock:X}  row lock on table alias X for the rest of the transaction (PostgreSQL only;
//             SQLite's IMMEDIATE transaction already holds the only write lock)
// Dates travel as 'YYYY-MM-DD' text and timestamps as 'YYYY-MM-DD HH:MM:SS' (wall clock); what
// a query hands back is read by core/sqldate.h.
class Dialect
{
public:
    explicit Dialect(bool postgres) : m_postgres(postgres) {}

    bool isPostgres() const { return m_postgres; }
    QString sql(const QString &text) const;

    static QString dateText(const QDate &date);
    static QString timestampText(const QDateTime &wallClock);

private:
    bool m_postgres = false;
};

} // namespace server
