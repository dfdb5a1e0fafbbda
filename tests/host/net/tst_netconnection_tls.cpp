/*
 * Starts one demo server with a test certificate, signs in to it over TLS once, and then opens
 * connections with different trust settings to see which of them get through. The token of that
 * sign-in is kept for the whole run and put into the shared Session before each test, so a test
 * may reset the Session when it ends. Trust reaches a connection either through SetServerTrust or
 * from the CA file in the Session.
 */
#include "host/net/netconnection.h"
#include "host/session.h"
#include "support/demoserver.h"
#include "support/testcertificates.h"
#include "support/testsessions.h"

#include <QCborMap>

#include <QtTest>

// The workstation end of TLS: it recognises its server by the office CA or by the server's
// pinned certificate, and refuses any other server with a clear message.
class tst_netconnection_tls : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestCertificates> m_certificates;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ServerProcess> m_tlsServer;
    QString m_token;

    // Sets the address and the error mode but no trust, so a caller that adds none leaves the
    // connection to take it from the Session.
    void pointAt(TNetConnection &net, const ServerProcess &server)
    {
        net.ServerName = QStringLiteral("QVR56200.rdmLancDesp");
        net.SetHost(server.host());
        net.SetPort(server.port());
        net.ThrowException = true;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_certificates = std::make_unique<TestCertificates>();
        QVERIFY2(m_certificates->ok(), qPrintable(m_certificates->error()));
        m_db = std::make_unique<TestDatabase>(TestDatabase::sqlite());
        // The server needs its demo data here, because the sign-in below uses the demo operator.
        m_tlsServer = std::make_unique<ServerProcess>(
            m_db->address(), true,
            QStringList{QStringLiteral("--tls-cert"), m_certificates->serverCertificate(), QStringLiteral("--tls-key"),
                        m_certificates->serverKey()});
        QVERIFY2(m_tlsServer->start(), qPrintable(m_tlsServer->error()));
        // The demo operator signs in over TLS; every connection of the tests presents the token.
        TNetConnection session;
        pointAt(session, *m_tlsServer);
        // Replaces the name set by pointAt, since signIn is asked of "session".
        session.ServerName = QStringLiteral("session");
        session.SetServerTrust(TServerTrust{m_certificates->caFile(), {}});
        const QCborMap answer = session
                                    .AppServerCall(QStringLiteral("signIn"),
                                                   {testsessions::kLogin, testsessions::kPassword, testsessions::kWorkstation})
                                    .toMap()
                                    .value(QStringLiteral("data"))
                                    .toMap();
        // An answer of another shape turns into empty maps and then an empty string, which the
        // next check catches.
        m_token = answer.value(QStringLiteral("token")).toString();
        QVERIFY(!m_token.isEmpty());
    }
    void init() { Session::instance().sessionToken = m_token; }
    void cleanupTestCase()
    {
        // The server goes before the database it is using.
        m_tlsServer.reset();
        m_db.reset();
    }

    // Each row fills one of the two kinds of trust and leaves the other empty, so neither can
    // cover for the other.
    void shouldServeOnlyTheServerItTrusts_data()
    {
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("pinned");
        QTest::addColumn<bool>("served");
        const TestCertificates &c = *m_certificates;
        QTest::newRow("signed by the office CA") << c.caFile() << QString() << true;
        QTest::newRow("its certificate pinned") << QString() << c.serverCertificate() << true;
        QTest::newRow("another CA") << c.otherCaFile() << QString() << false;
        QTest::newRow("another certificate pinned") << QString() << c.otherServerCertificate() << false;
    }
    void shouldServeOnlyTheServerItTrusts()
    {
        QFETCH(QString, caFile);
        QFETCH(QString, pinned);
        QFETCH(bool, served);
        TNetConnection net;
        pointAt(net, *m_tlsServer);
        net.SetServerTrust(TServerTrust{caFile, pinned});
        if (served) {
            net.SetConnected(true);
            // A real call after connecting shows that the link also carries requests.
            QVERIFY(net.AppServerCall(QStringLiteral("getGeral_qvr")).isMap());
            return;
        }
        try {
            net.SetConnected(true);
            QFAIL("the connection should have been refused");
        } catch (const ENetError &e) {
            QCOMPARE(e.message(), QStringLiteral("O servidor de aplicação em 127.0.0.1:%1 não apresentou o certificado "
                                                 "configurado nesta estação; a conexão foi recusada por segurança.")
                                      .arg(m_tlsServer->port()));
        }
        QVERIFY(!net.Connected());
    }

    void shouldTakeTheTrustFromTheSession()
    {
        // Neither SetServerTrust nor SetConnected is called in this test: the call itself has to
        // open the connection, with the CA file found here.
        Session::instance().serverCaFile = m_certificates->caFile();
        TNetConnection net;
        pointAt(net, *m_tlsServer);
        QVERIFY(net.AppServerCall(QStringLiteral("getGeral_qvr")).isMap());
        Session::instance().reset();
    }

    void shouldRefuseAServerThatDoesNotSpeakTls()
    {
        GESTAO_DEMO_SERVER(plain, QStringLiteral("sqlite"));
        TNetConnection net;
        pointAt(net, *plain.server);
        // This CA is the right one for the TLS server, so what fails here is the missing TLS and
        // not the choice of CA.
        net.SetServerTrust(TServerTrust{m_certificates->caFile(), {}});
        QVERIFY_THROWS_EXCEPTION(ENetError, net.SetConnected(true));
        QCOMPARE(net.LastError(), QStringLiteral("Não foi possível estabelecer uma conexão segura (TLS) com o servidor "
                                                 "de aplicação em 127.0.0.1:%1.")
                                      .arg(plain.server->port()));
    }
};

QTEST_GUILESS_MAIN(tst_netconnection_tls)
#include "tst_netconnection_tls.moc"
