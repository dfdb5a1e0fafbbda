/*
 * Calls GetLancamentos on a running server and compares the answers with SQL counts taken straight
 * from the same database and with fixed figures of the demo data. args builds the seven call
 * arguments, and packetRows turns an answer into row arrays whose fields are read by position.
 * Most tests run once per database kind, because the server must select and order alike on both.
 * Malformed selections come back as failed results, wrongly typed arguments as faults.
 */
#include "serverfixture.h"

#include <QtTest>

// GetLancamentos: which postings a filter selects, in which order, with which names.
class tst_listing : public QObject
{
    Q_OBJECT

private:
    // Collects field 12 of each row, NRSEQLANCDESP, in the order the server sent them, so a
    // comparison checks the order as well as the selection.
    static QList<double> sequences(const QCborValue &packet)
    {
        QList<double> out;
        for (const QCborValue &r : packetRows(packet))
            out << r.toArray().at(12).toDouble();
        return out;
    }

    // Keeps the positional order of the call in one place: two days, two value bounds, then the
    // value, branch and type selections. For these last three "T" means all; an empty type
    // selection does too, while an empty stValor makes the bounds count.
    static QCborArray args(const QDate &from, const QDate &to, double lo, double hi, const QString &stValor,
                           const QString &stFilial, const QString &stTipo)
    {
        return {wireDay(from), wireDay(to), lo, hi, stValor, stFilial, stTipo};
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldSelectByDateValueBranchAndType_data() { addDatabaseKinds(); }
    void shouldSelectByDateValueBranchAndType()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        const QDate p = processingDate();
        // Counts directly in the table as an independent reference; the values fill the question
        // marks from left to right.
        const auto count = [&](const QString &where, const QVariantList &values) {
            return s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP WHERE ") + where, values).toInt();
        };
        const QString from = p.addDays(-30).toString(u"yyyy-MM-dd");
        const QString to = p.addDays(30).toString(u"yyyy-MM-dd");

        // The screen's default criteria: processing date -30 .. +30, all values, branches, types
        const QCborValue defaults = c.data(QStringLiteral("GetLancamentos"),
                                           args(p.addDays(-30), p.addDays(30), -0.001, 0.001, "T", "T", ""));
        // This fixes the position of each field. The index numbers used in this file, such as 4
        // for the date, 6 for the branch and 12 for the sequence number, depend on it.
        QCOMPARE(packetFieldNames(defaults),
                 (QStringList{"CDTIPODESP", "DSLANCDESP", "CDEMPRESA", "NMEMPRESA", "DTLANCDESP", "NRLANCCONT",
                              "CDFILIAL", "NMFILIAL", "CDCENTCUST", "NMCENTCUST", "VRLANCDESP", "NMDESPESA",
                              "NRSEQLANCDESP"}));
        QCOMPARE(packetRows(defaults).size(),
                 count(QStringLiteral("DTLANCDESP >= ? AND DTLANCDESP <= ?"), {from, to}));
        // The fixed number backs up the SQL count, which could go wrong in the same way as the
        // server. Two of the demo's 38 postings lie outside these days.
        QCOMPARE(packetRows(defaults).size(), 36);
        // ordered by date, then number
        QDateTime last;
        double lastSeq = 0;
        for (const QCborValue &r : packetRows(defaults)) {
            const QDateTime d = core::dateTimeFromWire(r.toArray().at(4));
            const double seq = r.toArray().at(12).toDouble();
            // The first row passes because last is still invalid. After that each row needs a
            // later date, or the same date with a higher number, so a repeated row fails too.
            QVERIFY(!last.isValid() || d > last || (d == last && seq > lastSeq));
            last = d;
            lastSeq = seq;
        }

        // Both days inclusive; the time of day of the arguments is ignored
        const QDate day = p.addDays(-25);
        // The first time is 23:59 and the second 00:00 of the same day. Taken literally the range
        // would run backwards and select nothing; two postings are expected because only the days
        // count.
        const QCborValue oneDay = c.data(QStringLiteral("GetLancamentos"),
                                         {core::dateTimeToWire(QDateTime(day, QTime(23, 59))),
                                          core::dateTimeToWire(QDateTime(day, QTime(0, 0))), -0.001, 0.001,
                                          QStringLiteral("T"), QStringLiteral("T"), QString()});
        QCOMPARE(sequences(oneDay), (QList<double>{3, 17}));

        // Values: 47,20 .. 87,60 typed gives 47,199 .. 87,601: both ends included
        const QCborValue values = c.data(QStringLiteral("GetLancamentos"),
                                         args(p.addDays(-30), p.addDays(30), 47.20 - 0.001, 87.60 + 0.001, "", "T", ""));
        // The table holds cents while the call takes decimals: 47.20 is stored as 4720. The bounds
        // sent are 47.199 and 87.601, so the strict comparison of the server matches the inclusive
        // one in this SQL.
        QCOMPARE(packetRows(values).size(),
                 count(QStringLiteral("DTLANCDESP >= ? AND DTLANCDESP <= ? AND VRLANCDESP >= 4720 AND VRLANCDESP <= 8760"), {from, to}));
        // strictly between: a bound equal to a value excludes it
        const QCborValue strict = c.data(QStringLiteral("GetLancamentos"),
                                         args(p.addDays(-30), p.addDays(30), 47.20, 87.60, "", "T", ""));
        // Two postings lie exactly on the bounds 47.20 and 87.60; they drop out once the bounds
        // are sent without the 0.001 margin.
        QCOMPARE(packetRows(strict).size(), packetRows(values).size() - 2);
        // "T" ignores the bounds
        QCOMPARE(packetRows(c.data(QStringLiteral("GetLancamentos"),
                                   args(p.addDays(-30), p.addDays(30), 47.20, 87.60, "T", "T", ""))).size(), 36);

        // Branch selection and type selection
        const QCborValue branches = c.data(QStringLiteral("GetLancamentos"),
                                           args(p.addDays(-30), p.addDays(30), -0.001, 0.001, "T", "0002,0004", ""));
        // Only the first day is in this count, so it agrees with the server as long as the demo
        // has no posting of these branches more than 30 days ahead. The type count below relies on
        // the same.
        QCOMPARE(packetRows(branches).size(),
                 count(QStringLiteral("DTLANCDESP >= ? AND CDFILIAL IN ('0002', '0004')"), {from}));
        for (const QCborValue &r : packetRows(branches))
            QVERIFY(r.toArray().at(6).toString() == u"0002" || r.toArray().at(6).toString() == u"0004");
        const QCborValue types = c.data(QStringLiteral("GetLancamentos"),
                                        args(p.addDays(-30), p.addDays(30), -0.001, 0.001, "T", "0001", "4,5"));
        QCOMPARE(packetRows(types).size(),
                 count(QStringLiteral("DTLANCDESP >= ? AND CDFILIAL = '0001' AND CDTIPODESP IN (4, 5)"), {from}));
        // Without this, two empty results would agree and the comparison above would prove
        // nothing.
        QVERIFY(packetRows(types).size() > 0);
        // the type list may come as floats
        QCOMPARE(packetRows(c.data(QStringLiteral("GetLancamentos"),
                                   args(p.addDays(-30), p.addDays(30), -0.001, 0.001, "T", "0001", "4.0,5"))).size(),
                 packetRows(types).size());
        // "T" as the type selection gives the same 36 rows as the empty text in the default call.
        QCOMPARE(packetRows(c.data(QStringLiteral("GetLancamentos"),
                                   args(p.addDays(-30), p.addDays(30), -0.001, 0.001, "T", "T", "T"))).size(), 36);

        // Names joined in
        const QCborArray first = packetRows(oneDay).at(0).toArray();
        QCOMPARE(first.at(3).toString(), QStringLiteral("Comercial Horizonte Ltda."));
        QCOMPARE(first.at(7).toString(), QStringLiteral("Matriz Belo Horizonte"));
        QCOMPARE(first.at(9).toString(), QStringLiteral("Administração"));
        QCOMPARE(first.at(11).toString(), QStringLiteral("Material de escritório"));
        // The amount arrives as a decimal number of currency units, not as the cents held in the
        // table.
        QCOMPARE(first.at(10).toDouble(), 189.50);
    }

