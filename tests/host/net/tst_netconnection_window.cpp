#include "host/data/clientdataset.h"
#include "host/data/packetloader.h"
#include "host/net/netconnection.h"
#include "host/session.h"
#include "support/demoserver.h"
#include "support/scriptedui.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// A server call seen from the window: a server that takes the connection and never answers
// does not freeze the window, and the call ends with its message within its time-out; a list
// in parts lets the window paint between its parts.
class tst_netconnection_window : public QObject
{
    Q_OBJECT

    // Counts the paints that happen while a call is out, and asks for the next one each time.
    class PaintProbe : public QWidget
    {
    public:
        bool callOut = false;
        int paintsDuringCall = 0;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter(this).fillRect(rect(), Qt::white);
            if (callOut) {
                ++paintsDuringCall;
                update();
            }
        }
    };

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldKeepPaintingAndEndAnUnansweredCallWithItsMessage()
    {
        // Given a server that accepts (the kernel completes the connection) and never answers
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        ScriptedUiServices ui;
        PaintProbe window;
        window.resize(300, 200);
        auto *button = new QPushButton(QStringLiteral("Outro comando"), &window);
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        TNetConnection net;
        net.ServerName = QStringLiteral("QVR56200.rdmLancDesp");
        net.SetHost(QStringLiteral("127.0.0.1"));
        net.SetPort(silent.serverPort());
        net.SetCallTimeout(2500);
        bool handlerRan = false;
        net.SetCallObserver([&](const QString &, const QVariantList &) {
            // What the person or the screen would start meanwhile: a click and a queued handler.
            QTimer::singleShot(0, this, [&] { handlerRan = true; });
            QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5),
                                                                button->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                                                                Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5),
                                                                button->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                                                                Qt::NoButton, Qt::NoModifier));
            window.callOut = true;
            window.update();
        });

        // When a call is made
        QElapsedTimer timer;
        timer.start();
        QString message;
        try {
            net.AppServerCall(QStringLiteral("getGeral_qvr"), {});
            QFAIL("the call should have failed");
        } catch (const ENetError &e) {
            message = e.message();
        }
        window.callOut = false;
        const qint64 elapsed = timer.elapsed();

        // Then it ended by its time-out with the message, the window painted all along, the busy
        // indication came, and nothing else ran before the call ended
        QCOMPARE(message, QStringLiteral("O servidor de aplicação em 127.0.0.1:%1 não respondeu em 3 segundos; a "
                                         "operação foi interrompida. A conexão será refeita na próxima tentativa.")
                              .arg(silent.serverPort()));
        QVERIFY2(elapsed >= 2500 && elapsed < 10000, qPrintable(QString::number(elapsed)));
        QVERIFY2(window.paintsDuringCall >= 10, qPrintable(QString::number(window.paintsDuringCall)));
        QVERIFY(ui.busyHistory().contains(QStringLiteral("start")));
        QVERIFY(!ui.busy());
        QVERIFY(!handlerRan);
        QCOMPARE(clicks, 0);
        QVERIFY(!net.Connected());
        QTRY_VERIFY(handlerRan);
    }

    void shouldKeepPaintingBetweenThePartsOfAList()
    {
        // Given a server that sends a list a posting per part
        DemoServer s(QStringLiteral("sqlite"));
        s.server = std::make_unique<ServerProcess>(s.db.address(), true,
                                                   QStringList{QStringLiteral("--list-part-rows"), QStringLiteral("1")});
        QVERIFY2(s.server->start(), qPrintable(s.server->error()));
        ScriptedUiServices ui;
        PaintProbe window;
        window.resize(300, 200);
        auto *button = new QPushButton(QStringLiteral("Outro comando"), &window);
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TNetConnection net;
        net.ServerName = QStringLiteral("QVR56200.rdmLancDesp");
        net.SetHost(s.server->host());
        net.SetPort(s.server->port());
        Session::instance().sessionToken = s.server->sessionToken();
        bool handlerRan = false;
        net.SetCallObserver([&](const QString &, const QVariantList &) {
            QTimer::singleShot(0, this, [&] { handlerRan = true; });
            QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5),
                                                                button->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                                                                Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5),
                                                                button->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                                                                Qt::NoButton, Qt::NoModifier));
            window.callOut = true;
            window.update();
        });
        // When the list is loaded
        ClientDataSet cds;
        PacketLoader loader(cds);
        auto packet = net.AppServerCallPacket(QStringLiteral("GetLancamentos"),
                                              {QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                                               QDateTime(QDate(2100, 1, 1), QTime(0, 0)), -0.001, 0.001,
                                               QStringLiteral("T"), QStringLiteral("T"), QString()},
                                              &loader);
        window.callOut = false;
        QVERIFY(packet.ok());
        loader.finish(std::move(packet).value());
        // Then it is whole, the window painted between its parts, and nothing else ran meanwhile
        QCOMPARE(cds.RecordCount(), 38);
        QVERIFY2(window.paintsDuringCall >= 30, qPrintable(QString::number(window.paintsDuringCall)));
        QVERIFY(!handlerRan);
        QCOMPARE(clicks, 0);
        QTRY_VERIFY(handlerRan);
        Session::instance().reset();
    }
};

QTEST_MAIN(tst_netconnection_window)
#include "tst_netconnection_window.moc"
