/*
 * Drives a real server process through WireClient connections and compares its answers, its log
 * and its database before and after. Most tests start a server of their own for the database kind
 * in the current data row, sign in as one of the seeded operators, and then try what that operator
 * may or may not do. A refusal comes in two forms, which the tests keep apart: a fault, when a
 * method is called without a session, and a failed result carrying an error text. Tests of refused
 * changes take a snapshot first and compare it afterwards, before anything that is meant to
 * succeed. The last test needs no server and exercises the throttle on a simulated clock.
 */
#include "serverfixture.h"

#include "server/auth/signinthrottle.h"
#include "support/adminprocess.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

// Operators sign in, and the server decides what they may do: nothing before the sign-in, one
// answer for a wrong login or password with a growing wait, a branch-bound operator kept to
// their branch, the right to delete, and the processing-date lock on save and on delete. Each
// test function runs on SQLite and on PostgreSQL, against the real server.
class tst_signin : public QObject
{
    Q_OBJECT

    static QString errorOf(const core::RpcResponse &r)
    {
        // The prefix keeps a fault from ever matching an expected error text, so comparing with a
        // plain message also proves that the call came back as a failed result.
        if (r.isFault)
            return QStringLiteral("fault: ") + r.fault;
        const auto result = core::ServerResult::fromCbor(r.result);
        return result.ok() && result->failed ? result->error : QString();
    }

    // An answer whose data is no map gives an empty map, so a later value() yields undefined and
    // the comparison fails instead of crashing.
    static QCborMap dataOf(const core::RpcResponse &r) { return resultOf(r).data.toMap(); }

    // Postings of the list matching a condition on their branch and day.
    static QList<double> postings(const QCborValue &list, const std::function<bool(const QString &, const QDate &)> &want)
    {
        // Column 6 holds the branch, 4 the date and time, and 12 the sequence number by which
        // deletePacket picks its rows. The order of the list is kept, so first() and last() are
        // stable within one list.
        QList<double> out;
        for (const QCborValue &v : packetRows(list)) {
            const QCborArray r = v.toArray();
            if (want(r.at(6).toString(), core::dateTimeFromWire(r.at(4)).date()))
                out.append(r.at(12).toDouble());
        }
        return out;
    }

