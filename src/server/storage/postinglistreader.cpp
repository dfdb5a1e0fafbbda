/*
 * Streams the postings that match a filter, ordered by day and number, straight from the database
 * library's own handle. open() has sqlText() build the statement and its values, expands the
 * dialect's markers and picks the SQLite or the PostgreSQL reader. Each reader holds a read
 * transaction for its whole life; next() must have returned true before a column is read. Columns
 * are read by position, so the order of the SELECT list and the Column values must agree.
 */
#include "server/storage/postinglistreader.h"

#include "core/databasehint.h"
#include "core/sqldate.h"
#include "server/storage/database.h"
#include "server/storage/storageerror.h"

#include <QSqlDriver>
#include <QtEndian>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstring>

namespace server {

namespace {

// markers(3) gives "(?, ?, ?)". Callers skip an empty list, because PostgreSQL rejects "IN ()".
QString markers(qsizetype n)
{
    QString out = QStringLiteral("(");
    for (qsizetype i = 0; i < n; ++i)
        out += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return out + u')';
}

// The list's days are few and its rows many: each text is read once.
class DayCache
{
public:
    QDate day(QByteArrayView text)
    {
        // Rows come ordered by day, so remembering one text is enough. Only ten-byte texts, the
        // length of YYYY-MM-DD, are compared; any other length is parsed each time.
        if (text.size() == 10 && m_last.size() == 10 && std::memcmp(text.data(), m_last.data(), 10) == 0)
            return m_lastDay;
        // A copy is kept because the view points into SQLite's row buffer, which the next step may
        // overwrite.
        m_last = text.toByteArray();
        m_lastDay = core::sqlDay(QString::fromUtf8(text));
        return m_lastDay;
    }

private:
    QByteArray m_last;
    QDate m_lastDay;
};

// The reader's read transaction, held as each reader's first member: begun before its
// statement is prepared, ended after the statement is gone. Rows are read with one virtual
// call per value, not two through a reader wrapped around the reader.
class ReadTransaction
{
public:
    explicit ReadTransaction(Database &db) : m_db(db)
    {
        // REPEATABLE READ gives all batches of the cursor one snapshot, so a save made during the
        // reading can neither appear in nor vanish from later batches. SQLite's plain BEGIN takes
        // no write lock.
        db.control(db.isPostgres() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                                   : QStringLiteral("BEGIN"));
    }
    ~ReadTransaction()
    {
        // A destructor must not throw, so a failed COMMIT marks the connection broken instead.
        try {
            m_db.control(QStringLiteral("COMMIT"));
        } catch (const StorageError &) {
            m_db.markBroken();
        }
    }
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    Database &m_db;
};

// ---- SQLite ----

class SqlitePostingListReader final : public PostingListReader
{
public:
    SqlitePostingListReader(Database &db, sqlite3 *handle, const QByteArray &sql, const QVariantList &values)
        : PostingListReader(db), m_transaction(db), m_handle(handle)
    {
        if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &m_statement, nullptr) != SQLITE_OK)
            fail(QStringLiteral("falha ao preparar comando SQL"));
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values.at(i);
            int rc = SQLITE_OK;
            if (v.isNull()) {
                // SQLite numbers parameters from 1, the list from 0.
                rc = sqlite3_bind_null(m_statement, i + 1);
            } else if (v.typeId() == QMetaType::QString) {
                const QByteArray text = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since text is destroyed at the end
                // of this branch.
                rc = sqlite3_bind_text(m_statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_int64(m_statement, i + 1, v.toLongLong());
            }
            if (rc != SQLITE_OK)
                fail(QStringLiteral("falha ao executar comando SQL"));
        }
    }
    // The destructor body runs before members are destroyed, which is how the statement is gone
    // before m_transaction commits.
    ~SqlitePostingListReader() override { sqlite3_finalize(m_statement); }

    bool next() override
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail(QStringLiteral("falha ao executar comando SQL"));
    }
    bool isNull(Column column) const override { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    qint64 integer(Column column) const override
    {
        // sqlite3_column_int64 would cut a real off: 12.6 would read as 12, while rounding gives
        // 13. A NULL reads as 0.
        if (sqlite3_column_type(m_statement, column) == SQLITE_FLOAT)
            return qRound64(sqlite3_column_double(m_statement, column)); // as the SQL module reads a real
        return sqlite3_column_int64(m_statement, column);
    }
    QByteArrayView utf8(Column column) const override
    {
        // The text is asked for before its length, because this call may convert the value and so
        // change the byte count. The view is valid only until the next step.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        if (!text)
            return {};
        return QByteArrayView(text, sqlite3_column_bytes(m_statement, column));
    }
    QDate day(Column column) const override
    {
        if (isNull(column))
            return {};
        return m_days.day(utf8(column));
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw StorageError(core::databaseFailureText(what, QString::fromUtf8(sqlite3_errmsg(m_handle))));
    }

    ReadTransaction m_transaction;
    sqlite3 *m_handle;
    sqlite3_stmt *m_statement = nullptr;
    // Mutable because day() is const yet updates the cache.
    mutable DayCache m_days;
};