    void shouldJoinTheNamesOfEveryRowAsTheTablesHoldThem_data() { addDatabaseKinds(); }
    // Looks up each row by its sequence number and lets the database join the four names, so the
    // server's own way of finding names is not used to check itself.
    void shouldJoinTheNamesOfEveryRowAsTheTablesHoldThem()
    {
        // Given the demo's postings of several companies, branches, cost centres and types
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        const QDate p = processingDate();
        // When the default list is asked for
        const QCborArray rows = packetRows(c.data(QStringLiteral("GetLancamentos"),
                                                  args(p.addDays(-30), p.addDays(30), -0.001, 0.001, "T", "T", "")));
        // Then every row carries the names of its own codes, however the codes change row to row
        QSet<QString> branches, types;
        for (const QCborValue &value : rows) {
            const QCborArray r = value.toArray();
            // The names are joined with a bar in the order company, branch, cost centre, type, the
            // same as fields 3, 7, 9 and 11 below. The sequence number comes as a double and is
            // turned into an integer for the query.
            const QString joined = s.db.scalar(QStringLiteral(
                "SELECT E.NMEMPRESA || '|' || F.NMFILIAL || '|' || C.NMCENTCUST || '|' || T.NMDESPESA"
                " FROM LANCDESP L JOIN EMPRESA E ON E.CDEMPRESA = L.CDEMPRESA JOIN FILIAL F ON F.CDFILIAL = L.CDFILIAL"
                " JOIN CENTCUST C ON C.CDCENTCUST = L.CDCENTCUST JOIN TIPODESP T ON T.CDTIPODESP = L.CDTIPODESP"
                " WHERE L.NRSEQLANCDESP = ?"), {qint64(r.at(12).toDouble())}).toString();
            QCOMPARE(QStringList({r.at(3).toString(), r.at(7).toString(), r.at(9).toString(), r.at(11).toString()})
                         .join(u'|'),
                     joined);
            branches.insert(r.at(6).toString());
            types.insert(r.at(0).toVariant().toString());
        }
        // At least three branches and three types must occur. With a single one, a server that
        // repeated the first row's names would pass unnoticed.
        QVERIFY(branches.size() >= 3);
        QVERIFY(types.size() >= 3);
    }

