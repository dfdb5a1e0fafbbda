/*
 * Runs the storage layer in-process against test databases and checks results through its public
 * calls and plain SQL. The writer tests occupy the writer with one blocking save so that the
 * following ones queue up as a group, then judge each save by what its own thread got back and by
 * what a separate connection reads. The balance tests compare the ledger with sums taken straight
 * from the allotment and posting tables, after seeding, after direct changes and after a schema
 * upgrade. Worker threads only record outcomes; assertions run on the test's thread once they are
 * joined.
 */
#include "server/app/log.h"
#include "server/rules/ledger.h"
#include "server/seed/demoseed.h"
#include "server/storage/database.h"
#include "server/storage/groupcommitwriter.h"
#include "server/storage/migrations.h"
#include "server/storage/numbering.h"
#include "server/storage/postinglistreader.h"
#include "server/storage/storageerror.h"
#include "server/storage/transaction.h"
#include "support/demoserver.h"
#include "support/testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <thread>

using namespace server;

namespace {

// A writer on a file with one table T (X).
struct WriterFixture
{
    // Member order matters: the address is built from the file and the writer from the address,
    // and destruction runs backwards, so the writer goes before the file it writes to.
    TestDatabase file = TestDatabase::sqlite();
    core::DatabaseAddress address = createTable(file);
    GroupCommitWriter writer{address};
    // Set inside the blocking save and polled by the thread that started it, hence atomic.
    std::atomic<bool> holding{false};

    // Static because it runs while the members are still being initialised, before the writer
    // exists. Its connection closes on return, so the table is in place before the writer is
    // constructed.
    static core::DatabaseAddress createTable(const TestDatabase &file)
    {
        const core::DatabaseAddress address = *core::DatabaseAddress::parse(file.address());
        Database db(address, QStringLiteral("criacao"));
        db.execOnce(QStringLiteral("CREATE TABLE T (X INTEGER NOT NULL)"));
        return address;
    }

    // Keeps the writer busy, once it has started, until the given number of saves wait behind
    // it, so that those saves form one group together.
    std::thread holdWriterUntilQueued(int queued)
    {
        // The number must match the saves the test goes on to start: with 3, the loop ends when
        // three are waiting. A higher number would never be reached, and joining the thread would
        // hang.
        std::thread blocker([this, queued] {
            writer.run([&](Database &) {
                holding = true;
                while (writer.pending() < queued)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        });
        // Returning any earlier would let the test queue its saves before the blocking one is
        // running, and they could then be taken in different groups.
        while (!holding)
            std::this_thread::yield();
        // The caller must join this thread before the fixture goes away, since it uses the
        // fixture's members.
        return blocker;
    }

    // Reads through a connection of its own, so it sees what was really committed and nothing
    // still open in the writer. Sorting by X keeps the comparison independent of the order of the
    // saves.
    QList<QVariantList> values()
    {
        Database check(address, QStringLiteral("conferencia"));
        return check.rows(QStringLiteral("SELECT X FROM T ORDER BY X"));
    }
};

// The table name is joined into the text because SQL cannot bind an identifier; pass fixed names
// only.
int rowsOf(Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// Every branch and cost centre, and the balance at each day, computed from the allotments and
// postings themselves.
qint64 directBalance(Database &db, const QString &branch, const QString &centre, const QDate &day)
{
    // The same three values are bound twice, once for each subquery. A day includes its own
    // entries, and COALESCE turns an empty sum into 0, as NULL in either half would make the whole
    // difference NULL. Allotments of 12345 and postings of 999 give 11346.
    const QString d = Dialect::dateText(day);
    return db.scalar(QStringLiteral("SELECT (SELECT CAST(COALESCE(SUM(VRSUPR), 0) AS BIGINT) FROM SUPRCAIXA"
                                    "  WHERE CDFILIAL = ? AND CDCENTCUST = ? AND DTSUPR <= {date})"
                                    " - (SELECT CAST(COALESCE(SUM(VRLANCDESP), 0) AS BIGINT) FROM LANCDESP"
                                    "  WHERE CDFILIAL = ? AND CDCENTCUST = ? AND DTLANCDESP <= {date})"),
                     {branch, centre, d, branch, centre, d})
        .toLongLong();
}

// The demo data on a database of the given kind, opened in-process.
struct DemoDatabase
{
    // Creates the file only. The connection waits for seed(), so a test can first ask whether this
    // kind of database is available and skip.
    explicit DemoDatabase(const QString &kind) : file(TestDatabase::create(kind)) {}

    // The schema has to be brought up to date before the demo rows can go in. The tests take a
    // false result as a failure, since they need freshly seeded data.
    bool seed()
    {
        db = std::make_unique<Database>(*core::DatabaseAddress::parse(file.address()), QStringLiteral("saldos"));
        Migrations::upgrade(*db);
        return DemoSeed::seedIfEmpty(*db, today);
    }

    // Declared before the connection, so the connection is closed first on destruction.
    TestDatabase file;
    // Read once, so that seeding and every later comparison agree on the date even if midnight
    // passes during the test.
    QDate today = QDate::currentDate();
    std::unique_ptr<Database> db;
};

// Checks each linked branch and cost centre on eight days, from 400 days back to 30 ahead. A
// failed check leaves only this helper: the test is marked as failed, but the caller carries on
// with its next statement.
void compareBalancesWithTheirSources(Database &db, const QDate &today)
{
    const auto links = db.rows(QStringLiteral("SELECT CDFILIAL, CDCENTCUST FROM CENTCUSTFIL"));
    // With no links the loop would compare nothing and the test would pass without having checked
    // anything.
    QVERIFY(!links.isEmpty());
    for (const QVariantList &link : links) {
        for (int offset : {-400, -60, -10, -3, -1, 0, 1, 30}) {
            const QDate day = today.addDays(offset);
            const QString branch = link.at(0).toString();
            const QString centre = link.at(1).toString();
            QCOMPARE(Ledger(db).balanceAt(branch, centre, day), directBalance(db, branch, centre, day));
        }
    }
}

} // namespace

// The storage layer in-process: the group-commit writer and the daily balances.
class tst_storage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLogEnabled(false); }

