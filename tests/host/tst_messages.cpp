/*
 * Checks the messages shown to the user, the guards that stop exceptions, the unpacking of server
 * results and the nested busy indication. A ScriptedUiServices created at the start of a test
 * takes the place of the real interface: it answers questions from a queue and records messages
 * and busy changes. The rule running through the tests is that EAbort means the user has already
 * been told, so a guard swallows it, while other exceptions are shown once. The busy depth is
 * shared by the whole process, so each test that raises it must bring it back to 0.
 */
#include "support/scriptedui.h"

#include "host/abort.h"
#include "host/busy.h"
#include "host/checkresult.h"
#include "host/data/clientdataset.h"
#include "host/guard.h"
#include "host/messages.h"
#include "core/serverresult.h"

#include <QCborArray>
#include <QCborMap>
#include <QTimer>
#include <QtTest>

using Kind = UiServices::MessageKind;
using Button = UiServices::Button;

class tst_messages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldFindTextsByKey()
    {
        // Five entries give three keys: the repeated key keeps its first text and the entry with
        // an empty key is dropped. Only the first "|" separates, so the text of Canc keeps its
        // own, and an entry without one has an empty text.
        const TMessages msgs({"Filial_n_inf|Filial deve ser informada.", "Canc|Deseja cancelar? a|b",
                              "semTexto", "Filial_n_inf|repetida", "|sem chave"});
        QCOMPARE(msgs.Count(), 3);
        QCOMPARE(msgs.Keys(), (QStringList{"Filial_n_inf", "Canc", "semTexto"}));
        QCOMPARE(msgs.Msg("Filial_n_inf"), QString("Filial deve ser informada."));
        QCOMPARE(msgs.Msg("filial_N_INF"), QString("Filial deve ser informada."));
        QCOMPARE(msgs.Msg("Canc"), QString("Deseja cancelar? a|b"));
        QCOMPARE(msgs.Msg("semTexto"), QString());
        // Must come before the lookup it refers to, and fails the test if the warning does not
        // appear. The warning is what marks a wrong key, since "semTexto" gives the same empty
        // text.
        QTest::ignoreMessage(QtWarningMsg, "TMessages: chave de mensagem desconhecida: \"inexistente\" (a lista tem 3 chaves)");
        QCOMPARE(msgs.Msg("inexistente"), QString());
    }

    void shouldShowAMessageOrAskByTheButtons()
    {
        ScriptedUiServices ui;
        const TMessages msgs({"Canc|Deseja cancelar?", "Info|Pronto."});
        // Yes and No make ShowMsg a question, which takes this queued answer. The message with
        // only Ok needs none and returns Ok. Both are recorded.
        ui.queueAsk(Button::No);
        QCOMPARE(msgs.ShowMsg("Canc", Kind::Confirmation, int(Button::Yes) | int(Button::No), 0), Button::No);
        QCOMPARE(msgs.ShowMsg("Info", Kind::Information, int(Button::Ok)), Button::Ok);
        QCOMPARE(ui.messages().size(), 2);
        QCOMPARE(ui.messages()[0].kind, Kind::Confirmation);
        QCOMPARE(ui.messages()[0].text, QString("Deseja cancelar?"));
        QCOMPARE(ui.messages()[1].text, QString("Pronto."));
    }

    void shouldShowAnErrorAndAbortSilently()
    {
        ScriptedUiServices ui;
        // With true the text is shown first and EAbort thrown afterwards; with false the call just
        // returns. Both leave a message, hence the count of 2.
        QVERIFY_THROWS_EXCEPTION(EAbort, MensErro("Filial não cadastrada.", true));
        MensErro("só aviso", false);
        QCOMPARE(ui.messages().size(), 2);
        QCOMPARE(ui.messages()[0].kind, Kind::Error);
        QCOMPARE(ui.messages()[0].text, QString("Filial não cadastrada."));
    }

    void shouldSwallowTheAbortAndShowOtherErrors()
    {
        ScriptedUiServices ui;
        bool after = false;
        // MensErro shows its message and then aborts. The guard ends the block there but adds no
        // second message, so the count stays at 1.
        RunGuarded([&] {
            MensErro("primeira", true);
            after = true;
        });
        QVERIFY(!after);
        QCOMPARE(ui.messages().size(), 1);
        RunGuarded([] { throw EDatabaseError("Campo 'X' não encontrado."); });
        RunGuarded([] { throw std::runtime_error("Conexão recusada"); });
        // Something that is not a std::exception carries no text, so a fixed one is shown. Of
        // these four calls only the Abort is silent, which takes the count from 1 to 4.
        RunGuarded([] { throw 42; });
        RunGuarded([] { Abort(); });
        QCOMPARE(ui.messages().size(), 4);
        QCOMPARE(ui.messages()[1].text, QString("Campo 'X' não encontrado."));
        QCOMPARE(ui.messages()[2].text, QString("Conexão recusada"));
        QCOMPARE(ui.messages()[3].text, QString("Erro inesperado."));
    }

    void shouldKeepExceptionsOutOfTheEventLoop()
    {
        // Given a guarded slot that fails, fired from the event loop
        ScriptedUiServices ui;
        QTimer timer;
        timer.setSingleShot(true);
        int runs = 0;
        // Qt does not support exceptions leaving a slot through the event loop, so the guard has
        // to sit inside the connection, around the slot itself.
        ConnectGuarded(&timer, &QTimer::timeout, &timer, [&] {
            ++runs;
            throw std::runtime_error("falhou no laço");
        });
        QObject sender;
        ConnectGuarded(&sender, &QObject::objectNameChanged, &sender, [&](const QString &name) {
            MensErro("nome " + name, true);
        });
        // When the events are delivered
        timer.start(0);
        // Runs the event loop until the timer has fired. The second signal needs no loop:
        // setObjectName calls its slot directly and passes the name on to it.
        QTRY_COMPARE(runs, 1);
        sender.setObjectName("x");
        // Then both failures were shown and nothing escaped
        QCOMPARE(ui.messages().size(), 2);
        QCOMPARE(ui.messages()[0].text, QString("falhou no laço"));
        QCOMPARE(ui.messages()[1].text, QString("nome x"));
    }

    void shouldGiveThePayloadOfAServerResult()
    {
        ScriptedUiServices ui;
        const QCborValue payload = QCborArray{1, "dois"};
        // A good result comes back as its bare payload, without the envelope toCbor put around it,
        // and nothing is shown.
        QCOMPARE(CheckResultServ(core::ServerResult::ok(payload).toCbor(), true, 0), payload);
        QVERIFY(ui.messages().isEmpty());
    }

    void shouldShowTheServerErrorAndAbort()
    {
        ScriptedUiServices ui;
        const QCborValue refused = core::ServerResult::fail("Saldo insuficiente.").toCbor();
        QVERIFY_THROWS_EXCEPTION(EAbort, CheckResultServ(refused, true, 0));
        QCOMPARE(ui.messages().size(), 1);
        QCOMPARE(ui.messages()[0].text, QString("Saldo insuficiente."));
        // Not shown when asked so, but never lost
        try {
            // With false the caller gets the server's text in an EServerResultError instead of a
            // message on screen, so the count below stays at 1.
            CheckResultServ(refused, false);
            QFAIL("accepted");
        } catch (const EServerResultError &e) {
            QCOMPARE(e.message(), QString("Saldo insuficiente."));
        }
        QCOMPARE(ui.messages().size(), 1);
    }

    void shouldRefuseSomethingThatIsNotAServerResult()
    {
        ScriptedUiServices ui;
        // A bare number and a map without the expected fields are both reported as an unexpected
        // answer and abort, rather than passing as an empty payload.
        QVERIFY_THROWS_EXCEPTION(EAbort, CheckResultServ(QCborValue(3.5)));
        QVERIFY_THROWS_EXCEPTION(EAbort, CheckResultServ(QCborMap{{"x", 1}}));
        QCOMPARE(ui.messages().size(), 2);
        QVERIFY(ui.messages()[0].text.startsWith("Resposta inesperada do servidor"));
    }

    void shouldNestTheBusyIndicationAndIgnoreAnExtraStop()
    {
        ScriptedUiServices ui;
        // The depth goes 1, 2, 1, 0, and only the steps from 0 to 1 and from 1 to 0 reach the
        // interface, giving one "start" and one "stop".
        ActiveShowAvi(nullptr, 1);
        ActiveShowAvi(nullptr, 1);
        DeactiveShowAvi();
        QVERIFY(ui.busy());
        DeactiveShowAvi();
        QVERIFY(!ui.busy());
        // The depth must stay at 0. Were it to fall to -1, the next start would only bring it back
        // to 0 and show nothing.
        DeactiveShowAvi(); // the save path stops once more
        QCOMPARE(ui.busyHistory().count(QStringLiteral("start")), 1);
        QCOMPARE(ui.busyHistory().count(QStringLiteral("stop")), 1);
        QCOMPARE(ShowAviDepth(), 0);
        try {
            // The exception leaves the block without an explicit stop, so it is the destructor of
            // the scope that ends the indication.
            ShowAviScope busy(nullptr);
            QVERIFY(ui.busy());
            throw std::runtime_error("falha");
        } catch (const std::runtime_error &) {
        }
        QVERIFY(!ui.busy());
    }

    void shouldStopTheScopedBusyIndicationOnceWhenStoppedEarly()
    {
        ScriptedUiServices ui;
        ActiveShowAvi(nullptr, 1); // someone else's indication around the scope
        {
            ShowAviScope busy(nullptr);
            QCOMPARE(ShowAviDepth(), 2);
            // The scope remembers that it has stopped. If the second stop or the destructor
            // counted again, the depth would fall from 1 to 0 and end the outer indication too
            // early.
            busy.stop();
            busy.stop(); // a second stop stops nothing more
            QCOMPARE(ShowAviDepth(), 1);
        }
        // Leaving the scope after stop() leaves the outer indication running
        QCOMPARE(ShowAviDepth(), 1);
        QVERIFY(ui.busy());
        DeactiveShowAvi();
        QVERIFY(!ui.busy());
        QCOMPARE(ui.busyHistory().count(QStringLiteral("start")), 1);
        QCOMPARE(ui.busyHistory().count(QStringLiteral("stop")), 1);
    }
};

// No GUI application is needed, since messages go to ScriptedUiServices; the core application is
// enough for the timer's event loop.
QTEST_GUILESS_MAIN(tst_messages)
#include "tst_messages.moc"