    // Opens an anonymous connection first, so the sign-in itself is what gets tested. False means
    // either no connection or a refused sign-in. The workstation name CAIXA-02 is expected again
    // by the test that resumes a session.
    static bool signedInAs(WireClient &c, const DemoServer &s, const QString &login, const QString &password)
    {
        if (!c.connectAnonymous(s.server->host(), s.server->port()))
            return false;
        return errorOf(c.signIn(login, password, QStringLiteral("CAIXA-02"))).isEmpty();
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // Qt Test pairs each _data function with the test of the same name and runs that test once per
    // row, with the database kind fetched by QFETCH.
    void shouldRefuseEveryMethodBeforeSignIn_data() { addDatabaseKinds(); }
    void shouldRefuseEveryMethodBeforeSignIn()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        // Given a signed-in list to build a deletion from, and an anonymous connection that says hello
        WireClient signedIn;
        QVERIFY(s.connect(signedIn));
        const QCborValue list = listAll(signedIn);
        NewPosting n;
        // A fixed number instead of nextSequence, because asking the server would use one up and
        // spoil the check at the end that 39 is still the next to be given.
        n.sequence = 39;
        const QCborValue insert = insertPacket(signedIn, n);
        WireClient c;
        QVERIFY(c.connectAnonymous(s.server->host(), s.server->port()));
        // Saying hello with an operator's name must not count as signing in; the calls below are
        // made after it for that reason.
        QVERIFY(c.hello(QStringLiteral("maria"), QStringLiteral("0001"), QStringLiteral("CAIXA-01")));
        const QStringList before = snapshot(s.db);
        const QList<std::pair<QString, QCborArray>> calls{
            {QStringLiteral("GetLancamentos"),
             {wireDay(QDate(2000, 1, 1)), wireDay(QDate(2100, 1, 1)), 0.0, 0.0, QStringLiteral("T"),
              QStringLiteral("T"), QString()}},
            {QStringLiteral("getGeral_qvr"), {}},
            {QStringLiteral("GetTpDesp"), {0}},
            {QStringLiteral("getFilial"), {QString()}},
            {QStringLiteral("getCentCustFilial"), {QStringLiteral("0001"), QStringLiteral("T")}},
            {QStringLiteral("GetVdPeriodoContabil"), {QStringLiteral("01"), wireDay(processingDate())}},
            {QStringLiteral("GetSaldoDisp"), {QStringLiteral("0001"), QStringLiteral("0001"), wireDay(processingDate())}},
            {QStringLiteral("getPrxSeqLancDesp"), {}},
            {QStringLiteral("SetLancDesp"), {deletePacket(list, {7})}},
            {QStringLiteral("SetLancDesp"), {insert}},
        };
        // Guards the table itself: an entry lost in an edit would otherwise shrink the test
        // without a failure.
        QCOMPARE(calls.size(), 10);
        // When each method is called, Then it is a fault that says so, and nothing changed
        for (const auto &[method, args] : calls) {
            const core::RpcResponse r = c.call(method, args);
            QVERIFY2(r.isFault, qPrintable(method));
            QCOMPARE(r.fault, QStringLiteral("Sessão não autenticada."));
        }
        // Compared before nextSequence below, which takes a number and so may change the database
        // itself.
        QCOMPARE(snapshot(s.db), before);
        QCOMPARE(nextSequence(signedIn), 39.0); // not even a number was taken
        // and a token nobody was given does not help
        QCOMPARE(errorOf(c.resume(QString(64, u'a'))), QStringLiteral("Sessão não autenticada."));
        // A refused resume must leave the connection as anonymous as it was.
        QVERIFY(c.call(QStringLiteral("getGeral_qvr")).isFault);
    }

    void shouldAnswerAWrongPasswordAndAnUnknownLoginAlikeAndMakeTheNextWaitLonger_data() { addDatabaseKinds(); }
    void shouldAnswerAWrongPasswordAndAnUnknownLoginAlikeAndMakeTheNextWaitLonger()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(c.connectAnonymous(s.server->host(), s.server->port()));
        // The first two failures use different logins but come from one address, so the address
        // alone has two failures behind it when the third attempt arrives.
        const QString wrong = errorOf(c.signIn(QStringLiteral("maria"), QStringLiteral("senha-errada-1"), QStringLiteral("X")));
        const QString unknown = errorOf(c.signIn(QStringLiteral("ninguem"), QStringLiteral("senha-errada-2"), QStringLiteral("X")));
        QCOMPARE(wrong, QStringLiteral("Operador ou senha inválidos."));
        QCOMPARE(unknown, wrong);
        QElapsedTimer timer;
        timer.start();
        // Upper case on purpose: the log must give a wrong password as the reason, not an unknown
        // operator, which shows that the login is matched without regard to case.
        QCOMPARE(errorOf(c.signIn(QStringLiteral("MARIA"), QStringLiteral("senha-errada-3"), QStringLiteral("X"))), wrong);
        // the third attempt waited the second failure's delay before it was even checked
        QVERIFY(timer.elapsed() >= 450);
        QVERIFY(c.call(QStringLiteral("getGeral_qvr")).isFault);

