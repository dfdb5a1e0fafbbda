/*
 * Asks the server for its lookup lists over a client connection and compares fields, row counts,
 * values and order with the demo data. Every test gets its own server from GESTAO_DEMO_SERVER,
 * connects a WireClient to it and calls methods by name with positional arguments. Answers are
 * data packets whose columns are read by index, so the field names are compared first, as an
 * ordered list, where a test checks them. Tests with a _data slot run once for each of its rows;
 * the fault test runs on SQLite alone.
 */
#include "support/demoserver.h"

#include <QCborArray>
#include <QCborMap>
#include <QtTest>

// The lists the screens look things up in, against the demo data.
class tst_lookups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldAnswerGeneralParametersAsOneRow_data() { addDatabaseKinds(); }
    void shouldAnswerGeneralParametersAsOneRow()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        const QCborValue packet = c.data(QStringLiteral("getGeral_qvr"));
        QCOMPARE(packetFieldNames(packet), (QStringList{"QTDIAANTLANC", "QTDIAAPOLANC"}));
        const QCborArray rows = packetRows(packet);
        // A failed QCOMPARE leaves the test function, so row 0 is read below only when there is
        // exactly one row.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).toArray().at(0).toDouble(), 30.0);
        QCOMPARE(rows.at(0).toArray().at(1).toDouble(), 30.0);
    }

    void shouldListExpenseTypesWithTheirAccounts_data() { addDatabaseKinds(); }
    void shouldListExpenseTypesWithTheirAccounts()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        // 0 asks for all the types, ten in the demo data; another number asks for the type with
        // that code.
        const QCborValue all = c.data(QStringLiteral("GetTpDesp"), {0});
        QCOMPARE(packetFieldNames(all), (QStringList{"IDMARCADO", "CDTIPODESP", "NMDESPESA", "CDHISTPADR",
                                                     "CDCONTCTBL", "NMCONTCTBL", "DSHISTPADR", "IDCTBLDESP"}));
        QCOMPARE(packetRows(all).size(), 10);
        const QCborValue one = c.data(QStringLiteral("GetTpDesp"), {2.0});
        // With no rows, at(0) gives an undefined value and toArray() an empty array, so this line
        // does not stop the test and the count check that follows reports the failure.
        const QCborArray row = packetRows(one).at(0).toArray();
        QCOMPARE(packetRows(one).size(), 1);
        QCOMPARE(row.at(0).toString(), QString());
        QCOMPARE(row.at(1).toDouble(), 2.0);
        QCOMPARE(row.at(2).toString(), QStringLiteral("Combustível e lubrificantes"));
        QCOMPARE(row.at(4).toString(), QStringLiteral("3.1.01.002"));
        QCOMPARE(row.at(5).toString(), QStringLiteral("Combustíveis e lubrificantes"));
        QCOMPARE(row.at(6).toString(), QStringLiteral("Despesa com veículos e transporte"));
        QCOMPARE(row.at(7).toString(), QStringLiteral("S"));
        QCOMPARE(packetRows(c.data(QStringLiteral("GetTpDesp"), {77})).size(), 0);
        // A fractional code must match nothing: rounding or truncating 2.5 would bring back type 3
        // or 2 instead of no rows.
        QCOMPARE(packetRows(c.data(QStringLiteral("GetTpDesp"), {2.5})).size(), 0);
    }

    void shouldSelectBranches_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("kind");
        const QStringList all{"0001", "0002", "0003", "0004"};
        for (const QString &kind : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            // Puts the database into the row's tag, as in sqlite/one code, so the seven cases give
            // fourteen distinct rows and a failure names the database it happened on.
            const auto row = [&](const char *name, const QString &arg, const QStringList &codes) {
                QTest::newRow(qPrintable(kind + u'/' + QString::fromLatin1(name))) << arg << codes << kind;
            };
            row("empty means all", QString(), all);
            row("T means all", QStringLiteral("T"), all);
            row("one code", QStringLiteral("0003"), {"0003"});
            // Asked for as 0004,0001 but expected as 0001,0004: the answer does not follow the
            // order of the argument.
            row("selection", QStringLiteral("0004,0001"), {"0001", "0004"});
            row("unknown code", QStringLiteral("9999"), {});
            // Pasted into the SQL text, this argument would make the condition true for every
            // branch; taken as a value it matches no code.
            row("quote is data", QStringLiteral("0001' OR '1'='1"), {});
            row("sql is data", QStringLiteral("0001; DROP TABLE FILIAL"), {});
        }
    }
    void shouldSelectBranches()
    {
        QFETCH(QString, argument);
        QFETCH(QStringList, codes);
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        const QCborValue packet = c.data(QStringLiteral("getFilial"), {argument});
        QCOMPARE(packetFieldNames(packet), (QStringList{"IDMARCADO", "CDFILIAL", "NMFILIAL", "CDEMPRESA", "NMEMPRESA"}));
        QStringList got;
        for (const QCborValue &r : packetRows(packet))
            got << r.toArray().at(1).toString();
        QCOMPARE(got, codes);
        // An empty answer alone would not show whether the DROP TABLE argument was executed, so
        // the table is counted directly: its four branches must still be there.
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM FILIAL")).toInt(), 4);
    }

    void shouldListTheCostCentresOfBranchesOnce_data()
    {
        QTest::addColumn<QString>("branches");
        QTest::addColumn<QString>("centres");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("kind");
        for (const QString &kind : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            const auto row = [&](const char *name, const char *b, const char *cc, const QStringList &codes) {
                QTest::newRow(qPrintable(kind + u'/' + QString::fromLatin1(name)))
                    << QString::fromLatin1(b) << QString::fromLatin1(cc) << codes << kind;
            };
            row("one branch", "0002", "T", {"0001", "0002", "0004"});
            // Branches share centres: 0001 and 0002 come both for branch 0002 and for 0001,0004. A
            // plain join over all branches would repeat them, and each must appear once.
            row("all branches, no duplicates", "T", "T", {"0001", "0002", "0003", "0004", "0005", "0006"});
            row("two branches", "0001,0004", "T", {"0001", "0002", "0003", "0005"});
            row("narrowed to cost centres", "T", "0002,0006", {"0002", "0006"});
            // Unlike getFilial, where an empty argument means all branches, an empty text selects
            // nothing here, in either argument; all is asked for with T.
            row("empty branch box", "", "T", {});
            row("nothing marked", "T", "", {});
            row("unknown branch", "0009", "T", {});
        }
    }
    void shouldListTheCostCentresOfBranchesOnce()
    {
        QFETCH(QString, branches);
        QFETCH(QString, centres);
        QFETCH(QStringList, codes);
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        const QCborValue packet = c.data(QStringLiteral("getCentCustFilial"), {branches, centres});
        QCOMPARE(packetFieldNames(packet), (QStringList{"IDMARCADO", "CDCENTCUST", "NMCENTCUST"}));
        QStringList got;
        for (const QCborValue &r : packetRows(packet)) {
            got << r.toArray().at(1).toString();
            QCOMPARE(r.toArray().at(0).toString(), QString());
        }
        // Compared as a list, so a repeated centre or another order fails just as a missing centre
        // does.
        QCOMPARE(got, codes);
    }

    void shouldFaultOnUnknownMethodsAndWrongArgumentCounts()
    {
        GESTAO_DEMO_SERVER(s, QStringLiteral("sqlite"));
        WireClient c;
        QVERIFY(s.connect(c));
        QVERIFY(c.call(QStringLiteral("getGeral_qvr"), {1}).isFault);
        QVERIFY(c.call(QStringLiteral("getFilial"), {}).isFault);
        // The argument count is right here, but the code comes as text instead of a number; that
        // is a fault, not a conversion.
        QVERIFY(c.call(QStringLiteral("GetTpDesp"), {QStringLiteral("1")}).isFault);
        QVERIFY(c.call(QStringLiteral("getCentCustFilial"), {"T"}).isFault);
        const core::RpcResponse unknown = c.call(QStringLiteral("DropAll"));
        QVERIFY(unknown.isFault);
        QCOMPARE(unknown.fault, QStringLiteral("Método desconhecido: DropAll"));
        // A known method name under an unknown object name must fault too.
        QVERIFY(c.request(QStringLiteral("Outro.rdm"), QStringLiteral("getGeral_qvr"), {}).isFault);
        // names are matched as late-bound dispatch does, without regard to case
        QVERIFY(!c.call(QStringLiteral("GETGERAL_QVR")).isFault);
    }
};

QTEST_GUILESS_MAIN(tst_lookups)
#include "tst_lookups.moc"