    // One group holds a save that commits, one that ends without committing and one that throws.
    // Only the row of the first may remain, and only the third caller may see an error.
    void shouldKeepEachSaveOfAGroupToItself()
    {
        WriterFixture f;
        GroupCommitWriter &writer = f.writer;
        std::thread blocker = f.holdWriterUntilQueued(3);
        // Plain variables are enough: each is written by one thread and read after that thread is
        // joined.
        bool storedOk = false, refusedOk = false;
        QString thrown;
        std::thread stored([&] {
            writer.run([](Database &db) {
                WriteTransaction tx(db);
                db.exec(QStringLiteral("INSERT INTO T (X) VALUES (1)"));
                tx.commit();
            });
            storedOk = true;
        });
        std::thread refused([&] {
            // Leaving the lambda without commit drops the insert, yet run() must return normally,
            // which is what refusedOk records.
            writer.run([](Database &db) {
                WriteTransaction tx(db);
                db.exec(QStringLiteral("INSERT INTO T (X) VALUES (2)"));
                // no commit: a refusal
            });
            refusedOk = true;
        });
        // The exception thrown inside the save has to come back out of run() on this thread. It is
        // caught here because one that escapes a thread's function ends the whole program.
        std::thread failing([&] {
            try {
                writer.run([](Database &db) {
                    WriteTransaction tx(db);
                    db.exec(QStringLiteral("INSERT INTO T (X) VALUES (3)"));
                    throw StorageError(QStringLiteral("falha de teste"));
                });
            } catch (const StorageError &e) {
                thrown = e.text();
            }
        });
        // The list holds pointers because std::thread cannot be copied.
        for (std::thread *t : {&blocker, &stored, &refused, &failing})
            t->join();
        QVERIFY(storedOk);
        QVERIFY(refusedOk);
        QCOMPARE(thrown, QStringLiteral("falha de teste"));
        QCOMPARE(f.values(), (QList<QVariantList>{{qlonglong(1)}}));
    }