        // Every failure is logged with the peer address, and each announces a longer wait
        const QString log = s.server->log();
        // Group 2 is the reason and group 4 the announced next wait; groups 1 and 3, the login and
        // the time already waited, are matched but not compared. The client is told one message
        // for both reasons, and only the log tells them apart.
        static const QRegularExpression line(QStringLiteral(
            "entrada recusada: operador «([^»]*)».*endereço 127\\.0\\.0\\.1 \\(([^;]*); esperou ([0-9]+) ms;"
            " próxima tentativa espera ([0-9]+) ms\\)"));
        QList<int> next;
        QStringList reasons;
        for (auto it = line.globalMatch(log); it.hasNext();) {
            const auto m = it.next();
            reasons << m.captured(2);
            next << m.captured(4).toInt();
        }
        QCOMPARE(reasons, (QStringList{QStringLiteral("senha errada"), QStringLiteral("operador desconhecido"),
                                       QStringLiteral("senha errada")}));
        QCOMPARE(next.size(), 3);
        // Strictly rising waits across two logins show that the failures add up by address, not
        // only by login.
        QVERIFY(next.at(0) > 0 && next.at(1) > next.at(0) && next.at(2) > next.at(1));
        // The three wrong passwords share this beginning, so a single search covers them all.
        QVERIFY(!log.contains(QStringLiteral("senha-errada")));
        // and the right password still works (after its wait)
        QVERIFY(errorOf(c.signIn(QStringLiteral("maria"), testsessions::kPassword, QStringLiteral("X"))).isEmpty());
        QVERIFY(!c.call(QStringLiteral("getGeral_qvr")).isFault);
    }

    void shouldServeOtherConnectionsWhileASignInWaitsItsTurn_data() { addDatabaseKinds(); }
    void shouldServeOtherConnectionsWhileASignInWaitsItsTurn()
    {
        QFETCH(QString, kind);
        // Given a server with a single database connection for everyone (PostgreSQL's pool)
        DemoServer s(kind);
        if (!s.db.available())
            QSKIP(qPrintable(s.db.skipReason()));
        // With a pool of one, a sign-in that kept its database connection while waiting would
        // block everyone else, and the workstation below would get no answer in time.
        s.server = std::make_unique<ServerProcess>(
            s.db.address(), true,
            kind == u"postgres" ? QStringList{QStringLiteral("--db-pool"), QStringLiteral("1")} : QStringList{});
        QVERIFY2(s.server->start(), qPrintable(s.server->error()));
        WireClient guesser;
        QVERIFY(guesser.connectAnonymous(s.server->host(), s.server->port()));
        // Four failures bring the next wait to 250 * 2 * 2 * 2 = 2000 ms. The loop itself takes
        // about 1750 ms, since the attempts wait 0, 250, 500 and 1000 ms.
        for (int i = 0; i < 4; ++i)
            QVERIFY(!errorOf(guesser.signIn(QStringLiteral("maria"), QStringLiteral("palpite-%1").arg(i), QStringLiteral("X"))).isEmpty());
        // When the guesser's next attempt waits its turn (two seconds now)
        QVERIFY(guesser.sendRaw(core::encodeFrame(
            core::RpcRequest{99, QStringLiteral("session"), QStringLiteral("signIn"),
                             {QStringLiteral("maria"), QStringLiteral("palpite-5"), QStringLiteral("X")}}
                .toCbor())));
        // Then a signed-in workstation is answered meanwhile
        WireClient workstation;
        QVERIFY(s.connect(workstation));
        QVERIFY(!workstation.call(QStringLiteral("GetTpDesp"), {0}).isFault);
        // Holds only if the workstation's connection and call finished within the guesser's two
        // seconds. The longer read that follows then collects the delayed answer.
        QVERIFY(!guesser.readItem(0).has_value()); // still waiting
        const auto late = guesser.readItem(10000);
        QVERIFY(late.has_value());
        QCOMPARE(core::ServerResult::fromCbor(core::RpcResponse::fromCbor(*late)->result)->error,
                 QStringLiteral("Operador ou senha inválidos."));
    }

    void shouldNotLetADisabledOperatorIn_data() { addDatabaseKinds(); }
    void shouldNotLetADisabledOperatorIn()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(signedInAs(c, s, testsessions::kBoundLogin, testsessions::kBoundPassword));
        // Kept from before the operator is disabled, to try later whether an old session can be
        // picked up from a new connection.
        const QString token = c.token();
        QVERIFY(!c.call(QStringLiteral("getGeral_qvr")).isFault);
        // When the administrator disables joao
        const AdminRun run = runAdmin(s.db.address(), {QStringLiteral("desativar"), QStringLiteral("joao")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Then his open connection is out at the next call, his session is gone, and he cannot sign in
        QCOMPARE(c.call(QStringLiteral("getGeral_qvr")).fault, QStringLiteral("Sessão não autenticada."));
        WireClient other;
        QVERIFY(other.connectAnonymous(s.server->host(), s.server->port()));
        QCOMPARE(errorOf(other.resume(token)), QStringLiteral("Sessão não autenticada."));
        // The password is right, yet the answer is the one for a wrong password, so a client
        // cannot learn that the account exists but is disabled. Only the log names the reason.
        QCOMPARE(errorOf(other.signIn(testsessions::kBoundLogin, testsessions::kBoundPassword, QStringLiteral("X"))),
                 QStringLiteral("Operador ou senha inválidos."));
        QVERIFY(s.server->log().contains(QStringLiteral("operador desativado")));
    }

    void shouldKeepABranchBoundOperatorToTheirBranch_data() { addDatabaseKinds(); }
    void shouldKeepABranchBoundOperatorToTheirBranch()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(c.connectAnonymous(s.server->host(), s.server->port()));
        // Given joao, bound to 0003, who may also delete
        QVERIFY(runAdmin(s.db.address(), {QStringLiteral("direitos"), QStringLiteral("joao"), QStringLiteral("--pode-excluir")})
                    .exitCode == 0);
        const QCborMap who = dataOf(c.signIn(testsessions::kBoundLogin, testsessions::kBoundPassword, QStringLiteral("CAIXA-03")));
        QCOMPARE(who.value(QStringLiteral("name")).toString(), QStringLiteral("João Carlos Lima"));
        QCOMPARE(who.value(QStringLiteral("branchBound")).toBool(), true);
        QCOMPARE(who.value(QStringLiteral("allBranches")).toBool(), false);
        QCOMPARE(who.value(QStringLiteral("mayDelete")).toBool(), true);
        const QCborArray branches = who.value(QStringLiteral("branches")).toArray();
        QCOMPARE(branches.size(), 1);
        QCOMPARE(branches.at(0).toMap().value(QStringLiteral("code")).toString(), QStringLiteral("0003"));

        // Lists and lookups answer for 0003 only
        const QCborValue list = listAll(c);
        // Without this check an empty list would satisfy the next line without proving anything.
        QVERIFY(!packetRows(list).isEmpty());
        QVERIFY(postings(list, [](const QString &b, const QDate &) { return b != u"0003"; }).isEmpty());
        const QCborArray filiais = packetRows(c.data(QStringLiteral("getFilial"), {QString()}));
        QCOMPARE(filiais.size(), 1);
        QCOMPARE(filiais.at(0).toArray().at(1).toString(), QStringLiteral("0003"));
        // Asking for a foreign branch gives an empty list, not an error, and a mixed request such
        // as 0001,0003 is cut down to the permitted part. The balance query is stricter and
        // answers with an error.
        QVERIFY(packetRows(c.data(QStringLiteral("getFilial"), {QStringLiteral("0001")})).isEmpty());
        QCOMPARE(packetRows(c.data(QStringLiteral("getFilial"), {QStringLiteral("0001,0003")})).size(), 1);
        QVERIFY(packetRows(c.data(QStringLiteral("getCentCustFilial"), {QStringLiteral("0001"), QStringLiteral("T")})).isEmpty());
        QVERIFY(!packetRows(c.data(QStringLiteral("getCentCustFilial"), {QStringLiteral("0003"), QStringLiteral("T")})).isEmpty());
        QCOMPARE(errorOf(c.call(QStringLiteral("GetSaldoDisp"), {QStringLiteral("0001"), QStringLiteral("0001"),
                                                                 wireDay(processingDate())})),
                 QStringLiteral("Filial não permitida para o operador."));
        QVERIFY(errorOf(c.call(QStringLiteral("GetSaldoDisp"), {QStringLiteral("0003"), QStringLiteral("0001"),
                                                                wireDay(processingDate())}))
                    .isEmpty());

        // Saves and deletions for another branch are refused and change nothing
        WireClient maria;
        QVERIFY(s.connect(maria));
        // Taken through maria, because joao's own list holds no posting of 0001 that could be put
        // into a deletion packet.
        const QCborValue everything = listAll(maria);
        const QList<double> of0001 = postings(everything, [](const QString &b, const QDate &d) {
            // Only days from the processing date on, so the date lock cannot be the cause of the
            // refusal.
            return b == u"0001" && d >= processingDate();
        });
        QVERIFY(!of0001.isEmpty());
        const QStringList before = snapshot(s.db);
        NewPosting n; // 0001 / 0001
        QCOMPARE(errorOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, n)})),
                 QStringLiteral("Filial não permitida para o operador."));
        NewPosting other;
        // Branch 0004 belongs to the same company, 02, as joao's branch 0003, so this shows that
        // the limit is the branch and not the company.
        other.company = QStringLiteral("02");
        other.branch = QStringLiteral("0004");
        other.costCentre = QStringLiteral("0002");
        QCOMPARE(errorOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, other)})),
                 QStringLiteral("Filial não permitida para o operador."));
        // A posting of another branch is reported as not found, which does not reveal that it
        // exists.
        QCOMPARE(errorOf(c.call(QStringLiteral("SetLancDesp"), {deletePacket(everything, {of0001.first()})})),
                 QStringLiteral("Lançamento de despesa não encontrado."));
        QCOMPARE(snapshot(s.db), before);

        // and his own branch works
        NewPosting own;
        own.company = QStringLiteral("02");
        own.branch = QStringLiteral("0003");
        own.costCentre = QStringLiteral("0001");
        own.sequence = nextSequence(c);
        QCOMPARE(errorOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, own)})), QString());
        // The operator stored with the posting comes from the session: the test sets none in the
        // packet's posting.
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT CDOPERADOR FROM LANCDESP WHERE NRSEQLANCDESP = ?"), {own.sequence})
                     .toString(),
                 QStringLiteral("joao"));
        // The cast to qint64 prints the number in plain digits; a double passed to arg() would
        // switch to exponent form once it needs more than six.
        QVERIFY(s.server->log().contains(QStringLiteral("lançamento gravado: número %1, filial 0003, valor 10,00, operador joao")
                                             .arg(qint64(own.sequence))));
    }

    void shouldNotDeleteWithoutTheRight_data() { addDatabaseKinds(); }
    void shouldNotDeleteWithoutTheRight()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        // Takes the date lock out of play, so the missing right is the only thing left to refuse
        // the deletion.
        withoutProcessingDates(s.db);
        WireClient c;
        QVERIFY(signedInAs(c, s, testsessions::kBoundLogin, testsessions::kBoundPassword));
        const QCborValue list = listAll(c);
        // Postings of his own branch, so the refusal cannot come from the branch limit either.
        const QList<double> own = postings(list, [](const QString &b, const QDate &) { return b == u"0003"; });
        QVERIFY(own.size() > 1);
        const QStringList before = snapshot(s.db);
        QCOMPARE(errorOf(c.call(QStringLiteral("SetLancDesp"), {deletePacket(list, {own.last()})})),
                 QStringLiteral("Exclusão não permitida."));
        QCOMPARE(snapshot(s.db), before);
        QVERIFY(s.server->log().contains(QStringLiteral("Exclusão não permitida.")));
    }

    void shouldLockDatesBeforeTheProcessingDateOnSaveAndDelete_data() { addDatabaseKinds(); }
    void shouldLockDatesBeforeTheProcessingDateOnSaveAndDelete()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        const QCborValue list = listAll(c);
        const QDate proc = processingDate();
        // Given a posting in an open period but before the processing date, and one on it or after
        const QDate openFrom(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        const QList<double> locked = postings(list, [&](const QString &, const QDate &d) {
            return d < proc && d >= openFrom.addMonths(-2);
        });
        const QList<double> free = postings(list, [&](const QString &, const QDate &d) { return d >= proc; });
        QVERIFY(!locked.isEmpty());
        QVERIFY(!free.isEmpty());
        const QStringList before = snapshot(s.db);
        NewPosting early;
        // One day before the limit, the closest date that must still be refused; the limit itself
        // is tried at the end.
        early.day = proc.addDays(-1);
        QCOMPARE(errorOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, early)})), kDateLocked);
        QCOMPARE(errorOf(c.call(QStringLiteral("SetLancDesp"), {deletePacket(list, {locked.first()})})), kDateLocked);
        // a packet with a free and a locked deletion is refused as a whole
        QCOMPARE(errorOf(c.call(QStringLiteral("SetLancDesp"), {deletePacket(list, {free.first(), locked.first()})})),
                 kDateLocked);
        QCOMPARE(snapshot(s.db), before);
        // the processing date itself is free
        NewPosting onTheDay;
        onTheDay.day = proc;
        QCOMPARE(errorOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, onTheDay)})), QString());
        // The same posting that was refused together with the locked one goes through alone, so
        // the locked row was the cause.
        QCOMPARE(errorOf(c.call(QStringLiteral("SetLancDesp"), {deletePacket(list, {free.first()})})), QString());
    }

    void shouldResumeASessionOnAnotherConnectionUntilSignOut_data() { addDatabaseKinds(); }
    void shouldResumeASessionOnAnotherConnectionUntilSignOut()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient a;
        QVERIFY(signedInAs(a, s, testsessions::kLogin, testsessions::kPassword));
        const QString token = a.token();
        QCOMPARE(token.size(), 64);
        // The token itself must not be found in the column of hashes, or a copy of the table would
        // be enough to take over sessions.
        QVERIFY(!s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM SESSAO WHERE DSTOKENHASH = ?"), {token}).toBool());
        WireClient b;
        QVERIFY(b.connectAnonymous(s.server->host(), s.server->port()));
        const QCborMap who = dataOf(b.resume(token));
        QCOMPARE(who.value(QStringLiteral("login")).toString(), QStringLiteral("maria"));
        // The workstation belongs to the session, not to the connection: b never sent a name, and
        // gets the one given when a signed in.
        QCOMPARE(who.value(QStringLiteral("workstation")).toString(), QStringLiteral("CAIXA-02"));
        QCOMPARE(who.value(QStringLiteral("branches")).toArray().size(), 4);
        QVERIFY(!b.call(QStringLiteral("getGeral_qvr")).isFault);
        QVERIFY(errorOf(a.session(QStringLiteral("signOut"))).isEmpty());
        QVERIFY(a.call(QStringLiteral("getGeral_qvr")).isFault);
        WireClient later;
        QVERIFY(later.connectAnonymous(s.server->host(), s.server->port()));
        // Signing out ends the session on the server, so the token is worthless on a new
        // connection as well, not just on the one that signed out.
        QCOMPARE(errorOf(later.resume(token)), QStringLiteral("Sessão não autenticada."));
    }

    void shouldChangeOwnPassword_data() { addDatabaseKinds(); }
    void shouldChangeOwnPassword()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(signedInAs(c, s, testsessions::kBoundLogin, testsessions::kBoundPassword));
        const auto change = [&](const QString &current, const QString &next) {
            return errorOf(c.session(QStringLiteral("changePassword"), {current, next}));
        };
        // The order matters: both refused changes must leave the old password in force, because
        // the third call still gives it as the current one.
        QCOMPARE(change(QStringLiteral("nao-e-esta"), QStringLiteral("nova-senha-1")), QStringLiteral("Senha atual não confere."));
        QCOMPARE(change(testsessions::kBoundPassword, QStringLiteral("curta")),
                 QStringLiteral("A senha deve ter pelo menos 8 caracteres."));
        QCOMPARE(change(testsessions::kBoundPassword, QStringLiteral("nova-senha-1")), QString());
        const QString hash = s.db.scalar(QStringLiteral("SELECT DSSENHAHASH FROM OPERADOR WHERE CDOPERADOR = 'joao'")).toString();
        QVERIFY(hash.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(!hash.contains(QStringLiteral("nova-senha-1")));
        WireClient again;
        // The old password is tried first and must fail before the new one is accepted, which
        // proves that it was replaced and not merely joined by a second one.
        QVERIFY(!signedInAs(again, s, testsessions::kBoundLogin, testsessions::kBoundPassword));
        QVERIFY(signedInAs(again, s, testsessions::kBoundLogin, QStringLiteral("nova-senha-1")));
    }

    // The throttle alone, on a clock of its own.
    void shouldDoubleTheWaitPerLoginAndPerAddressUpToAMinute()
    {
        using std::chrono::milliseconds;
        // The throttle reads the time through the lambda, which refers to this variable, so adding
        // to it moves the clock without any sleeping.
        milliseconds now(1000000);
        server::SignInThrottle t([&] { return now; });
        QCOMPARE(t.delayFor(QStringLiteral("maria"), QStringLiteral("10.0.0.1")).count(), 0);
        t.recordFailure(QStringLiteral("maria"), QStringLiteral("10.0.0.1"));
        QCOMPARE(t.delayFor(QStringLiteral("maria"), QStringLiteral("10.0.0.2")).count(), 250); // same login
        QCOMPARE(t.delayFor(QStringLiteral("joao"), QStringLiteral("10.0.0.1")).count(), 250);  // same address
        // Neither this login nor this address has failed, although each pairs with one that has,
        // so the two are counted separately.
        QCOMPARE(t.delayFor(QStringLiteral("joao"), QStringLiteral("10.0.0.2")).count(), 0);
        t.recordFailure(QStringLiteral("maria"), QStringLiteral("10.0.0.1"));
        QCOMPARE(t.delayFor(QStringLiteral("maria"), QStringLiteral("10.0.0.1")).count(), 500);
        now += milliseconds(200);
        // The wait runs from the last failure: of 500 ms, 200 have passed and 300 remain.
        QCOMPARE(t.delayFor(QStringLiteral("maria"), QStringLiteral("10.0.0.1")).count(), 300);
        // That makes 22 failures. Doubling from 250 ms gives 32000 at the eighth and would give
        // 64000 at the ninth, so the limit of 60000 applies from there on.
        for (int i = 0; i < 20; ++i)
            t.recordFailure(QStringLiteral("maria"), QStringLiteral("10.0.0.1"));
        QCOMPARE(t.delayFor(QStringLiteral("maria"), QStringLiteral("10.0.0.1")).count(), 60000);
        // a success clears the login, not the address
        t.recordSuccess(QStringLiteral("maria"));
        // An address not used before isolates the login's count, and the unused login on the next
        // line isolates the address's count.
        QCOMPARE(t.delayFor(QStringLiteral("maria"), QStringLiteral("10.0.0.9")).count(), 0);
        QCOMPARE(t.delayFor(QStringLiteral("ana"), QStringLiteral("10.0.0.1")).count(), 60000);
        // failures are forgotten a quarter of an hour after the last one
        now += milliseconds(16 * 60 * 1000);
        QCOMPARE(t.delayFor(QStringLiteral("ana"), QStringLiteral("10.0.0.1")).count(), 0);
        QCOMPARE(server::SignInThrottle::delayAfter(1).count(), 250);
        QCOMPARE(server::SignInThrottle::delayAfter(3).count(), 1000);
        // A hundred doublings would overflow any integer type, so the limit has to hold for large
        // counts too.
        QCOMPARE(server::SignInThrottle::delayAfter(100).count(), 60000);
    }
};

QTEST_GUILESS_MAIN(tst_signin)
#include "tst_signin.moc"
