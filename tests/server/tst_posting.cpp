/*
 * Sends packets of changes to SetLancDesp and checks the outcome in the answer, in the list read
 * back and in the database itself. New postings go from a NewPosting through insertPacket,
 * deletions from a fetched list through deletePacket, and resultOf turns the response into a
 * ServerResult. There are three kinds of bad outcome: a failed result with a message for a refused
 * change, a result that did not fail but has rows in its first packet for accounting errors, and a
 * fault for a malformed call. Tests of unchanged data compare snapshot before and after, so any
 * setup that alters the database must come before the first snapshot.
 */
#include "serverfixture.h"

#include <QtTest>

// SetLancDesp: new postings with their accounting, deletions, and every refusal leaving the
// database as it was. Each test function runs on SQLite and on PostgreSQL.
class tst_posting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldStoreAPostingThatTheListThenShowsWithItsNames_data() { addDatabaseKinds(); }
    void shouldStoreAPostingThatTheListThenShowsWithItsNames()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        // Given a new posting of R$ 123,45 on branch 0003, cost centre 0006, type 3
        NewPosting n;
        n.type = 3;
        // Company, branch and cost centre have to agree: branch 0003 under the default company is
        // one of the refused cases further down, so the company is changed along with the branch.
        n.company = QStringLiteral("02");
        n.branch = QStringLiteral("0003");
        n.costCentre = QStringLiteral("0006");
        n.value = 123.45;
        // The accents, the semicolon and the quotes must survive the packet, the SQL and the way
        // back; the text is compared again in the debit line and in the list.
        n.description = QStringLiteral("Hospedagem em São Paulo; 2 diárias 'executivo'");
        // The number must be one the server handed out; a made-up one is refused, as the row
        // "number never handed out" shows.
        n.sequence = nextSequence(c);
        // When it is saved
        const core::ServerResult saved = resultOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, n)}));
        // Not failed does not yet mean stored: accounting errors also come in a result that has
        // not failed. The check that the first packet is empty completes this one.
        QVERIFY2(!saved.failed, qPrintable(saved.error));
        // Then the answer holds no errors, two balanced lines and one apportionment row
        const QCborArray packets = saved.data.toArray();
        // The packets are told apart only by their place: 0 holds the errors, 1 the accounting
        // lines, 2 the apportionment.
        QCOMPARE(packets.size(), 3);
        QCOMPARE(packetFieldNames(packets.at(0)), (QStringList{"CDERROTEMP", "NRSEQCTBTEMP"}));
        QCOMPARE(packetFieldNames(packets.at(1)),
                 (QStringList{"CDEMPRESA", "CDCONTREDU", "NMCONTCTBL", "NRLANCCTBTEMP", "NRSEQCTBTEMP", "CDCONTCTBL",
                              "CDHISTPADR", "DSHISTCTB", "DTLANCCTBTEMP", "VRLANCCTBTEMP", "IDLANCCTBCOME",
                              "CDLANCCTBCOME", "NMEMPRESA", "CDDOCUCONT"}));
        QCOMPARE(packetFieldNames(packets.at(2)),
                 (QStringList{"CDFILIAL", "NMFILIAL", "CDCENTCUST", "NMCENTCUST", "VRLANCCUST", "NRSEQCTBTEMP",
                              "NRLANCCTBTEMP", "DTCOMPCTBTEMP", "CDEMPRESA", "NRSEQRATTEMP"}));
        QCOMPARE(packetRows(packets.at(0)).size(), 0);
        const QCborArray lines = packetRows(packets.at(1));
        QCOMPARE(lines.size(), 2);
        const QCborArray debit = lines.at(0).toArray();
        const QCborArray credit = lines.at(1).toArray();
        QCOMPARE(debit.at(5).toString(), QStringLiteral("3.1.01.003"));
        QCOMPARE(debit.at(10).toString(), QStringLiteral("D"));
        QCOMPARE(credit.at(5).toString(), QStringLiteral("1.1.01.003"));
        QCOMPARE(credit.at(10).toString(), QStringLiteral("C"));
        QCOMPARE(debit.at(9).toDouble(), 123.45);
        QCOMPARE(credit.at(9).toDouble(), 123.45);
        QCOMPARE(debit.at(7).toString(), QStringLiteral("Despesa com viagem - ") + n.description);
        QCOMPARE(core::dateTimeFromWire(debit.at(8)).date(), processingDate());
        // The entry number ties everything together: it must come back in the apportionment row
        // and in the list, and it is the key for reading the stored accounting below.
        const QString entry = debit.at(3).toString();
        QCOMPARE(entry.size(), 12);
        const QCborArray apportionment = packetRows(packets.at(2)).at(0).toArray();
        QCOMPARE(apportionment.at(0).toString(), QStringLiteral("0003"));
        QCOMPARE(apportionment.at(1).toString(), QStringLiteral("Matriz Campinas"));
        QCOMPARE(apportionment.at(2).toString(), QStringLiteral("0006"));
        QCOMPARE(apportionment.at(4).toDouble(), 123.45);
        QCOMPARE(apportionment.at(6).toString(), entry);

        // And the list shows it with its names
        const QCborArray row = rowOf(listAll(c), n.sequence);
        // rowOf gives an empty array when the list has no such number; checking that first
        // separates a posting that is missing from one with a wrong column.
        QVERIFY(!row.isEmpty());
        QCOMPARE(row.at(0).toDouble(), 3.0);
        QCOMPARE(row.at(1).toString(), n.description);
        QCOMPARE(row.at(2).toString(), QStringLiteral("02"));
        QCOMPARE(row.at(3).toString(), QStringLiteral("Distribuidora Vale Verde S.A."));
        QCOMPARE(core::dateTimeFromWire(row.at(4)), QDateTime(processingDate(), QTime(0, 0)));
        QCOMPARE(row.at(5).toString(), entry);
        QCOMPARE(row.at(7).toString(), QStringLiteral("Matriz Campinas"));
        QCOMPARE(row.at(9).toString(), QStringLiteral("Tecnologia da Informação"));
        QCOMPARE(row.at(10).toDouble(), 123.45);
        QCOMPARE(row.at(11).toString(), QStringLiteral("Passagens e hospedagem"));

        // And the stored accounting balances, in cents
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT VRLANCDESP FROM LANCDESP WHERE NRSEQLANCDESP = ?"),
                             {qint64(n.sequence)}).toLongLong(), 12345);
        // Each side is summed on its own, because a lost or doubled line would not show in the
        // value of the posting: 123.45 must come to 12345 as debit, as credit and as
        // apportionment.
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT SUM(VRLANCCTB) FROM LANCCONTITEM WHERE NRLANCCONT = ? AND IDDEBCRED = 'D'"),
                             {entry}).toLongLong(), 12345);
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT SUM(VRLANCCTB) FROM LANCCONTITEM WHERE NRLANCCONT = ? AND IDDEBCRED = 'C'"),
                             {entry}).toLongLong(), 12345);
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT SUM(VRRATEIO) FROM RATEIO WHERE NRLANCCONT = ?"), {entry}).toLongLong(), 12345);
        // The link must hold in both directions: the list led from the posting to its entry, and
        // here the entry leads back to the posting.
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT NRSEQLANCDESP FROM LANCCONT WHERE NRLANCCONT = ?"), {entry}).toLongLong(),
                 qint64(n.sequence));
    }

    void shouldBalanceTheAccountingOfEveryDemoPosting_data() { addDatabaseKinds(); }
    void shouldBalanceTheAccountingOfEveryDemoPosting()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        // Fixes the number of postings first, since the count of unbalanced ones below would also
        // be 0 on an empty table.
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP")).toInt(), 38);
        // accounted postings: one entry each whose debits, credits and apportionment equal the value
        QCOMPARE(s.db.scalar(QStringLiteral(
                                 "SELECT COUNT(*) FROM LANCDESP L JOIN TIPODESP T ON T.CDTIPODESP = L.CDTIPODESP"
                                 " WHERE T.IDCTBLDESP = 'S' AND NOT ("
                                 " L.VRLANCDESP = (SELECT SUM(VRLANCCTB) FROM LANCCONTITEM I WHERE I.NRLANCCONT = L.NRLANCCONT AND I.IDDEBCRED = 'D')"
                                 " AND L.VRLANCDESP = (SELECT SUM(VRLANCCTB) FROM LANCCONTITEM I WHERE I.NRLANCCONT = L.NRLANCCONT AND I.IDDEBCRED = 'C')"
                                 " AND L.VRLANCDESP = (SELECT SUM(VRRATEIO) FROM RATEIO R WHERE R.NRLANCCONT = L.NRLANCCONT))"))
                     .toInt(),
                 0);
        // The balance query cannot find a posting without an entry: its three sums are NULL, the
        // comparison is then unknown, and NOT leaves it unknown, so the row is not counted. This
        // query looks for those, leaving out type 10, which has no accounting.
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP WHERE NRLANCCONT IS NULL AND CDTIPODESP <> 10")).toInt(), 0);
        // Makes sure the demo data does contain postings without an entry, so that the exception
        // for type 10 above is really exercised.
        QVERIFY(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP WHERE NRLANCCONT IS NULL")).toInt() > 0);
    }

    void shouldStoreNothingWhenTheAccountingHasErrors_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<double>("type");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("kind");
        for (const QString &kind : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(kind + "/type without account")) << QString() << 9.0 << QStringList{"001:1"} << kind;
            QTest::newRow(qPrintable(kind + "/account not in chart"))
                << QStringLiteral("UPDATE TIPODESP SET CDCONTCTBL = '9.9.99.999' WHERE CDTIPODESP = 1") << 1.0
                << QStringList{"002:1"} << kind;
            QTest::newRow(qPrintable(kind + "/branch without cash account"))
                << QStringLiteral("UPDATE FILIAL SET CDCONTCAIXA = NULL WHERE CDFILIAL = '0001'") << 1.0
                << QStringList{"003:2"} << kind;
            // An unknown account gives 002 on either line, while a cash account that is not filled
            // in gives 003, so the two setups on this column must not be told apart by the line
            // alone.
            QTest::newRow(qPrintable(kind + "/cash account not in chart"))
                << QStringLiteral("UPDATE FILIAL SET CDCONTCAIXA = '1.1.99' WHERE CDFILIAL = '0001'") << 1.0
                << QStringList{"002:2"} << kind;
        }
    }
    void shouldStoreNothingWhenTheAccountingHasErrors()
    {
        QFETCH(QString, setup);
        QFETCH(double, type);
        QFETCH(QStringList, errors);
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        if (!setup.isEmpty())
            QVERIFY(s.db.exec(setup));
        WireClient c;
        QVERIFY(s.connect(c));
        // Taken after the setup, so the altered account belongs to the state that must survive,
        // and before a number is asked for: handing out a number must not show in the snapshot
        // either.
        const QStringList before = snapshot(s.db);
        NewPosting n;
        n.type = type;
        n.sequence = nextSequence(c);
        const core::ServerResult r = resultOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, n)}));
        // Accounting errors are not a refusal: the result succeeds and carries the errors together
        // with the generated lines, so only the rows of the first packet tell that nothing was
        // stored.
        QVERIFY2(!r.failed, qPrintable(r.error));
        QStringList got;
        for (const QCborValue &e : packetRows(r.data.toArray().at(0)))
            got << e.toArray().at(0).toString() + u':' + e.toArray().at(1).toString();
        QCOMPARE(got, errors);
        QCOMPARE(packetRows(r.data.toArray().at(1)).size(), 2); // the lines as generated
        QCOMPARE(packetRows(r.data.toArray().at(2)).size(), 1);
        QCOMPARE(snapshot(s.db), before);
        // The client then sends it again with a new number; the first number stays unused.
        QVERIFY(rowOf(listAll(c), n.sequence).isEmpty());
    }

    void shouldStoreANotAccountedTypeWithoutAccounting_data() { addDatabaseKinds(); }
    void shouldStoreANotAccountedTypeWithoutAccounting()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        NewPosting n;
        n.type = 10;
        n.sequence = nextSequence(c);
        // Counted before the call, so the comparison at the end shows that no entry was created,
        // not even one that no posting refers to.
        const int entries = s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCCONT")).toInt();
        const core::ServerResult r = resultOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, n)}));
        QVERIFY2(!r.failed, qPrintable(r.error));
        // All three packets are looked at, and each has no rows: a type without accounting yields
        // neither errors nor lines nor apportionment.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(packetRows(r.data.toArray().at(i)).size(), 0);
        QCOMPARE(rowOf(listAll(c), n.sequence).at(5).toString(), QString());
        // The list shows an empty text for the entry number, which does not tell NULL from an
        // empty string; the column itself must be NULL.
        QVERIFY(s.db.scalar(QStringLiteral("SELECT NRLANCCONT FROM LANCDESP WHERE NRSEQLANCDESP = ?"), {qint64(n.sequence)}).isNull());
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCCONT")).toInt(), entries);
    }

    void shouldRefuseAndLeaveEverythingAsItWas_data()
    {
        QTest::addColumn<QString>("field");
        // A QVariant, because one table carries texts, numbers and dates; the test converts the
        // value according to the field.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("kind");
        // The sixth day of the month three months back. In May this gives 6 February. Counting
        // from day 1 matters: from 31 May, addMonths(-3) would stop at the last day of February,
        // and five more days would run into March.
        const QDate closed = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-3).addDays(5);
        // field names the member of NewPosting that value replaces. The exception is tight, which
        // is no member: it sets branch, cost centre and value together. A field name the test does
        // not know would leave the posting unaltered and the expected refusal would not come.
        struct Case { const char *name; const char *field; QVariant value; QString message; };
        // Several values sit just past a limit: 201 characters against 200, 1000000000.0 against
        // 999.999.999,99, and 150.01 against a balance of 150,00. 0.004 is not zero as sent but is
        // 0 in whole cents, so it gets the message for zero.
        const QList<Case> cases = {
            {"branch of another company", "branch", QStringLiteral("0003"), "Filial não cadastrada para empresa informada."},
            {"unknown branch", "branch", QStringLiteral("0009"), "Filial não cadastrada para empresa informada."},
            {"branch missing", "branch", QString(), "Filial deve ser informada."},
            {"cost centre not linked", "costCentre", QStringLiteral("0005"), "Centro de Custo não cadastrado para a filial informada."},
            {"cost centre missing", "costCentre", QString(), "Centro de Custo deve ser informado."},
            {"unknown type", "type", 99.0, "Tipo de despesa não cadastrado."},
            {"no type", "type", 0.0, "Tipo de despesa não cadastrado."},
            {"empty description", "description", QStringLiteral("   "), "Descrição deve ser informada."},
            {"description too long", "description", QString(201, u'x'), "Descrição deve ter no máximo 200 caracteres."},
            {"zero value", "value", 0.0, "Valor deve ser diferente de zero."},
            {"half a cent rounds to zero", "value", 0.004, "Valor deve ser diferente de zero."},
            {"negative value", "value", -5.0, "Valor deve ser maior que zero."},
            {"value too large", "value", 1000000000.0, "Valor deve ser no máximo 999.999.999,99."},
            {"no date", "day", QDate(), "Data deve ser informada."},
            {"before the processing date", "day", processingDate().addDays(-1),
             "Operação bloqueada! Data deve ser maior ou igual a data de processamento."},
            {"closed period", "day", closed, "Data do lançamento fora do período contábil."},
            {"no period", "day", QDate(2001, 1, 1), "Data do lançamento fora do período contábil."},
            {"above the balance", "tight", 150.01, "Filial possui saldo (R$ 150,00) inferior ao valor da despesa."},
            {"number never handed out", "sequence", 1000000.0, "Número do lançamento não foi fornecido pelo servidor."},
            {"number already used", "sequence", 5.0, "Número do lançamento já utilizado."},
            {"number not whole", "sequence", 40.5, "Número do lançamento inválido."},
        };
        // Every case runs on both databases, 21 cases giving 42 rows.
        for (const QString &kind : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
            for (const Case &c : cases)
                QTest::newRow(qPrintable(kind + u'/' + QString::fromLatin1(c.name)))
                    << QString::fromLatin1(c.field) << c.value << c.message << kind;
    }
    void shouldRefuseAndLeaveEverythingAsItWas()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        NewPosting n;
        // Starts from a posting with a number from the server, so that the altered field is what
        // gets it refused; the sequence rows then overwrite the number.
        n.sequence = nextSequence(c);
        if (field == u"branch")
            n.branch = value.toString();
        else if (field == u"costCentre")
            n.costCentre = value.toString();
        else if (field == u"type")
            n.type = value.toDouble();
        else if (field == u"description")
            n.description = value.toString();
        else if (field == u"value")
            n.value = value.toDouble();
        else if (field == u"day") {
            n.day = value.toDate();
            // Dates before the processing date are locked first; the period is what these rows test.
            if (message != kDateLocked)
                withoutProcessingDates(s.db);
        }
        else if (field == u"sequence")
            n.sequence = value.toDouble();
        else if (field == u"tight") {
            // This branch and cost centre have 150,00 left in the demo data, so 150.01 is one cent
            // too much.
            n.branch = QStringLiteral("0002");
            n.costCentre = QStringLiteral("0004");
            n.value = value.toDouble();
        }
        // Taken only now because removing the processing dates for some rows changes the database;
        // an earlier snapshot could differ for that reason and not because of the refused posting.
        const QStringList before = snapshot(s.db);
        const core::ServerResult r = resultOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, n)}));
        QVERIFY(r.failed);
        // The whole text is compared, which also fixes which check answers first: an unknown
        // branch has no linked cost centre either, yet the message must be the one about the
        // branch.
        QCOMPARE(r.error, message);
        QCOMPARE(snapshot(s.db), before);
        QVERIFY2(s.server->log().contains(message), "every refused change is logged");
    }

    void shouldAcceptAValueEqualToTheBalanceAndThenRefuseOneCent_data() { addDatabaseKinds(); }
    void shouldAcceptAValueEqualToTheBalanceAndThenRefuseOneCent()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        NewPosting n;
        n.branch = QStringLiteral("0002");
        n.costCentre = QStringLiteral("0004");
        n.type = 6;
        // Exactly what is left on 0002/0004. Spending it all is allowed and brings the balance to
        // 0, after which the smallest amount, 0.01, is already too much.
        n.value = 150.00;
        QVERIFY(!resultOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, n)})).failed);
        QCOMPARE(resultOf(c.call(QStringLiteral("GetSaldoDisp"), {"0002", "0004", wireDay(processingDate())})).data.toDouble(), 0.0);
        n.sequence = 0;
        n.value = 0.01;
        const core::ServerResult r = resultOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, n)}));
        QCOMPARE(r.error, QStringLiteral("Filial possui saldo (R$ 0,00) inferior ao valor da despesa."));
    }

    void shouldNotLetAnEarlierPostingSpendWhatLaterPostingsSpent_data() { addDatabaseKinds(); }
    void shouldNotLetAnEarlierPostingSpendWhatLaterPostingsSpent()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        // 0002/0004 had R$ 350,00 at P - 10 (before the R$ 200,00 of P - 8 was spent): its balance on
        // that day reads 350,00, but only 150,00 may still be spent without the later balance going
        // below zero.
        const QDate day = processingDate().addDays(-10);
        // Without this the day, ten days before the processing date, would be refused for its date
        // and the balance would not be reached.
        withoutProcessingDates(s.db);
        QCOMPARE(resultOf(c.call(QStringLiteral("GetSaldoDisp"), {"0002", "0004", wireDay(day)})).data.toDouble(), 300.0);
        NewPosting n;
        n.branch = QStringLiteral("0002");
        n.costCentre = QStringLiteral("0004");
        n.day = day;
        // 200,00 fits in the 300,00 that the balance of that day shows but not in the 150,00 left
        // once later postings are counted, so a check against that day alone would accept it. The
        // message must name 150,00.
        n.value = 200.00;
        const core::ServerResult r = resultOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, n)}));
        QCOMPARE(r.error, QStringLiteral("Filial possui saldo (R$ 150,00) inferior ao valor da despesa."));
    }

    void shouldRefuseAModification_data() { addDatabaseKinds(); }
    void shouldRefuseAModification()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        const QCborValue list = listAll(c);
        // There is no helper for a modification, so a deletion of posting 5 is built and the kind
        // of its only change is altered.
        QCborMap packet = deletePacket(list, {5}).toMap();
        QCborArray changes = packet.value(QStringLiteral("changes")).toArray();
        // QCborArray and QCborMap are values, so this is a copy. The altered change has to be put
        // back into the array and the array back into the packet, or the server would receive the
        // deletion as first built.
        QCborMap change = changes.at(0).toMap();
        change.insert(QStringLiteral("kind"), QStringLiteral("modify"));
        changes[0] = change;
        packet.insert(QStringLiteral("changes"), changes);
        const QStringList before = snapshot(s.db);
        const core::ServerResult r = resultOf(c.call(QStringLiteral("SetLancDesp"), {packet}));
        QCOMPARE(r.error, QStringLiteral("Lançamento de despesa não pode ser alterado."));
        QCOMPARE(snapshot(s.db), before);
    }

    void shouldDeleteAPostingWithItsAccountingIntoTheLog_data() { addDatabaseKinds(); }
    void shouldDeleteAPostingWithItsAccountingIntoTheLog()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        // Whatever the client claims in its hello, the log names who signed in
        QVERIFY(c.hello(QStringLiteral("JOAO"), QStringLiteral("0001"), QStringLiteral("CAIXA-01")));
        withoutProcessingDates(s.db); // posting 6 lies before the processing date
        const QCborValue list = listAll(c);
        // The entry number has to be read before the deletion; afterwards the list no longer has
        // the row, and the three accounting tables could not be searched for what was left behind.
        const QString entry = rowOf(list, 6).at(5).toString();
        QVERIFY(!entry.isEmpty());
        const core::ServerResult r = resultOf(c.call(QStringLiteral("SetLancDesp"), {deletePacket(list, {6})}));
        QVERIFY2(!r.failed, qPrintable(r.error));
        QVERIFY(rowOf(listAll(c), 6).isEmpty());
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCCONTITEM WHERE NRLANCCONT = ?"), {entry}).toInt(), 0);
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM RATEIO WHERE NRLANCCONT = ?"), {entry}).toInt(), 0);
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCCONT WHERE NRLANCCONT = ?"), {entry}).toInt(), 0);
        // The deleted posting lives on in LANCDESPEXCL with its value in cents: 31200 here is the
        // 312,00 that the server's log line shows.
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT VRLANCDESP FROM LANCDESPEXCL WHERE NRSEQLANCDESP = 6")).toLongLong(), 31200);
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT CDOPERADOR_EXCL FROM LANCDESPEXCL WHERE NRSEQLANCDESP = 6")).toString(),
                 testsessions::kLogin);
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT NMESTACAO FROM LANCDESPEXCL WHERE NRSEQLANCDESP = 6")).toString(),
                 testsessions::kWorkstation);
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT DSENDERECO FROM LANCDESPEXCL WHERE NRSEQLANCDESP = 6")).toString(),
                 QStringLiteral("127.0.0.1"));
        // Number, value and operator are fixed in the pattern, while the branch may be any four
        // digits.
        QVERIFY(s.server->log().contains(QRegularExpression(QStringLiteral("lançamento excluído: número 6, filial [0-9]{4}, valor 312,00, operador maria"))));
        QVERIFY(!s.db.scalar(QStringLiteral("SELECT DTEXCLUSAO FROM LANCDESPEXCL WHERE NRSEQLANCDESP = 6")).isNull());
        // the same deletion again finds nothing, and the number cannot be used again
        QCOMPARE(resultOf(c.call(QStringLiteral("SetLancDesp"), {deletePacket(list, {6})})).error,
                 QStringLiteral("Lançamento de despesa não encontrado."));
        NewPosting n;
        // The number stays taken although posting 6 has left the list; a check against the current
        // postings alone would let it through.
        n.sequence = 6;
        QCOMPARE(resultOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, n)})).error,
                 QStringLiteral("Número do lançamento já utilizado."));
    }

    void shouldChangeNothingWhenADeletionMeetsAClosedPeriod_data() { addDatabaseKinds(); }
    void shouldChangeNothingWhenADeletionMeetsAClosedPeriod()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        // Lifts the lock on earlier dates, so that the closed period is the reason the deletion is
        // refused.
        withoutProcessingDates(s.db);
        const QCborValue list = listAll(c);
        // One snapshot serves both rounds, since the first must leave nothing changed for the
        // second.
        const QStringList before = snapshot(s.db);
        // posting 1 lies in the closed period; 7 in an open one: all or nothing
        for (const QList<double> &sequences : {QList<double>{1}, QList<double>{7, 1}}) {
            // In the second round posting 7, which could be deleted, stands before posting 1,
            // which cannot. Had the server kept the deletion of 7 when it came to 1, the snapshot
            // would differ.
            const core::ServerResult r = resultOf(c.call(QStringLiteral("SetLancDesp"), {deletePacket(list, sequences)}));
            QCOMPARE(r.error, QStringLiteral("Data do lançamento fora do período contábil."));
            QCOMPARE(snapshot(s.db), before);
        }
        QVERIFY(!rowOf(listAll(c), 7).isEmpty());
    }

    void shouldRefuseMalformedPacketsWithAFault_data() { addDatabaseKinds(); }
    void shouldRefuseMalformedPacketsWithAFault()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        // Three malformed calls: no argument, a text in place of a packet, and a packet with a
        // field missing. Each must be a fault of the call, not a failed result as for a posting
        // that is refused.
        QVERIFY(c.call(QStringLiteral("SetLancDesp"), {}).isFault);
        QVERIFY(c.call(QStringLiteral("SetLancDesp"), {QStringLiteral("x")}).isFault);
        QCborMap noSequence = insertPacket(c, NewPosting{}).toMap();
        QCborArray fields = noSequence.value(QStringLiteral("fields")).toArray();
        // Only the list of fields loses its last entry; the changes stay as insertPacket built
        // them. The array is a copy, so it has to be inserted into the packet again.
        fields.removeLast();
        noSequence.insert(QStringLiteral("fields"), fields);
        QVERIFY(c.call(QStringLiteral("SetLancDesp"), {noSequence}).isFault);
        // still serving
        QVERIFY(!resultOf(c.call(QStringLiteral("getGeral_qvr"))).failed);
    }
};

QTEST_GUILESS_MAIN(tst_posting)
#include "tst_posting.moc"