    // Runs nine selections on both database kinds, with row names such as sqlite/quote. "error"
    // means the text is refused as a malformed list, "empty" that it is accepted as a code which
    // no posting has.
    void shouldTakeSelectionsStrictlyAndAsPlainData_data()
    {
        QTest::addColumn<QString>("branches");
        QTest::addColumn<QString>("types");
        QTest::addColumn<QString>("outcome"); // "error", "empty"
        QTest::addColumn<QString>("kind");
        for (const QString &kind : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            const auto row = [&](const char *name, const char *b, const char *t, const char *o) {
                QTest::newRow(qPrintable(kind + u'/' + QString::fromLatin1(name)))
                    << QString::fromUtf8(b) << QString::fromUtf8(t) << QString::fromLatin1(o) << kind;
            };
            row("empty item", "0001,,0002", "", "error");
            // The blank at the start of the second code is refused, whereas the blanks inside the
            // code of the "sql" row are not.
            row("blank in a code", "0001, 0002", "", "error");
            row("T among codes", "T,0001", "", "error");
            row("type not a number", "T", "1,x", "error");
            row("quote", "0001'--", "", "empty");
            row("sql", "0001') OR 1=1 --", "", "empty");
            // The comma splits this into 9998 and 0002')OR('1'='1. Bound as data, neither matches
            // a branch; pasted into the statement, the condition would select rows.
            row("sql in a list", "9998,0002')OR('1'='1", "", "empty");
            // The same trick in the type list ends as an error instead of an empty list, because
            // each type has to be a number.
            row("sql in a type list", "T", "1)OR(1=1", "error");
            row("semicolon", "0001;DELETE FROM LANCDESP", "", "empty");
        }
    }
    void shouldTakeSelectionsStrictlyAndAsPlainData()
    {
        QFETCH(QString, branches);
        QFETCH(QString, types);
        QFETCH(QString, outcome);
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        const QDate p = processingDate();
        const core::ServerResult r = resultOf(c.call(QStringLiteral("GetLancamentos"),
                                                     args(p.addDays(-30), p.addDays(30), -0.001, 0.001, "T", branches, types)));
        if (outcome == u"error") {
            QVERIFY(r.failed);
            // The refusal is a failed result with a text for the user, not a fault, and it must
            // begin by naming the selection.
            QVERIFY2(r.error.startsWith(QStringLiteral("Seleção de")), qPrintable(r.error));
        } else {
            QVERIFY2(!r.failed, qPrintable(r.error));
            QCOMPARE(packetRows(r.data).size(), 0);
        }
        // Checked after each row, this shows that no selection changed the table, above all the
        // one carrying a DELETE.
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP")).toInt(), 38);
    }