    // The first save succeeds by its own account, but the second then rolls back the transaction
    // both share. The first caller must therefore get an error instead of a success for a row that
    // is gone.
    void shouldAnswerNoSaveOfAGroupWhoseTransactionWasLost()
    {
        WriterFixture f;
        GroupCommitWriter &writer = f.writer;
        std::thread blocker = f.holdWriterUntilQueued(2);
        QString firstError, secondError;
        std::thread first([&] {
            try {
                writer.run([](Database &db) {
                    WriteTransaction tx(db);
                    db.exec(QStringLiteral("INSERT INTO T (X) VALUES (1)"));
                    tx.commit();
                });
            } catch (const StorageError &e) {
                firstError = e.text();
            }
        });
        // Puts the first save in the queue ahead of the second, so that the rollback strikes after
        // the insert has been made.
        while (writer.pending() < 1)
            std::this_thread::yield();
        std::thread second([&] {
            try {
                // What the engine does by itself on some failures (disk full, I/O error).
                writer.run([](Database &db) { db.control(QStringLiteral("ROLLBACK")); });
            } catch (const StorageError &e) {
                secondError = e.text();
            }
        });
        for (std::thread *t : {&blocker, &first, &second})
            t->join();
        QVERIFY2(firstError.contains(QStringLiteral("nada foi gravado")), qPrintable(firstError));
        QVERIFY(!secondError.isEmpty());
        // the writer opens a new connection and goes on
        writer.run([](Database &db) {
            WriteTransaction tx(db);
            db.exec(QStringLiteral("INSERT INTO T (X) VALUES (4)"));
            tx.commit();
        });
        // The 4 alone shows both that the lost 1 did not come back and that the writer still
        // stores new saves.
        QCOMPARE(f.values(), (QList<QVariantList>{{qlonglong(4)}}));
    }

    void shouldHandOutPostingNumbersOnceAcrossBlocks()
    {
        // Threads taking numbers through several blocks, the next block reserved while the
        // current one is still in use.
        TestDatabase file = TestDatabase::sqlite();
        const core::DatabaseAddress address = *core::DatabaseAddress::parse(file.address());
        {
            Database db(address, QStringLiteral("criacao"));
            Migrations::upgrade(db);
        }
        GroupCommitWriter writer(address);
        constexpr int kThreads = 8;
        constexpr int kEach = 150;
        // Sized before the threads start, and each thread appends to its own inner vector only, so
        // no lock is needed.
        std::vector<std::vector<qint64>> taken(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The index is captured by value, since the loop changes it while the threads are
            // running.
            threads.emplace_back([&, t] {
                Database own(address, QStringLiteral("numeros-%1").arg(t));
                for (int i = 0; i < kEach; ++i)
                    taken[size_t(t)].push_back(Numbering(own, &writer).next(Numbering::Counter::Posting));
            });
        }
        for (auto &t : threads)
            t.join();
        std::set<qint64> all;
        for (const auto &numbers : taken) {
            // Within one thread the numbers must not go down. Equal ones would pass here and are
            // caught by the size of the set: 8 threads with 150 numbers each must leave 1200
            // distinct values.
            QVERIFY(std::is_sorted(numbers.begin(), numbers.end()));
            all.insert(numbers.begin(), numbers.end());
        }
        QCOMPARE(int(all.size()), kThreads * kEach);
        Database check(address, QStringLiteral("conferencia"));
        // every number handed out was reserved (and committed) first
        QVERIFY(Numbering(check).lastIssued(Numbering::Counter::Posting) >= *all.rbegin());
    }

