/*
 * Runs the client connection against real server processes on demo databases, except in the first
 * two tests, which need only a port with no listener. A test starts its server, then pointAt aims
 * the connection at it and puts the server's token in the Session singleton, and only then do
 * calls go out. Answers come back either as CBOR that ServerResult::fromCbor unpacks or, through
 * AppServerCallPacket, directly as rows. The later tests kill and restart the server, compare both
 * ways of loading a list, and read the database to see what a call left there.
 */
#include "host/net/netconnection.h"
#include "host/session.h"
#include "support/testsessions.h"
#include "support/demoserver.h"

#include "core/datapacket.h"
#include "core/serverresult.h"
#include "core/wirevalue.h"

#include <QCborMap>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

// The client end of the wire protocol against the real server.
class tst_netconnection : public QObject
{
    Q_OBJECT

private:
    // Binding to port 0 lets the system choose an unused port. The probe closes on return, so
    // nothing listens there afterwards, but nothing reserves the number either.
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // Only configures; the connection opens later, on SetConnected or the first call. The server
    // must already be running, because its port and token are read here. The token is shared by
    // the whole process, so pointing at another server replaces it.
    static void pointAt(TNetConnection &net, const ServerProcess &server)
    {
        net.ServerName = QStringLiteral("QVR56200.rdmLancDesp");
        net.SetHost(server.host());
        net.SetPort(server.port());
        Session::instance().sessionToken = server.sessionToken();
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldNotRaiseOnConnectButFailTheFirstCallNamingTheServer()
    {
        // Given a connection to a port nobody listens on, set not to raise
        const quint16 port = freePort();
        TNetConnection net;
        net.ServerName = QStringLiteral("QVR56200.rdmLancDesp");
        int beforeConnect = 0;
        // Host and port are set only inside the hook, so the address in the error message proves
        // that the hook runs before the address is used.
        net.BeforeConnect = [&] {
            ++beforeConnect;
            net.SetHost(QStringLiteral("127.0.0.1"));
            net.SetPort(port);
        };
        // When it connects, nothing is raised
        net.SetConnected(true);
        QVERIFY(!net.Connected());
        QCOMPARE(beforeConnect, 1);
        // Then the first call fails with a Portuguese message naming host and port
        try {
            net.AppServerCall(QStringLiteral("getGeral_qvr"), {});
            QFAIL("the call should have raised");
        } catch (const ENetError &e) {
            // The plain %1 ignores the Brazilian default locale, so port 54321 appears as 54321
            // and not as 54.321.
            QCOMPARE(e.message(), QStringLiteral("Não foi possível conectar ao servidor de aplicação em 127.0.0.1:%1.").arg(port));
        }
        QCOMPARE(beforeConnect, 2); // the call tried again, through BeforeConnect
    }

    void shouldRaiseOnConnectWhenAskedTo()
    {
        TNetConnection net;
        // The flag moves the failure into SetConnected itself; without it, as in the test above,
        // the error waits for the first call.
        net.ThrowException = true;
        net.SetPort(freePort());
        QVERIFY_THROWS_EXCEPTION(ENetError, net.SetConnected(true));
    }

    void shouldCallByNameAndTurnFaultsIntoErrors()
    {
        GESTAO_DEMO_SERVER(s, QStringLiteral("sqlite"));
        TNetConnection net;
        pointAt(net, *s.server);
        net.SetConnected(true);
        QVERIFY(net.Connected());
        const auto result = core::ServerResult::fromCbor(net.AppServer().call(QStringLiteral("GetTpDesp"), 3));
        // Two levels are checked: ok() says the answer could be decoded, while failed marks a
        // refusal by the server inside a well-formed answer. A fault is a third case and raises
        // ENetError, as the unknown method below does.
        QVERIFY(result.ok() && !result->failed);
        QCOMPARE(packetRows(result->data).size(), 1);
        // getPrxSeqLancDesp answers a plain number
        QVERIFY(net.AppServer().call(QStringLiteral("getPrxSeqLancDesp")).toDouble() > 38);
        try {
            net.AppServer().call(QStringLiteral("NaoExiste"), QStringLiteral("x"));
            QFAIL("a fault should raise");
        } catch (const ENetError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("NaoExiste")), qPrintable(e.message()));
        }
        // the connection survives a fault
        QVERIFY(net.Connected());
        net.SetConnected(false);
        QVERIFY(!net.Connected());
    }

    void shouldPassDatesAndCborArgumentsAndReportThemToTheObserver()
    {
        GESTAO_DEMO_SERVER(s, QStringLiteral("sqlite"));
        TNetConnection net;
        pointAt(net, *s.server);
        QStringList methods;
        QList<QVariantList> calls;
        net.SetCallObserver([&](const QString &m, const QVariantList &a) {
            methods << m;
            calls << a;
        });
        // The demo's processing date is counted back from today, so a fixed date here would stop
        // matching the data.
        const QDate proc = QDate::currentDate().addDays(-3);
        // No SetConnected came before, so this call also opens the connection; the hello sent on
        // the way must stay out of the observer's list.
        const QCborValue answer = net.AppServer().call(QStringLiteral("GetSaldoDisp"), QStringLiteral("0002"),
                                                       QStringLiteral("0004"), QDateTime(proc, QTime(0, 0)));
        QCOMPARE(core::ServerResult::fromCbor(answer)->data.toDouble(), 150.0);
        QCOMPARE(methods, QStringList{QStringLiteral("GetSaldoDisp")}); // the hello is not a call
        QCOMPARE(calls.first().at(0).toString(), QStringLiteral("0002"));
        // The argument was midnight, so a shift of even one hour backwards would show up as the
        // previous day.
        QCOMPARE(calls.first().at(2).toDateTime().date(), proc);
        // a QDate and a QCborValue argument pass too
        QVERIFY(core::ServerResult::fromCbor(
                    net.AppServerCall(QStringLiteral("GetVdPeriodoContabil"), {QStringLiteral("01"), proc}))
                    ->data.toBool());
        QVERIFY(core::ServerResult::fromCbor(
                    net.AppServer().call(QStringLiteral("getFilial"), QCborValue(QStringLiteral("0001"))))
                    .ok());
    }

    void shouldNotRunTheEventLoopWhileWaiting()
    {
        GESTAO_DEMO_SERVER(s, QStringLiteral("sqlite"));
        TNetConnection net;
        pointAt(net, *s.server);
        bool fired = false;
        // A zero timer fires as soon as an event loop runs. It is armed before the calls, so a
        // nested loop in either the connecting call or the plain one after it would set the flag.
        QTimer::singleShot(0, this, [&] { fired = true; });
        net.AppServerCall(QStringLiteral("getGeral_qvr"), {});
        net.AppServerCall(QStringLiteral("GetTpDesp"), {0});
        QVERIFY(!fired);
        // Running the loop now must fire the timer, which proves that it was pending and that the
        // check above could have failed.
        QTRY_VERIFY(fired);
    }

    void shouldReconnectOnTheNextCallAfterTheServerWentAway()
    {
        GESTAO_DEMO_SERVER(s, QStringLiteral("sqlite"));
        TNetConnection net;
        pointAt(net, *s.server);
        int attempts = 0;
        net.BeforeConnect = [&] { ++attempts; };
        net.SetConnected(true);
        QVERIFY(net.AppServerCall(QStringLiteral("getGeral_qvr"), {}).isMap());
        // When the server dies and comes back on the same port
        s.server->kill();
        QVERIFY2(s.server->restart(), qPrintable(s.server->error()));
        // The connection is not pointed at the server again, so the next call can reach it only if
        // the port is unchanged.
        QCOMPARE(s.server->port(), quint16(net.Port()));
        // Then the next call reconnects by itself and succeeds
        QVERIFY(net.AppServerCall(QStringLiteral("getGeral_qvr"), {}).isMap());
        // One attempt for SetConnected and one for the call after the restart; the first call used
        // the open connection and added none.
        QCOMPARE(attempts, 2);
    }

    void shouldFailACallWhoseServerDiesAndRecoverAfterwards()
    {
        GESTAO_DEMO_SERVER(s, QStringLiteral("sqlite"));
        TNetConnection net;
        pointAt(net, *s.server);
        net.SetConnected(true);
        s.server->kill();
        // Unlike the test above, the server is still down when the call is made, so reconnecting
        // cannot rescue it.
        QVERIFY_THROWS_EXCEPTION(ENetError, net.AppServerCall(QStringLiteral("getGeral_qvr"), {}));
        QVERIFY(!net.Connected());
        QVERIFY(s.server->restart());
        QVERIFY(net.AppServerCall(QStringLiteral("getGeral_qvr"), {}).isMap());
    }

    void shouldLoadAListStraightIntoRowsAsTheGeneralCallDoes_data() { addDatabaseKinds(); }
    void shouldLoadAListStraightIntoRowsAsTheGeneralCallDoes()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        TNetConnection net;
        pointAt(net, *s.server);
        const QVariantList all{QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 1, 1), QTime(0, 0)),
                               -0.001, 0.001, QStringLiteral("T"), QStringLiteral("T"), QString()};
        // Given the list as the general call and the tree decoding give it
        const auto general = core::ServerResult::fromCbor(net.AppServerCall(QStringLiteral("GetLancamentos"), all));
        QVERIFY(general.ok() && !general->failed);
        const auto expected = core::DataPacket::fromCbor(general->data);
        QVERIFY(expected.ok());
        // Guards the comparisons below, which two empty lists would also pass.
        QVERIFY(expected->rows.size() > 30);
        // When it is loaded straight into rows
        const auto streamed = net.AppServerCallPacket(QStringLiteral("GetLancamentos"), all);
        // Then it is the same packet
        QVERIFY2(streamed.ok(), qPrintable(streamed.error()));
        QCOMPARE(streamed->fields, expected->fields);
        QCOMPARE(streamed->rows, expected->rows);

        // A business refusal is the failure, with the server's text
        QVariantList badSelection = all;
        // Index 5 is the branch selection. The two commas in a row leave an empty entry, which the
        // server refuses.
        badSelection[5] = QStringLiteral("0001,,0002");
        const auto refusedGeneral =
            core::ServerResult::fromCbor(net.AppServerCall(QStringLiteral("GetLancamentos"), badSelection));
        QVERIFY(refusedGeneral.ok() && refusedGeneral->failed);
        const auto refused = net.AppServerCallPacket(QStringLiteral("GetLancamentos"), badSelection);
        // The refusal comes back as a failed result and does not raise, so callers must check ok()
        // before using the rows.
        QVERIFY(!refused.ok());
        QCOMPARE(refused.error(), refusedGeneral->error);

        // An answer without a packet, and a fault, raise; the connection goes on
        QVERIFY_THROWS_EXCEPTION(ENetError, net.AppServerCallPacket(QStringLiteral("getPrxSeqLancDesp")));
        QVERIFY_THROWS_EXCEPTION(ENetError, net.AppServerCallPacket(QStringLiteral("NaoExiste")));
        QVERIFY(net.Connected());
        // The same connection must still deliver the full list after a refusal and two errors;
        // leftovers of an earlier answer would show here.
        QCOMPARE(net.AppServerCallPacket(QStringLiteral("GetLancamentos"), all)->rows, expected->rows);
    }

    void shouldIdentifyTheSessionForTheDeletionLog()
    {
        GESTAO_DEMO_SERVER(s, QStringLiteral("sqlite"));
        TNetConnection net;
        pointAt(net, *s.server);
        // Set before the first call on this connection, since that call opens it and says hello
        // with these claims.
        Session::instance().operatorName = QStringLiteral("MARIA");
        Session::instance().branch = QStringLiteral("0001");
        // Given a posting of the demo data in an open period (number 3), its date not locked
        s.db.exec(QStringLiteral("UPDATE FILIAL SET DTPROC = NULL"));
        WireClient raw;
        QVERIFY(s.connect(raw));
        const QCborValue list = raw.data(QStringLiteral("GetLancamentos"),
                                         {core::dateTimeToWire(QDateTime(QDate(2000, 1, 1), QTime(0, 0))),
                                          core::dateTimeToWire(QDateTime(QDate(2100, 1, 1), QTime(0, 0))),
                                          -0.001, 0.001, QStringLiteral("T"), QStringLiteral("T"), QString()});
        QCborArray row;
        for (const QCborValue &r : packetRows(list))
            if (r.toArray().at(12).toDouble() == 3.0)
                row = r.toArray();
        QVERIFY(!row.isEmpty());
        QCborMap change;
        change.insert(QStringLiteral("kind"), QStringLiteral("delete"));
        change.insert(QStringLiteral("values"), row);
        QCborMap packet;
        // The field list is passed back unchanged because the row's values are matched to it by
        // position.
        packet.insert(QStringLiteral("fields"), list.toMap().value(QStringLiteral("fields")));
        packet.insert(QStringLiteral("changes"), QCborArray{change});
        // When it is deleted through a connection that said hello (claiming "MARIA" of 0001) and
        // presented the session's token
        const auto result = core::ServerResult::fromCbor(net.AppServer().call(QStringLiteral("SetLancDesp"), QCborValue(packet)));
        QVERIFY2(result.ok() && !result->failed, qPrintable(result->error));
        // Then the deletion log names the operator and the workstation of the sign-in
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT CDOPERADOR_EXCL FROM LANCDESPEXCL WHERE NRSEQLANCDESP = 3")).toString(),
                 testsessions::kLogin);
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT NMESTACAO FROM LANCDESPEXCL WHERE NRSEQLANCDESP = 3")).toString(),
                 testsessions::kWorkstation);
        // The singleton outlives the test, so the operator and branch set above would otherwise
        // carry over.
        Session::instance().reset();
    }
};

// Provides a QCoreApplication without a GUI, which is enough for the timer's event loop.
QTEST_GUILESS_MAIN(tst_netconnection)
#include "tst_netconnection.moc"
