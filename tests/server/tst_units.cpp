#include "core/sqldate.h"
#include "server/app/serveroptions.h"
#include "server/rules/accountinggenerator.h"
#include "server/rules/codefilter.h"
#include "server/rules/money.h"
#include "core/sqldate.h"
#include "core/databaseaddress.h"
#include "server/net/partrelay.h"
#include "server/storage/dialect.h"

#include <QtTest>

#include <thread>

using namespace server;

// The server's pure parts, in-process.
class tst_units : public QObject
{
    Q_OBJECT

private slots:
    void shouldRelayPartsInOrderToTheServingThreadAndStopWhenOneIsNotSent()
    {
        // Given work on another thread that relays 50 parts, and a sender that refuses the 31st
        PartRelay relay;
        const auto servingThread = std::this_thread::get_id();
        QList<QByteArray> sent;
        bool onServingThread = true;
        int relayed = 0;
        std::thread::id workThread;
        relay.serve(
            [&] {
                workThread = std::this_thread::get_id();
                for (int i = 0; i < 50; ++i) {
                    ++relayed;
                    if (!relay.relay(7, QByteArray::number(i)))
                        return;
                }
            },
            [&](quint64 id, const QByteArray &packet) {
                onServingThread = onServingThread && std::this_thread::get_id() == servingThread && id == 7;
                if (sent.size() == 30)
                    return false;
                sent << packet;
                return true;
            });
        // Then the parts were sent in order by the serving thread, and the work stopped at the refusal
        QVERIFY(workThread != servingThread);
        QVERIFY(onServingThread);
        QCOMPARE(relayed, 31);
        QCOMPARE(sent.size(), 30);
        for (int i = 0; i < 30; ++i)
            QCOMPARE(sent.at(i), QByteArray::number(i));
        // And an exception of the work reaches the serving thread
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 relay.serve([] { throw std::runtime_error("falha"); },
                                             [](quint64, const QByteArray &) { return true; }));
    }

    void shouldFormatAmountsLikeTheBalanceMessage_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("150") << qint64(15000) << QStringLiteral("150,00");
        QTest::newRow("no thousands separator") << qint64(123450) << QStringLiteral("1234,50");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0,00");
        QTest::newRow("one cent") << qint64(1) << QStringLiteral("0,01");
        QTest::newRow("negative") << qint64(-1205) << QStringLiteral("-12,05");
        QTest::newRow("largest") << qint64(99999999999) << QStringLiteral("999999999,99");
    }
    void shouldFormatAmountsLikeTheBalanceMessage()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(formatAmount(cents), text);
    }

    void shouldReportAnUnbalancedEntry()
    {
        AccountingLine d{1, "3.1", "", "", u'D', 1000, "", ""};
        AccountingLine c{2, "1.1", "", "", u'C', 1000, "", ""};
        QVERIFY(AccountingGenerator::checkBalanced({d, c}).isEmpty());
        c.cents = 999;
        const auto errors = AccountingGenerator::checkBalanced({d, c});
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().code, accountingerror::Unbalanced);
        QCOMPARE(AccountingGenerator::checkBalanced({}).size(), 1);
    }

    void shouldReportAStandardHistoryThatDoesNotExist()
    {
        Posting p;
        p.cents = 500;
        p.description = QStringLiteral("Teste");
        TypeInfo t;
        t.account = QStringLiteral("3.1.01.001");
        t.accountInChart = true;
        t.history = QStringLiteral("777");
        BranchInfo b;
        b.cashAccount = QStringLiteral("1.1.01.001");
        b.cashAccountInChart = true;
        const Accounting a = AccountingGenerator::generate(p, t, b, QStringLiteral("Adm"));
        QCOMPARE(a.errors.size(), 1);
        QCOMPARE(a.errors.first().code, accountingerror::HistoryNotFound);
        QCOMPARE(a.lines.first().historyText, QStringLiteral("Teste"));
    }

    void shouldReadSelectionArguments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode"); // 0 all, 1 none, 2 codes, -1 error
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("T") << "T" << 0 << QStringList{};
        QTest::newRow("empty") << "" << 1 << QStringList{};
        QTest::newRow("one code as typed") << "00 1" << 2 << QStringList{"00 1"};
        QTest::newRow("list") << "0001,0003,0001" << 2 << QStringList{"0001", "0003"};
        QTest::newRow("empty item") << "0001," << -1 << QStringList{};
        QTest::newRow("blank") << "0001, 0002" << -1 << QStringList{};
    }
    void shouldReadSelectionArguments()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(QStringList, codes);
        const auto f = readCodeFilter(text, CodeFilter::Mode::None, QStringLiteral("filiais"));
        QCOMPARE(f.ok(), mode >= 0);
        if (!f.ok())
            return;
        QCOMPARE(int(f->mode), mode);
        QCOMPARE(f->codes, codes);
    }

    void shouldRefuseTooLongSelections()
    {
        QStringList many;
        for (int i = 0; i <= kMaxSelectionCodes; ++i)
            many << QString::number(i);
        QVERIFY(!readCodeFilter(many.join(u','), CodeFilter::Mode::All, QStringLiteral("filiais")).ok());
    }

    void shouldParseDatabaseAddressesAndHideThePassword()
    {
        auto sqlite = core::DatabaseAddress::parse(QStringLiteral("/var/lib/gestao/gestao.db"));
        QVERIFY(sqlite.ok() && !sqlite->isPostgres());
        QCOMPARE(sqlite->sqlitePath, QStringLiteral("/var/lib/gestao/gestao.db"));
        auto pg = core::DatabaseAddress::parse(QStringLiteral("postgresql://gestao:p%40ss@db.local:5433/empresa?sslmode=require"));
        QVERIFY(pg.ok() && pg->isPostgres());
        QCOMPARE(pg->password, QStringLiteral("p@ss"));
        QCOMPARE(pg->port, 5433);
        QCOMPARE(pg->database, QStringLiteral("empresa"));
        QCOMPARE(pg->connectOptions, QStringLiteral("sslmode=require"));
        QCOMPARE(pg->redacted(), QStringLiteral("postgresql://gestao:***@db.local:5433/empresa"));
        QVERIFY(!core::DatabaseAddress::parse(QStringLiteral("postgresql://h/db?options=-c%20x")).ok());
        QVERIFY(!core::DatabaseAddress::parse(QStringLiteral("postgresql://h/db?sslmode=a;b")).ok());
        QVERIFY(!core::DatabaseAddress::parse(QString()).ok());
    }

    void shouldParseTheCommandLine()
    {
        auto o = ServerOptions::parse({"--listen", "0.0.0.0:9000", "--database", "/tmp/x.db", "--demo"});
        QVERIFY(o.ok());
        QCOMPARE(o->port, quint16(9000));
        QCOMPARE(o->listenAddress, QHostAddress(QStringLiteral("0.0.0.0")));
        QVERIFY(o->demo);
        auto defaults = ServerOptions::parse({"--database=/tmp/x.db"});
        QVERIFY(defaults.ok());
        QCOMPARE(defaults->port, quint16(8765));
        QCOMPARE(defaults->listenAddress, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(defaults->limits.listing.maxRows, 5000000);
        QCOMPARE(defaults->limits.listing.partRows, 10000);
        auto lists = ServerOptions::parse({"--database=/tmp/x.db", "--max-list-rows", "12000000", "--list-part-rows", "500"});
        QVERIFY(lists.ok());
        QCOMPARE(lists->limits.listing.maxRows, 12000000);
        QCOMPARE(lists->limits.listing.partRows, 500);
        QVERIFY(!ServerOptions::parse({"--listen", "nowhere.invalid:1", "--database", "x"}).ok());
        QVERIFY(!ServerOptions::parse({"--listen", "1234", "--database", "x"}).ok());
        auto ipv6 = ServerOptions::parse({"--listen", "[::1]:9001", "--database", "x"});
        QVERIFY(ipv6.ok());
        QCOMPARE(ipv6->listenAddress, QHostAddress(QHostAddress::LocalHostIPv6));
        QCOMPARE(ipv6->port, quint16(9001));
        auto name = ServerOptions::parse({"--listen", "localhost:9002", "--database", "x"});
        QVERIFY(name.ok());
        QCOMPARE(name->listenAddress, QHostAddress(QHostAddress::LocalHost));
        QVERIFY(ServerOptions::parse({"--version"})->version);
    }

    void shouldTakeTheDatabaseFromTheEnvironmentWhenNotGiven()
    {
        // Given no --database and an address in GESTAO_DATABASE
        qunsetenv("GESTAO_DATABASE");
        QVERIFY(!ServerOptions::parse({"--listen", "127.0.0.1:0"}).ok());
        qputenv("GESTAO_DATABASE", "postgresql://gestao:segredo@db/empresa");
        // Then the environment's address is used, and --database still wins over it
        auto fromEnv = ServerOptions::parse({"--listen", "127.0.0.1:0"});
        auto explicitOne = ServerOptions::parse({"--database", "/tmp/y.db"});
        qunsetenv("GESTAO_DATABASE");
        QVERIFY(fromEnv.ok());
        QCOMPARE(fromEnv->database, QStringLiteral("postgresql://gestao:segredo@db/empresa"));
        QVERIFY(explicitOne.ok());
        QCOMPARE(explicitOne->database, QStringLiteral("/tmp/y.db"));
    }

    void shouldKeepDialectDifferencesInTheMarkers()
    {
        const QString sql = QStringLiteral("SELECT 1 FROM T X WHERE D <= {date} AND S = {ts} {lock:X}");
        QCOMPARE(Dialect(false).sql(sql), QStringLiteral("SELECT 1 FROM T X WHERE D <= ? AND S = ? "));
        QCOMPARE(Dialect(true).sql(sql),
                 QStringLiteral("SELECT 1 FROM T X WHERE D <= CAST(? AS DATE) AND S = CAST(? AS TIMESTAMP) FOR UPDATE OF X"));
        QCOMPARE(core::sqlDate(QStringLiteral("2026-02-03")), QDate(2026, 2, 3));
        QCOMPARE(Dialect::timestampText(QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6))), QStringLiteral("2026-02-03 04:05:06"));
    }
};

QTEST_GUILESS_MAIN(tst_units)
#include "tst_units.moc"