    void shouldKeepDailyBalancesInStepWithEveryChange_data() { addDatabaseKinds(); }
    void shouldKeepDailyBalancesInStepWithEveryChange()
    {
        QFETCH(QString, kind);
        DemoDatabase demo(kind);
        if (!demo.file.available())
            QSKIP(qPrintable(demo.file.skipReason()));
        QVERIFY(demo.seed());
        Database &db = *demo.db;
        const QDate today = demo.today;
        // Checks the seeded state first, so that a later mismatch can be put down to the changes
        // below.
        compareBalancesWithTheirSources(db, today);

        // Changes made by anybody, straight in the tables.
        const QString day = Dialect::dateText(today.addDays(-2));
        // Together the two inserts raise the balance of branch 0001, centre 0001 by 12345 - 999 =
        // 11346 from two days ago onwards. Offset -3 must stay as it was, while -1 and later must
        // move.
        db.exec(QStringLiteral("INSERT INTO SUPRCAIXA (NRSEQSUPR, CDFILIAL, CDCENTCUST, DTSUPR, DSSUPR, VRSUPR)"
                               " VALUES (777001, '0001', '0001', {date}, 'Reforço', 12345)"),
                {day});
        db.exec(QStringLiteral("INSERT INTO LANCDESP (NRSEQLANCDESP, CDTIPODESP, DSLANCDESP, CDEMPRESA, CDFILIAL,"
                               " CDCENTCUST, DTLANCDESP, VRLANCDESP, DTINCLUSAO) VALUES"
                               " (777002, 1, 'Direto', '01', '0001', '0001', {date}, 999, {ts})"),
                {day, Dialect::timestampText(QDateTime::currentDateTime())});
        compareBalancesWithTheirSources(db, today);
        // Changes amount and date in one statement: the 999 must leave day -2 and 1999 must count
        // from day -20. At offset -10 the balance drops by 1999, at -1 by a further 1000.
        db.exec(QStringLiteral("UPDATE LANCDESP SET VRLANCDESP = 1999, DTLANCDESP = {date} WHERE NRSEQLANCDESP = 777002"),
                {Dialect::dateText(today.addDays(-20))});
        // Moves the 12345 between centres, so one balance has to fall and the other to rise.
        db.exec(QStringLiteral("UPDATE SUPRCAIXA SET CDCENTCUST = '0002' WHERE NRSEQSUPR = 777001"));
        compareBalancesWithTheirSources(db, today);
        db.exec(QStringLiteral("DELETE FROM LANCDESP WHERE NRSEQLANCDESP = 777002"));
        db.exec(QStringLiteral("DELETE FROM SUPRCAIXA WHERE NRSEQSUPR = 777001"));
        compareBalancesWithTheirSources(db, today);
    }

    void shouldReadAListByDateInOneWalkOfTheTable()
    {
        // Given the demo database on SQLite, its postings kept in list order
        DemoDatabase demo(QStringLiteral("sqlite"));
        QVERIFY(demo.seed());
        Database &db = *demo.db;
        const int postings = db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP")).toInt();
        QVERIFY(postings > 0);
        // When the list's own SELECT is planned
        PostingListReader::Filter filter;
        filter.from = demo.today.addDays(-30);
        filter.to = demo.today;
        QVariantList values;
        // The statement is prepared on the raw handle below, so the dialect's translation has to
        // be applied here by hand. The values are then bound in the order sqlText() listed them.
        const QString sql = db.dialect().sql(PostingListReader::sqlText(filter, &values));
        QSqlQuery plan(db.handle());
        QVERIFY(plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql));
        for (const QVariant &v : values)
            plan.addBindValue(v);
        QVERIFY(plan.exec());
        // SQLite returns one row for each step of the plan, with its description in the fourth
        // column, index 3.
        QStringList steps;
        while (plan.next())
            steps << plan.value(3).toString();
        // Then it is one search of the table's own key, with no index beside it and no sorting
        QCOMPARE(steps.size(), 1);
        QVERIFY2(steps.front().contains(QStringLiteral("USING PRIMARY KEY")), qPrintable(steps.join(QStringLiteral("; "))));
        // and every posting is read back in order, numbers still unique
        auto reader = PostingListReader::open(db, {demo.today.addDays(-4000), demo.today.addDays(4000), {}, {}, {}});
        int rows = 0;
        // A null date compares as earlier than any valid one, so the first row passes the order
        // check.
        QDate lastDay;
        qint64 lastNumber = 0;
        while (reader->next()) {
            const QDate day = reader->day(PostingListReader::Day);
            const qint64 number = reader->integer(PostingListReader::Sequence);
            // Order is by day, then by number. The strict comparison also rejects a row that is
            // read twice in succession.
            QVERIFY(day > lastDay || (day == lastDay && number > lastNumber));
            lastDay = day;
            lastNumber = number;
            ++rows;
        }
        // Lets go of the reader before the insert below uses the same connection.
        reader.reset();
        QCOMPARE(rows, postings);
        // Copies an existing posting under its own number but on another day. Day and number
        // together would be a new pair, so the refusal has to come from the number alone.
        QVERIFY_THROWS_EXCEPTION(StorageError,
                                 db.exec(QStringLiteral("INSERT INTO LANCDESP (NRSEQLANCDESP, CDTIPODESP, DSLANCDESP,"
                                                        " CDEMPRESA, CDFILIAL, CDCENTCUST, DTLANCDESP, VRLANCDESP,"
                                                        " DTINCLUSAO) SELECT NRSEQLANCDESP, CDTIPODESP, DSLANCDESP,"
                                                        " CDEMPRESA, CDFILIAL, CDCENTCUST, '2001-01-01', VRLANCDESP,"
                                                        " DTINCLUSAO FROM LANCDESP LIMIT 1")));
    }

