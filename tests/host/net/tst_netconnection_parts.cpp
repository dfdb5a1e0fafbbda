#include "host/data/clientdataset.h"
#include "host/data/packetloader.h"
#include "host/net/netconnection.h"
#include "host/session.h"
#include "support/cuttingproxy.h"
#include "support/demoserver.h"
#include "support/testcertificates.h"
#include "support/testsessions.h"

#include <QCborMap>

#include "core/datapacket.h"
#include "core/serverresult.h"

#include <QtTest>

// A list that the server sends in parts, loaded by the client straight into a dataset: whole
// and in order, or not at all when the call fails on the way.
class tst_netconnection_parts : public QObject
{
    Q_OBJECT

private:
    static bool startWith(DemoServer &s, const QStringList &options)
    {
        s.server = std::make_unique<ServerProcess>(s.db.address(), true, options);
        return s.server->start();
    }

    // 100 postings with the demo's 38, on the demo's processing date in branch 0001.
    static bool addPostings(const TestDatabase &db)
    {
        return db.exec(QStringLiteral(
                           "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 62)"
                           " INSERT INTO LANCDESP (NRSEQLANCDESP, CDTIPODESP, DSLANCDESP, CDEMPRESA, CDFILIAL, CDCENTCUST,"
                           " DTLANCDESP, VRLANCDESP, NRLANCCONT, DTINCLUSAO, CDOPERADOR)"
                           " SELECT 100000 + I, 1, 'Despesa em partes', '01', '0001', '0001', ?, 100 + I, NULL,"
                           " '2026-01-01 00:00:00', NULL FROM N"),
                       {QDate::currentDate().addDays(-3).toString(u"yyyy-MM-dd")});
    }

    static void pointAt(TNetConnection &net, const ServerProcess &server, quint16 port = 0)
    {
        net.ServerName = QStringLiteral("QVR56200.rdmLancDesp");
        net.SetHost(server.host());
        net.SetPort(port ? port : server.port());
        Session::instance().sessionToken = server.sessionToken();
    }