    void shouldRefuseAListTooLargeForOneAnswer()
    {
        GESTAO_DEMO_SERVER(s, QStringLiteral("sqlite"));
        // Given some 70 MiB of postings in the range
        QString error;
        // The recursive part counts from 1 to 240000, giving sequence numbers 1001 to 241000, all
        // on the processing date and in branch 0001. The printf call repeats x 200 times, so the
        // descriptions alone take 48 million bytes. It is SQLite's own function, which ties this
        // test to that database.
        QVERIFY2(s.db.exec(QStringLiteral(
                               "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 240000)"
                               " INSERT INTO LANCDESP (NRSEQLANCDESP, CDTIPODESP, DSLANCDESP, CDEMPRESA, CDFILIAL, CDCENTCUST,"
                               " DTLANCDESP, VRLANCDESP, NRLANCCONT, DTINCLUSAO, CDOPERADOR)"
                               " SELECT 1000 + I, 1, printf('%.200c', 'x'), '01', '0001', '0001', ?, 100, NULL,"
                               " '2026-01-01 00:00:00', NULL FROM N"),
                           {processingDate().toString(u"yyyy-MM-dd")}, &error),
                 qPrintable(error));
        WireClient c;
        QVERIFY(s.connect(c));
        const QDate p = processingDate();
        const core::ServerResult r = resultOf(c.call(QStringLiteral("GetLancamentos"),
                                                     args(p, p, -0.001, 0.001, "T", "T", "")));
        // The server has to answer with a failed result that asks for a narrower filter. The
        // connection must survive it, since the next call uses the same client, and branch 0002
        // leaves out all the added postings.
        QVERIFY(r.failed);
        QVERIFY2(r.error.contains(QStringLiteral("restrinja")), qPrintable(r.error));
        // a narrower filter is answered
        QVERIFY(!resultOf(c.call(QStringLiteral("GetLancamentos"), args(p, p, -0.001, 0.001, "T", "0002", ""))).failed);
    }

    void shouldFaultOnWrongArguments_data() { addDatabaseKinds(); }
    void shouldFaultOnWrongArguments()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        const QDate p = processingDate();
        // One argument is given instead of seven.
        QVERIFY(c.call(QStringLiteral("GetLancamentos"), {wireDay(p)}).isFault);
        // The date is plain text here, not the wire form that wireDay produces; the next call does
        // the same with the lower value bound.
        QVERIFY(c.call(QStringLiteral("GetLancamentos"), {QStringLiteral("2026-01-01"), wireDay(p), 0, 0, "T", "T", ""}).isFault);
        QVERIFY(c.call(QStringLiteral("GetLancamentos"), {wireDay(p), wireDay(p), QStringLiteral("0"), 0, "T", "T", ""}).isFault);
        const core::RpcResponse r = c.call(QStringLiteral("GetLancamentos"), {wireDay(p), wireDay(p), 0, 0, 1, "T", ""});
        QVERIFY(r.isFault);
        // Arguments are counted from 1, so the number 1 sent as stValor is the fifth. The integer
        // zeros before it are not what the fault complains about, so whole numbers are accepted as
        // bounds.
        QVERIFY2(r.fault.contains(QStringLiteral("argumento 5")), qPrintable(r.fault));
    }
};

QTEST_GUILESS_MAIN(tst_listing)
#include "tst_listing.moc"