// ---- PostgreSQL ----

// Reads through a cursor in batches of binary rows: the whole answer never sits in libpq at once,
// and numbers and days need no text conversion.
class PostgresPostingListReader final : public PostingListReader
{
public:
    // Must equal the count written in the FETCH statement: next() takes a batch smaller than this
    // as the last one.
    static constexpr int kBatch = 20000;
    // The type numbers of PostgreSQL's built-in types this reader decodes.
    enum Oid : ::Oid { Int8 = 20, Int2 = 21, Int4 = 23, Text = 25, Varchar = 1043, Bpchar = 1042, Date = 1082 };

    PostgresPostingListReader(Database &db, PGconn *conn, const QString &sql, const QVariantList &values)
        : PostingListReader(db), m_transaction(db), m_conn(conn)
    {
        // '?' markers become $1, $2, ... (the list's text has none inside quotes).
        QByteArray text = "DECLARE gestao_lista NO SCROLL CURSOR FOR ";
        int n = 0;
        for (const QChar c : sql) {
            if (c == u'?')
                text += '$' + QByteArray::number(++n);
            else
                text += QString(c).toUtf8();
        }
        // Owns the bytes that pointers refers to, so it must live until PQexecParams returns.
        std::vector<QByteArray> texts;
        texts.reserve(size_t(values.size()));
        std::vector<const char *> pointers;
        for (const QVariant &v : values) {
            // Numbers are sent as decimal text too; with no parameter types given, the server
            // infers them from the columns they are compared with.
            texts.push_back(v.typeId() == QMetaType::QString ? v.toString().toUtf8() : QByteArray::number(v.toLongLong()));
            pointers.push_back(texts.back().constData());
        }
        PGresult *declared = PQexecParams(m_conn, text.constData(), int(pointers.size()), nullptr, pointers.data(),
                                          nullptr, nullptr, 0);
        check(declared, PGRES_COMMAND_OK);
        PQclear(declared);
        m_open = true;
    }
    ~PostgresPostingListReader() override
    {
        if (m_result)
            PQclear(m_result);
        // In a failed transaction the server would refuse CLOSE; the cursor then goes when
        // m_transaction ends the transaction.
        if (m_open && PQtransactionStatus(m_conn) == PQTRANS_INTRANS)
            PQclear(PQexec(m_conn, "CLOSE gestao_lista"));
    }

    bool next() override
    {
        // m_row starts at -1 and m_rows at 0, so the first call falls through to a fetch. In a
        // full batch rows 0 to 19999 are served here, and the next call fetches again.
        if (++m_row < m_rows)
            return true;
        if (m_done)
            return false;
        if (m_result)
            PQclear(m_result);
        // The final 1 asks for binary results, which integer() and day() depend on.
        m_result = PQexecParams(m_conn, "FETCH FORWARD 20000 FROM gestao_lista", 0, nullptr, nullptr, nullptr,
                                nullptr, 1);
        check(m_result, PGRES_TUPLES_OK);
        // The types are the same in every batch, and even an empty one describes its columns, so
        // they are read once.
        if (m_types.empty()) {
            for (int c = 0; c < PQnfields(m_result); ++c)
                m_types.push_back(PQftype(m_result, c));
        }
        m_rows = PQntuples(m_result);
        m_row = 0;
        // 45000 rows come as 20000, 20000 and 5000, and the short batch ends the reading without
        // another fetch. With exactly 40000, a third fetch returns nothing and ends it.
        m_done = m_rows < kBatch;
        return m_rows > 0;
    }
    bool isNull(Column column) const override { return PQgetisnull(m_result, m_row, column); }
    qint64 integer(Column column) const override
    {
        if (isNull(column))
            return 0;
        const char *v = PQgetvalue(m_result, m_row, column);
        // Binary integers arrive in network byte order, with a width set by the column's type. An
        // unexpected type throws, since its bytes would otherwise be read as a wrong number.
        switch (m_types[size_t(column)]) {
        case Int8: return qFromBigEndian<qint64>(v);
        case Int4: return qFromBigEndian<qint32>(v);
        case Int2: return qFromBigEndian<qint16>(v);
        default: throw StorageError(QStringLiteral("coluna %1 da lista com tipo inesperado").arg(int(column)));
        }
    }
    QByteArrayView utf8(Column column) const override
    {
        if (isNull(column))
            return {};
        return QByteArrayView(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
    }
    QDate day(Column column) const override
    {
        if (isNull(column))
            return {};
        if (m_types[size_t(column)] != Date)
            throw StorageError(QStringLiteral("coluna %1 da lista com tipo inesperado").arg(int(column)));
        // Days since 2000-01-01.
        return QDate::fromJulianDay(2451545 + qFromBigEndian<qint32>(PQgetvalue(m_result, m_row, column)));
    }

private:
    // Throws unless the result has the wanted status. A failed m_result is left for the destructor
    // to clear; any other result is cleared here, after its message has been copied out.
    void check(PGresult *result, ExecStatusType wanted)
    {
        if (PQresultStatus(result) == wanted)
            return;
        const QString detail = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        if (result != m_result)
            PQclear(result);
        throw StorageError(core::databaseFailureText(QStringLiteral("falha ao executar comando SQL"), detail));
    }

    ReadTransaction m_transaction;
    PGconn *m_conn;
    PGresult *m_result = nullptr;
    std::vector<::Oid> m_types;
    int m_rows = 0;
    int m_row = -1;
    bool m_done = false;
    bool m_open = false;
};

} // namespace