    void shouldFillDailyBalancesWhenUpgradingAnOlderDatabase_data() { addDatabaseKinds(); }
    // Builds an old database by seeding the current schema and taking the later objects away
    // again, then upgrades it. No posting or allotment is written after that, so the balances can
    // only come from the upgrade itself.
    void shouldFillDailyBalancesWhenUpgradingAnOlderDatabase()
    {
        QFETCH(QString, kind);
        DemoDatabase demo(kind);
        if (!demo.file.available())
            QSKIP(qPrintable(demo.file.skipReason()));
        QVERIFY(demo.seed());
        Database &db = *demo.db;
        const QDate today = demo.today;
        // Back to the first version of the schema, postings and allotments kept.
        for (const char *index : {"IX_SUPRCAIXA_LIVRO", "IX_LANCDESP_LIVRO"})
            db.execOnce(QStringLiteral("DROP INDEX %1").arg(QLatin1StringView(index)));
        // On PostgreSQL, CASCADE removes the triggers along with the functions they call. SQLite
        // has only triggers, one for each table and event, with names such as
        // TG_SUPRCAIXA_SALDO_INS, six in all.
        if (db.isPostgres()) {
            db.execOnce(QStringLiteral("DROP FUNCTION FN_SUPRCAIXA_SALDO() CASCADE"));
            db.execOnce(QStringLiteral("DROP FUNCTION FN_LANCDESP_SALDO() CASCADE"));
        } else {
            for (const char *table : {"SUPRCAIXA", "LANCDESP"}) {
                for (const char *event : {"INS", "DEL", "UPD"})
                    db.execOnce(QStringLiteral("DROP TRIGGER TG_%1_SALDO_%2").arg(QLatin1StringView(table), QLatin1StringView(event)));
            }
        }
        db.execOnce(QStringLiteral("DROP TABLE SALDODIA"));
        for (const char *table : {"SESSAO", "OPERADORFILIAL", "OPERADOR"})
            db.execOnce(QStringLiteral("DROP TABLE %1").arg(QLatin1StringView(table)));
        db.execOnce(QStringLiteral("ALTER TABLE LANCDESPEXCL DROP COLUMN DSENDERECO"));
        // The recorded versions must go together with the objects, as they tell the upgrade where
        // to start.
        db.exec(QStringLiteral("DELETE FROM SCHEMA_VERSION WHERE NRVERSAO >= 2"));
        QCOMPARE(Migrations::currentVersion(db), 1);

        QCOMPARE(Migrations::upgrade(db), 1);
        QCOMPARE(Migrations::currentVersion(db), Migrations::latestVersion());
        // Proves that the dropped table exists again and that upgrading puts no operator in it.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM OPERADOR")).toInt(), 0);
        QVERIFY(rowsOf(db, QStringLiteral("SALDODIA")) > 0);
        compareBalancesWithTheirSources(db, today);
    }
};

// The tests need no GUI, so a core application is enough. The moc output is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_storage)
#include "tst_storage.moc"
