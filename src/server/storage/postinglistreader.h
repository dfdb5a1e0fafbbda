#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace server {

class Database;

// The postings a list selects, read through the engine's own library (SQLite's C API, or
// libpq for PostgreSQL) rather than the SQL module: the list is the one answer big enough for a
// QVariant per value to show. One SQL text serves both; texts come out as the UTF-8 the wire
// wants. Every value is bound, never pasted. The rows and whatever the caller reads through
// the same connection while the reader lives come from one moment (one read transaction).
// Throws StorageError.
class PostingListReader
{
public:
    struct Filter
    {
        QDate from, to;                                    // inclusive
        std::optional<std::pair<qint64, qint64>> cents;    // inclusive bounds, when set
        QStringList branches;                              // empty: every branch
        QList<qint64> types;                               // empty: every type
    };

    // The columns of a row, in this order.
    enum Column { Type, Description, Company, Day, AccountingNumber, Branch, Centre, Cents, Sequence };

    static std::unique_ptr<PostingListReader> open(Database &db, const Filter &filter);
    virtual ~PostingListReader();

    virtual bool next() = 0; // false after the last row
    virtual bool isNull(Column column) const = 0;
    virtual qint64 integer(Column column) const = 0;
    // The text of a column (empty for null), valid until the next row.
    virtual QByteArrayView utf8(Column column) const = 0;
    virtual QDate day(Column column) const = 0; // invalid for null

    // The list's SELECT with its markers (Dialect) and its values in order, as both back-ends run it.
    static QString sqlText(const Filter &filter, QVariantList *values);

protected:
    explicit PostingListReader(Database &db) : m_db(db) {}
    Database &m_db;
};

} // namespace server