PostingListReader::~PostingListReader() = default;

// Values must be appended in the order their markers appear in the text, since both engines bind
// by position. The earlier content of values is replaced, and both day limits are inclusive.
QString PostingListReader::sqlText(const Filter &filter, QVariantList *values)
{
    QString sql = QStringLiteral("SELECT L.CDTIPODESP, L.DSLANCDESP, L.CDEMPRESA, L.DTLANCDESP,"
                                 " COALESCE(L.NRLANCCONT, ''), L.CDFILIAL, L.CDCENTCUST,"
                                 " L.VRLANCDESP, L.NRSEQLANCDESP FROM LANCDESP L"
                                 " WHERE L.DTLANCDESP >= {date} AND L.DTLANCDESP <= {date}");
    *values = {filter.from.toString(u"yyyy-MM-dd"), filter.to.toString(u"yyyy-MM-dd")};
    if (filter.cents) {
        sql += QStringLiteral(" AND L.VRLANCDESP >= ? AND L.VRLANCDESP <= ?");
        *values << filter.cents->first << filter.cents->second;
    }
    // An empty list of branches, like one of types below, means no restriction.
    if (!filter.branches.isEmpty()) {
        sql += QStringLiteral(" AND L.CDFILIAL IN ") + markers(filter.branches.size());
        for (const QString &code : filter.branches)
            *values << code;
    }
    if (!filter.types.isEmpty()) {
        sql += QStringLiteral(" AND L.CDTIPODESP IN ") + markers(filter.types.size());
        for (qint64 code : filter.types)
            *values << code;
    }
    // The number settles the order within a day, so the same rows come in the same order each
    // time.
    return sql + QStringLiteral(" ORDER BY L.DTLANCDESP, L.NRSEQLANCDESP");
}

// The connection must outlive the reader and have no transaction open, as SQLite refuses a BEGIN
// inside another. On PostgreSQL the fixed cursor name also allows just one reader at a time per
// connection.
std::unique_ptr<PostingListReader> PostingListReader::open(Database &db, const Filter &filter)
{
    QVariantList values;
    const QString sql = db.dialect().sql(sqlText(filter, &values));
    const QVariant h = db.handle().driver() ? db.handle().driver()->handle() : QVariant();
    if (db.isPostgres()) {
        // The driver declares the handle under libpq's struct name.
        const bool isPgConn = h.isValid() && (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0);
        // The variant's data is the pointer itself, hence the extra dereference. The cast is made
        // only after the type name matched, because it checks nothing on its own.
        PGconn *conn = isPgConn ? *static_cast<PGconn *const *>(h.constData()) : nullptr;
        if (!conn)
            throw StorageError(QStringLiteral("conexão PostgreSQL inacessível para a leitura da lista"));
        return std::make_unique<PostgresPostingListReader>(db, conn, sql, values);
    }
    sqlite3 *handle = db.sqliteHandle();
    if (!handle)
        throw StorageError(QStringLiteral("conexão SQLite inacessível para a leitura da lista"));
    return std::make_unique<SqlitePostingListReader>(db, handle, sql.toUtf8(), values);
}

} // namespace server