    static QVariantList listArgs(const QString &branches = QStringLiteral("T"))
    {
        return {QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 1, 1), QTime(0, 0)), -0.001, 0.001,
                QStringLiteral("T"), branches, QString()};
    }

    // The list as one frame: the general call, which asks for no parts.
    static QList<core::Row> singleFrameRows(TNetConnection &net, const QVariantList &args)
    {
        const auto result = core::ServerResult::fromCbor(net.AppServerCall(QStringLiteral("GetLancamentos"), args));
        if (!result || result->failed)
            return {};
        return core::DataPacket::fromCbor(result->data)->rows;
    }

    static void load(TNetConnection &net, ClientDataSet &cds, const QVariantList &args)
    {
        PacketLoader loader(cds);
        auto packet = net.AppServerCallPacket(QStringLiteral("GetLancamentos"), args, &loader);
        if (!packet)
            throw std::runtime_error(packet.error().toStdString());
        loader.finish(std::move(packet).value());
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldLoadAListSentInPartsWholeAndInOrder_data() { addDatabaseKinds(); }
    void shouldLoadAListSentInPartsWholeAndInOrder()
    {
        QFETCH(QString, kind);
        DemoServer s(kind);
        if (!s.db.available())
            QSKIP(qPrintable(s.db.skipReason()));
        QVERIFY2(startWith(s, {QStringLiteral("--list-part-rows"), QStringLiteral("6")}), qPrintable(s.server->error()));
        QVERIFY(addPostings(s.db));
        TNetConnection net;
        pointAt(net, *s.server);
        const QList<core::Row> expected = singleFrameRows(net, listArgs());
        QCOMPARE(expected.size(), 100);
        // When the list comes in 16 parts and the closing frame, into a dataset and as rows
        ClientDataSet cds;
        load(net, cds, listArgs());
        const auto rows = net.AppServerCallPacket(QStringLiteral("GetLancamentos"), listArgs());
        // Then both hold every row once, in the server's order
        QCOMPARE(cds.RecordCount(), 100);
        QCOMPARE(cds.ToPacket().rows, expected);
        QVERIFY(rows.ok());
        QCOMPARE(rows->rows, expected);
    }

    void shouldLoadAListSentInPartsOverTls_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("extra"); // postings beyond the 100
        QTest::newRow("sqlite") << QStringLiteral("sqlite") << 0;
        QTest::newRow("postgres") << QStringLiteral("postgres") << 0;
        // an answer many times what the workstation's socket holds for it at once
        QTest::newRow("sqlite, 4,000 more") << QStringLiteral("sqlite") << 4000;
    }
    void shouldLoadAListSentInPartsOverTls()
    {
        // Given a server that speaks TLS (on PostgreSQL with its database pool)
        QFETCH(QString, kind);
        QFETCH(int, extra);
        TestCertificates certificates;
        QVERIFY2(certificates.ok(), qPrintable(certificates.error()));
        DemoServer s(kind);
        if (!s.db.available())
            QSKIP(qPrintable(s.db.skipReason()));
        QVERIFY2(startWith(s, {QStringLiteral("--list-part-rows"), QStringLiteral("6"), QStringLiteral("--tls-cert"),
                               certificates.serverCertificate(), QStringLiteral("--tls-key"), certificates.serverKey()}),
                 qPrintable(s.server->error()));
        QVERIFY(addPostings(s.db));
        if (extra > 0)
            QVERIFY(s.db.exec(QStringLiteral(
                "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1)"
                " INSERT INTO LANCDESP (NRSEQLANCDESP, CDTIPODESP, DSLANCDESP, CDEMPRESA, CDFILIAL, CDCENTCUST,"
                " DTLANCDESP, VRLANCDESP, NRLANCCONT, DTINCLUSAO, CDOPERADOR)"
                " SELECT 200000 + I, 2, 'Despesa em partes, uma de muitas, com descrição longa o bastante', '01',"
                " '0001', '0001', '2025-06-01', 100 + I, NULL, '2026-01-01 00:00:00', NULL FROM N").arg(extra)));
        TNetConnection session;
        session.ServerName = QStringLiteral("session");
        session.SetHost(s.server->host());
        session.SetPort(s.server->port());
        session.SetServerTrust(TServerTrust{certificates.caFile(), {}});
        Session::instance().sessionToken.clear();
        Session::instance().sessionToken =
            session.AppServerCall(QStringLiteral("signIn"), {testsessions::kLogin, testsessions::kPassword, testsessions::kWorkstation})
                .toMap()
                .value(QStringLiteral("data"))
                .toMap()
                .value(QStringLiteral("token"))
                .toString();
        QVERIFY(!Session::instance().sessionToken.isEmpty());
        TNetConnection net;
        net.ServerName = QStringLiteral("QVR56200.rdmLancDesp");
        net.SetHost(s.server->host());
        net.SetPort(s.server->port());
        net.SetServerTrust(TServerTrust{certificates.caFile(), {}});
        // When the list is loaded in its parts, Then it is the one-frame list, row for row
        const QList<core::Row> expected = singleFrameRows(net, listArgs());
        QCOMPARE(expected.size(), 100 + extra);
        ClientDataSet cds;
        load(net, cds, listArgs());
        QCOMPARE(cds.ToPacket().rows, expected);
    }

    void shouldLeaveTheDatasetAsItWasWhenTheConnectionBreaksMidway_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("connection cut") << int(CuttingProxy::Mode::Cut)
                                        << QStringLiteral("A conexão com o servidor de aplicação em 127.0.0.1:%1 foi "
                                                          "interrompida; tente de novo");
        QTest::newRow("server stops sending") << int(CuttingProxy::Mode::Stall)
                                              << QStringLiteral("O servidor de aplicação em 127.0.0.1:%1 não respondeu "
                                                                "em 2 segundos");
    }
    void shouldLeaveTheDatasetAsItWasWhenTheConnectionBreaksMidway()
    {
        QFETCH(int, mode);
        QFETCH(QString, message);
        DemoServer s(QStringLiteral("sqlite"));
        QVERIFY2(startWith(s, {QStringLiteral("--list-part-rows"), QStringLiteral("4")}), qPrintable(s.server->error()));
        QVERIFY(addPostings(s.db));
        CuttingProxy proxy(s.server->host(), s.server->port());
        QVERIFY(proxy.start());
        TNetConnection net;
        pointAt(net, *s.server, proxy.port());
        net.SetCallTimeout(1500);
        // Given a dataset loaded with the postings of one branch, and the bytes a whole list
        // takes on a new connection
        ClientDataSet cds;
        load(net, cds, listArgs(QStringLiteral("0002")));
        const core::DataPacket before = cds.ToPacket();
        QVERIFY(before.rows.size() > 0 && before.rows.size() < 100);
        net.SetConnected(false);
        load(net, cds, listArgs());
        QCOMPARE(cds.RecordCount(), 100);
        const qint64 whole = proxy.serverBytes();
        net.SetConnected(false);
        load(net, cds, listArgs(QStringLiteral("0002")));
        QCOMPARE(cds.ToPacket().rows, before.rows);
        net.SetConnected(false);

        // When the next whole list breaks off after half its bytes (many parts have come)
        proxy.breakAfter(whole / 2, CuttingProxy::Mode(mode));
        try {
            load(net, cds, listArgs());
            QFAIL("the call should have failed");
        } catch (const ENetError &e) {
            // Then the call fails with the message, and the dataset is as it was
            QVERIFY2(e.message().startsWith(message.arg(proxy.port())), qPrintable(e.message()));
        }
        QCOMPARE(proxy.serverBytes(), whole / 2);
        QCOMPARE(cds.ToPacket().fields, before.fields);
        QCOMPARE(cds.ToPacket().rows, before.rows);

        // And the next call, on a new connection, loads the list whole
        proxy.breakAfter(-1, CuttingProxy::Mode::Pass);
        load(net, cds, listArgs());
        QCOMPARE(cds.RecordCount(), 100);
    }

    void shouldLeaveTheDatasetAsItWasWhenTheListIsLongerThanAnAnswerMayBe_data() { addDatabaseKinds(); }
    void shouldLeaveTheDatasetAsItWasWhenTheListIsLongerThanAnAnswerMayBe()
    {
        QFETCH(QString, kind);
        DemoServer s(kind);
        if (!s.db.available())
            QSKIP(qPrintable(s.db.skipReason()));
        QVERIFY2(startWith(s, {QStringLiteral("--list-part-rows"), QStringLiteral("5"), QStringLiteral("--max-list-rows"),
                               QStringLiteral("99")}),
                 qPrintable(s.server->error()));
        QVERIFY(addPostings(s.db));
        TNetConnection net;
        pointAt(net, *s.server);
        ClientDataSet cds;
        load(net, cds, listArgs(QStringLiteral("0002")));
        const core::DataPacket before = cds.ToPacket();
        // When the whole list (100 postings, 19 parts before the refusal) is asked for
        PacketLoader loader(cds);
        const auto answer = net.AppServerCallPacket(QStringLiteral("GetLancamentos"), listArgs(), &loader);
        // Then the answer is the refusal, and the dataset is as it was
        QVERIFY(!answer.ok());
        QCOMPARE(answer.error(), QStringLiteral("A consulta selecionou mais lançamentos do que uma resposta pode levar "
                                                "(no máximo 99); restrinja o período ou os filtros."));
        QCOMPARE(cds.ToPacket().rows, before.rows);
        QVERIFY(net.Connected());
    }
};

QTEST_GUILESS_MAIN(tst_netconnection_parts)
#include "tst_netconnection_parts.moc"
