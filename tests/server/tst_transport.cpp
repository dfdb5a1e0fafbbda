#include "support/demoserver.h"
#include "support/testcertificates.h"

#include <QtTest>

// The transport around the wire protocol: TLS when the server has a certificate, and plain
// TCP only on this machine unless the administrator explicitly accepts the risk.
class tst_transport : public QObject
{
    Q_OBJECT

private slots:
    void shouldRefuseAPlainClientOnATlsServer()
    {
        TestCertificates certificates;
        QVERIFY2(certificates.ok(), qPrintable(certificates.error()));
        TestDatabase db = TestDatabase::sqlite();
        ServerProcess server(db.address(), true,
                             {QStringLiteral("--tls-cert"), certificates.serverCertificate(), QStringLiteral("--tls-key"),
                              certificates.serverKey()});
        QVERIFY2(server.start(), qPrintable(server.error()));
        QVERIFY(server.log().contains(QStringLiteral(", TLS)")));
        // A client that speaks the protocol in the clear gets no answer and is closed
        WireClient plain;
        QVERIFY(plain.connectTo(server.host(), server.port()));
        const core::RpcResponse response = plain.call(QStringLiteral("getGeral_qvr"), {}, 5000);
        QVERIFY(response.isFault);
        QVERIFY2(response.fault.startsWith(QStringLiteral("transport:")), qPrintable(response.fault));
        QVERIFY(plain.waitForClosed());
        QTRY_VERIFY(server.log().contains(QStringLiteral("conexão TLS não estabelecida")));
    }

    void shouldRefuseToStartWithUnreadableCredentials()
    {
        TestDatabase db = TestDatabase::sqlite();
        ServerProcess server(db.address(), true,
                             {QStringLiteral("--tls-cert"), QStringLiteral("/nao/existe.crt"), QStringLiteral("--tls-key"),
                              QStringLiteral("/nao/existe.key")});
        QVERIFY(!server.start());
        QVERIFY2(server.log().contains(QStringLiteral("não foi possível ler o certificado /nao/existe.crt")),
                 qPrintable(server.log()));
    }

    void shouldListenInTheClearBeyondLoopbackOnlyWhenToldTo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("starts");
        QTest::newRow("any address") << QStringList{QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0")} << false;
        QTest::newRow("any IPv6 address") << QStringList{QStringLiteral("--listen"), QStringLiteral("[::]:0")} << false;
        QTest::newRow("explicitly in the clear")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0"), QStringLiteral("--allow-plaintext")}
            << true;
        QTest::newRow("loopback") << QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} << true;
    }
    void shouldListenInTheClearBeyondLoopbackOnlyWhenToldTo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, starts);
        TestDatabase db = TestDatabase::sqlite();
        ServerProcess server(db.address(), true, arguments);
        QCOMPARE(server.start(), starts);
        if (!starts) {
            QTRY_VERIFY(!server.isRunning());
            QVERIFY2(server.log().contains(QStringLiteral("sem TLS: fora desta máquina, os lançamentos e as senhas")),
                     qPrintable(server.log()));
            QVERIFY(server.log().contains(QStringLiteral("--allow-plaintext")));
            QCOMPARE(server.exitCode(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(tst_transport)
#include "tst_transport.moc"
