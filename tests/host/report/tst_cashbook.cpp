/*
 * Works out each cash book twice, once by running the report layouts through ReportEngine and once
 * with cashbook::expectedBooks from the database rows, and compares the two in whole cents.
 * initTestCase prepares up to four databases, SQLite and PostgreSQL, each with demo data or a
 * generated year, and the tests find them by name in m_fixtures. Without PostgreSQL its databases
 * are missing from the map, and the tests that need them are skipped with the reason in m_pgSkip.
 * The databases are shared by the tests, so one that changes a row has to put it back. Printed
 * output is checked by reading the PDF back as text.
 */
#include "support/cashbookfixture.h"
#include "support/scriptedui.h"

#include "serverprocess.h"
#include "testdatabase.h"

#include "host/report/reportengine.h"
#include "host/report/reporterror.h"
#include "host/report/sqltemplate.h"

#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

namespace {

// Layouts are looked up by this code together with their title.
const QString kCode = QStringLiteral("QVR562");

// A prepared database with the tests' own connection to it. The two dates are the ends of its
// movements, and the tests derive their periods from them instead of fixed dates. The connection
// has to be let go before the database closes its connections.
struct Fixture
{
    std::unique_ptr<TestDatabase> db;
    QSqlDatabase conn;
    QDate first; // earliest movement
    QDate last;  // latest movement
};

// Returns the text of a PDF by way of the pdftotext program. A missing program, a failed run or
// one longer than 60 seconds gives an empty string, so callers check for that before they look for
// anything. With -layout, a label and its amount stay on one line, which the patterns in the tests
// depend on.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A date column may arrive as a date or as text, depending on the driver. For anything but a plain
// date the first ten characters are read, so "2025-11-30T00:00:00" gives 30 November 2025. NULL or
// unreadable text gives an invalid date.
QDate dateOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace

// Data rows carry the name of a database and not a pointer to it, so a missing one is noticed
// inside the test, where it can still be skipped.
class TestCashBook : public QObject
{
    Q_OBJECT

    std::map<QString, Fixture> m_fixtures; // "sqlite/demo", "postgres/year", …
    // Why a database could not be had; stays empty when all were available.
    QString m_pgSkip;

    // A database the server created (with its demo data, or empty and then filled by the
    // generator), and a connection of the test to it.
    void makeFixture(const QString &dialect, bool demo)
    {
        auto db = std::make_unique<TestDatabase>(TestDatabase::create(dialect));
        // No entry is made in the map here. For SQLite the checks in initTestCase then fail; for
        // PostgreSQL the tests skip.
        if (!db->available()) {
            m_pgSkip = db->skipReason();
            return;
        }
        ServerProcess server(db->address(), demo);
        QVERIFY2(server.start(), qPrintable(server.error() + server.log()));
        // The server has done its part once the database is set up. It is stopped before the test
        // connects, so the generator does not write beside a running server.
        QVERIFY(server.stop());
        Fixture f;
        f.conn = db->open();
        QVERIFY(f.conn.isOpen());
        if (!demo) {
            cashbook::GenerateOptions o;
            cashbook::generate(f.conn, o);
        }
        QSqlQuery q(f.conn);
        // The period has to cover both kinds of movement, the allotments in SUPRCAIXA and the
        // postings in LANCDESP. UNION ALL may repeat dates, which makes no difference to MIN and
        // MAX.
        QVERIFY(q.exec(QStringLiteral("SELECT MIN(D), MAX(D) FROM (SELECT DTSUPR AS D FROM SUPRCAIXA "
                                      "UNION ALL SELECT DTLANCDESP FROM LANCDESP) X")));
        QVERIFY(q.next());
        f.first = dateOf(q.value(0));
        f.last = dateOf(q.value(1));
        // Empty tables give NULL for both ends and so invalid dates, and the fixture is not
        // stored.
        QVERIFY(f.first.isValid() && f.last.isValid());
        // Ownership moves only after the checks, so whatever is in the map has a database, an open
        // connection and valid dates.
        f.db = std::move(db);
        // For example, "sqlite" without demo data is stored as "sqlite/year".
        m_fixtures[dialect + (demo ? QStringLiteral("/demo") : QStringLiteral("/year"))] = std::move(f);
    }

    // Gives null for an unknown name. The pointer stays good while other fixtures are added,
    // because a std::map does not move its entries; it ends with the clear() in cleanupTestCase.
    Fixture *fixture(const QString &name)
    {
        auto it = m_fixtures.find(name);
        if (it == m_fixtures.end())
            return nullptr;
        return &it->second;
    }

    // Builds an engine on the fixture's connection that answers the report's parameters without a
    // form. "T" selects all branches or centres; otherwise the text is a list of codes separated
    // by commas.
    ReportEngine engineFor(Fixture &f, const QString &branches, const QString &centres, const QDate &from, const QDate &to)
    {
        ReportEngine engine{ReportStore(QStringLiteral(GESTAO_REPORTS_DIR))};
        engine.setDatabase(f.conn);
        // Captures by value, because the callback runs after this function has returned and the
        // arguments may have been temporaries.
        engine.setBeforeGetQueryParams([=](ReportParams &params) {
            // The selections are filled only where the layout declares them, so the same engine
            // also serves the expenses layout, which declares just the two dates. The dates are
            // set without asking, so a layout used here must have both.
            if (params.Has(QStringLiteral("P_CDFILIAL")))
                params.ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(branches);
            if (params.Has(QStringLiteral("P_CDCENTCUST")))
                params.ParamByName(QStringLiteral("P_CDCENTCUST")).SetAsString(centres);
            params.ParamByName(QStringLiteral("P_DTINICIAL")).SetAsDateTime(QDateTime(from, QTime(0, 0)));
            params.ParamByName(QStringLiteral("P_DTFINAL")).SetAsDateTime(QDateTime(to, QTime(0, 0)));
        });
        return engine;
    }

    // Skips the PostgreSQL rows when there is no cluster.
    Fixture *require(const QString &name)
    {
        Fixture *f = fixture(name);
        if (!f && name.startsWith(u"postgres"))
            return nullptr;
        return f;
    }

private slots:
    void initTestCase()
    {
        // Comes first, so that whatever reads the default locale afterwards formats in the
        // Brazilian way.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        makeFixture(QStringLiteral("sqlite"), true);
        makeFixture(QStringLiteral("sqlite"), false);
        makeFixture(QStringLiteral("postgres"), true);
        makeFixture(QStringLiteral("postgres"), false);
        // A failed check inside makeFixture only leaves that function, so the fixtures that must
        // exist are checked again here. PostgreSQL is left out because it may be absent.
        QVERIFY(fixture(QStringLiteral("sqlite/demo")));
        QVERIFY(fixture(QStringLiteral("sqlite/year")));
    }

    void cleanupTestCase()
    {
        for (auto &[name, f] : m_fixtures) {
            // Drops the fixture's copy of the connection first: Qt expects no QSqlDatabase copy to
            // be in use when a connection is removed.
            f.conn = QSqlDatabase();
            f.db->closeConnections();
        }
        m_fixtures.clear();
    }

    void cashBookAgreesWithAnIndependentReckoning_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("branches");
        QTest::addColumn<QString>("centres");
        // The range is a word because the dates depend on the database, and the test turns it into
        // dates once it has the fixture.
        QTest::addColumn<QString>("range"); // whole, second half, last month
        // The same seven cases run on both databases. The selections differ between demo and year
        // because each has its own branch codes.
        for (const char *dialect : {"sqlite", "postgres"}) {
            const QString d = QString::fromLatin1(dialect);
            QTest::addRow("%s demo, all, whole", dialect) << d + "/demo" << "T" << "T" << "whole";
            QTest::addRow("%s demo, all, second half", dialect) << d + "/demo" << "T" << "T" << "second half";
            QTest::addRow("%s demo, selection", dialect) << d + "/demo" << "0001,0003" << "0001,0005" << "second half";
            QTest::addRow("%s demo, one branch", dialect) << d + "/demo" << "0002" << "T" << "last month";
            QTest::addRow("%s year, all", dialect) << d + "/year" << "T" << "T" << "whole";
            QTest::addRow("%s year, all, second half", dialect) << d + "/year" << "T" << "T" << "second half";
            QTest::addRow("%s year, selection", dialect) << d + "/year" << "0102,0201" << "0002,0003" << "last month";
        }
    }
    void cashBookAgreesWithAnIndependentReckoning()
    {
        QFETCH(QString, data);
        QFETCH(QString, branches);
        QFETCH(QString, centres);
        QFETCH(QString, range);
        // QSKIP only leaves the function it is written in, so require() returns null and the
        // skipping is done here.
        Fixture *f = require(data);
        if (!f)
            QSKIP(qPrintable(QStringLiteral("PostgreSQL indisponível: ") + m_pgSkip));
        QDate from = f->first;
        QDate to = f->last;
        // Half the days are counted from the first movement, rounded down. From 1 January to 31
        // December 2025 there are 364 days, half is 182, and the period starts on 2 July. Earlier
        // movements then lie outside the period and can only show in the opening balance.
        if (range == u"second half")
            from = f->first.addDays(f->first.daysTo(f->last) / 2);
        else if (range == u"last month")
            from = QDate(f->last.year(), f->last.month(), 1);

        // Given the books worked out from the raw allotments and postings
        const std::vector<cashbook::Book> expected = cashbook::expectedBooks(f->conn, branches, centres, from, to);
        // Without this check, two empty results would agree and the test would prove nothing.
        QVERIFY(!expected.empty());

        // When the cash-book layout runs with the same parameters
        ReportEngine engine = engineFor(*f, branches, centres, from, to);
        const ReportDocument doc = engine.run(engine.loadLayout(kCode, QStringLiteral("Livro Caixa")));

        // Then every book, line and balance agrees to the cent
        QCOMPARE(doc.groups.size(), expected.size());
        // The columns are found by name, so the test does not depend on their order in the query.
        const int dt = doc.table.indexOf(QStringLiteral("DTMOV"));
        const int in = doc.table.indexOf(QStringLiteral("VRENTRADA"));
        const int out = doc.table.indexOf(QStringLiteral("VRSAIDA"));
        // Collects the expected totals of each branch over its cost centres, for the total bands
        // checked after the loop.
        std::map<QString, qint64> branchClosing;
        std::map<QString, qint64> branchOpening;
        qint64 grandClosing = 0;
        qint64 grandOpening = 0;
        for (size_t g = 0; g < expected.size(); ++g) {
            // Books are matched by position, so both sides must list branches and centres in the
            // same order; the keys are compared first to show a difference there.
            const cashbook::Book &e = expected[g];
            const ReportGroupSummary &s = doc.groups[g];
            QCOMPARE(s.keys, (QStringList{e.branch, e.centre}));
            QCOMPARE(s.opening, e.opening);
            QCOMPARE(s.entries, e.entries);
            QCOMPARE(s.exits, e.exits);
            QCOMPARE(s.closing, e.closing);
            QCOMPARE(s.movements, int(e.lines.size()));
            size_t line = 0;
            // Follows the bands of this group up to its closing band. The limit is <= and not <
            // because the closing band comes after the last line: with three lines, the count is
            // already 3 when that band is still to be read.
            for (size_t b = size_t(s.firstBand); b < doc.bands.size() && line <= e.lines.size(); ++b) {
                const ReportBand &band = doc.bands[b];
                if (band.kind == ReportBand::Kind::Opening)
                    QCOMPARE(band.balance.value(), e.opening);
                if (band.kind == ReportBand::Kind::Closing) {
                    QCOMPARE(band.balance.value(), e.closing);
                    break;
                }
                // Other bands between the opening and the closing, such as headings, hold nothing
                // to compare here.
                if (band.kind != ReportBand::Kind::Detail)
                    continue;
                // One detail too many stops here, before it is used as an index into the expected
                // lines.
                QVERIFY(line < e.lines.size());
                // A detail band holds only the number of its row; the figures are in the table.
                const QVariantList &row = doc.table.rows[size_t(band.row)];
                QCOMPARE(dateOf(row[dt]), e.lines[line].date);
                // A NULL amount reads as 0, so a posting, which has no entry, agrees with an
                // expected entry of 0.
                QCOMPARE(row[in].toLongLong(), e.lines[line].entry);
                QCOMPARE(row[out].toLongLong(), e.lines[line].exit);
                // This is the running balance after the line, so a wrong order shows even when the
                // totals agree.
                QCOMPARE(band.balance.value(), e.balances[line]);
                ++line;
            }
            // Catches the opposite case, a book that closes with lines still missing.
            QCOMPARE(line, e.lines.size());
            branchClosing[e.branch] += e.closing;
            branchOpening[e.branch] += e.opening;
            grandClosing += e.closing;
            grandOpening += e.opening;
        }
        // and the branch totals and the grand total add up the opening and closing balances
        int branchTotals = 0;
        int summaryLines = 0;
        for (const ReportBand &band : doc.bands) {
            if (band.kind == ReportBand::Kind::Summary) {
                // The branch code is the second word of a summary label, while in a total label it
                // is the last one: "Total da filial 0102" gives 0102.
                const QString branch = band.label.section(u' ', 1, 1);
                QCOMPARE(band.balance.value(), branchClosing[branch]);
                QCOMPARE(band.opening.value(), branchOpening[branch]);
                ++summaryLines;
            }
            // Only level 1 belongs to a branch; totals of other levels are passed over.
            if (band.kind == ReportBand::Kind::Totals && band.level == 1) {
                const QString branch = band.label.section(u' ', -1);
                // A code the maps do not know would be added to them with 0. Even if the balance
                // happened to be 0 too, the count of branches below would then no longer agree.
                QCOMPARE(band.balance.value(), branchClosing[branch]);
                QCOMPARE(band.opening.value(), branchOpening[branch]);
                ++branchTotals;
            }
            if (band.kind == ReportBand::Kind::GrandTotals) {
                QCOMPARE(band.balance.value(), grandClosing);
                QCOMPARE(band.opening.value(), grandOpening);
            }
        }
        QCOMPARE(branchTotals, int(branchClosing.size()));
        // the summary at the end repeats each branch when there is more than one
        QCOMPARE(summaryLines, branchClosing.size() > 1 ? int(branchClosing.size()) : 0);
    }

    void pdfShowsTheFiguresInBrazilianFormat_data()
    {
        QTest::addColumn<QString>("data");
        QTest::newRow("demo") << "sqlite/demo";
        QTest::newRow("year") << "sqlite/year";
        QTest::newRow("postgres demo") << "postgres/demo";
    }
    void pdfShowsTheFiguresInBrazilianFormat()
    {
        QFETCH(QString, data);
        Fixture *f = require(data);
        if (!f)
            QSKIP(qPrintable(QStringLiteral("PostgreSQL indisponível: ") + m_pgSkip));
        // From the first day of the month of the last movement: with a last movement on 17
        // December 2025, the period starts on 1 December.
        const QDate from(f->last.year(), f->last.month(), 1);
        ReportEngine engine = engineFor(*f, QStringLiteral("T"), QStringLiteral("T"), from, f->last);
        const ReportLayout layout = engine.loadLayout(kCode, QStringLiteral("Livro Caixa"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("livro-caixa.pdf"));
        RenderOptions options;
        // A fixed time of issue makes the printed line predictable; it is looked for below as
        // "18/12/2026 às 10:30".
        options.generatedAt = QDateTime(QDate(2026, 12, 18), QTime(10, 30));
        const int pages = engine.exportPdf(layout, pdf, options);
        QVERIFY(pages >= 1);

        const QString text = pdfText(pdf);
        QVERIFY2(!text.isEmpty(), "pdftotext não leu o PDF");
        QVERIFY(text.contains(QStringLiteral("Livro Caixa")));
        QVERIFY(text.contains(QStringLiteral("Período: de %1 até %2")
                                  .arg(from.toString(QStringLiteral("dd/MM/yyyy")), f->last.toString(QStringLiteral("dd/MM/yyyy")))));
        QVERIFY(text.contains(QStringLiteral("Página 1 de %1").arg(pages)));
        // One argument fills both places, so a book of 7 pages must hold "Página 7 de 7".
        QVERIFY(text.contains(QStringLiteral("Página %1 de %1").arg(pages)));
        QVERIFY(text.contains(QStringLiteral("Emitido em 18/12/2026 às 10:30")));
        QVERIFY(text.contains(QStringLiteral("Suprimento de caixa")));
        // "fi" stays two letters (no ligature glyph)
        QVERIFY(text.contains(QStringLiteral("da filial")));
        QVERIFY(!text.contains(QChar(0xFB01)));

        // every opening and closing balance and the period totals as the person reads them
        for (const cashbook::Book &b : cashbook::expectedBooks(f->conn, QStringLiteral("T"), QStringLiteral("T"), from, f->last)) {
            const QString closing = QStringLiteral("Saldo final em %1").arg(f->last.toString(QStringLiteral("dd/MM/yyyy")));
            // The amount is escaped because its dots would otherwise match any character. The
            // blanks between label and amount may be of any width, and the line break after the
            // amount keeps a longer figure from passing for it.
            QVERIFY2(QRegularExpression(QRegularExpression::escape(closing) + QStringLiteral("\\s+")
                                        + QRegularExpression::escape(cashbook::brl(b.closing)) + QStringLiteral("\\n"))
                         .match(text)
                         .hasMatch(),
                     qPrintable(b.branch + u'/' + b.centre + u' ' + cashbook::brl(b.closing)));
            const QString opening = QStringLiteral("Saldo anterior em %1").arg(from.toString(QStringLiteral("dd/MM/yyyy")));
            QVERIFY2(QRegularExpression(QRegularExpression::escape(opening) + QStringLiteral("\\s+")
                                        + QRegularExpression::escape(cashbook::brl(b.opening)) + QStringLiteral("\\n"))
                         .match(text)
                         .hasMatch(),
                     qPrintable(cashbook::brl(b.opening)));
            // A book without entries is let through, because its total leaves that column blank.
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Totais do período\\s+") + QRegularExpression::escape(cashbook::brl(b.entries))))
                         || b.entries == 0,
                     qPrintable(cashbook::brl(b.entries)));
        }
    }

    // Each branch's total line reads opening + entries - exits = closing, and no type name or
    // figure is cut: a name too long for its column goes on in the line below.
    void pdfBranchTotalLineAddsUpAndNothingIsCut_data()
    {
        QTest::addColumn<QString>("data");
        QTest::newRow("demo") << "sqlite/demo";
        QTest::newRow("year") << "sqlite/year";
    }
    void pdfBranchTotalLineAddsUpAndNothingIsCut()
    {
        QFETCH(QString, data);
        Fixture *f = require(data);
        // Both rows use SQLite, which initTestCase requires, so a missing fixture is a failure
        // here and not a skip.
        QVERIFY(f);
        const QDate from(f->last.year(), f->last.month(), 1);
        // A type name far longer than its column.
        const QString longName = QStringLiteral("Manutenção corretiva e preventiva de equipamentos de refrigeração do depósito");
        // Picks a type that has a posting inside the period, the lowest code among them, so that
        // the renamed type is sure to be in the report.
        QSqlQuery type(f->conn);
        QVERIFY(type.exec(QStringLiteral("SELECT CDTIPODESP, NMDESPESA FROM TIPODESP WHERE CDTIPODESP = "
                                         "(SELECT MIN(CDTIPODESP) FROM LANCDESP WHERE DTLANCDESP >= '%1')")
                              .arg(from.toString(Qt::ISODate))));
        QVERIFY(type.next());
        const QVariant code = type.value(0);
        const QString oldName = type.value(1).toString();
        // Succeeds only when exactly one row was changed, so a code that matches nothing does not
        // pass for a rename.
        const auto renameTo = [&](const QString &name) {
            QSqlQuery rename(f->conn);
            rename.prepare(QStringLiteral("UPDATE TIPODESP SET NMDESPESA = ? WHERE CDTIPODESP = ?"));
            rename.addBindValue(name);
            rename.addBindValue(code);
            return rename.exec() && rename.numRowsAffected() == 1;
        };
        // The guard that puts the old name back is made only after this has succeeded. It then
        // runs however the test ends, including a failed check, which returns early.
        QVERIFY(renameTo(longName));
        // The fixture is shared with the other tests.
        const auto restore = qScopeGuard([&] { renameTo(oldName); });

        ReportEngine engine = engineFor(*f, QStringLiteral("T"), QStringLiteral("T"), from, f->last);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("livro-caixa.pdf"));
        QVERIFY(engine.exportPdf(engine.loadLayout(kCode, QStringLiteral("Livro Caixa")), pdf, {}) >= 1);
        const QString text = pdfText(pdf);
        QVERIFY2(!text.isEmpty(), "pdftotext não leu o PDF");

        std::map<QString, cashbook::Book> branches;
        for (const cashbook::Book &b : cashbook::expectedBooks(f->conn, QStringLiteral("T"), QStringLiteral("T"), from, f->last)) {
            // The first use of a branch creates a book with all sums at 0, and the books of its
            // centres are then added up in it. Only the four sums are filled; the lines stay
            // empty.
            cashbook::Book &sum = branches[b.branch];
            sum.opening += b.opening;
            sum.entries += b.entries;
            sum.exits += b.exits;
            sum.closing += b.closing;
        }
        QVERIFY(!branches.empty());
        for (const auto &[branch, b] : branches) {
            // Tests the expected figures themselves before they are looked for in the PDF: an
            // opening of 10000 cents, entries of 5000 and exits of 3000 must close at 12000.
            QCOMPARE(b.opening + b.entries - b.exits, b.closing);
            // The whole line has to match in this order. When a branch has no entries, that place
            // in the pattern is empty and the blanks on either side of it run together, as they do
            // on the page.
            const QString line = QStringLiteral("Total da filial %1\\s+Saldo anterior em %2\\s+%3\\s+%4\\s+%5\\s+%6\\n")
                                     .arg(branch, QRegularExpression::escape(from.toString(QStringLiteral("dd/MM/yyyy"))),
                                          QRegularExpression::escape(cashbook::brl(b.opening)),
                                          b.entries ? QRegularExpression::escape(cashbook::brl(b.entries)) : QString(),
                                          QRegularExpression::escape(cashbook::brl(b.exits)),
                                          QRegularExpression::escape(cashbook::brl(b.closing)));
            QVERIFY2(QRegularExpression(line).match(text).hasMatch(), qPrintable(line));
        }

        QVERIFY2(!text.contains(QChar(0x2026)), "texto cortado com reticências");
        QSqlQuery names(f->conn);
        // The rename is still in force here, so the long name is among those checked.
        QVERIFY(names.exec(QStringLiteral("SELECT DISTINCT T.NMDESPESA FROM LANCDESP L JOIN TIPODESP T ON T.CDTIPODESP = L.CDTIPODESP "
                                          "WHERE L.DTLANCDESP >= '%1'").arg(from.toString(Qt::ISODate))));
        int checked = 0;
        // Names are compared word by word because one that wraps is not in one piece in the text.
        // Whole words are asked for, so a word cut short, such as "refrigera" for "refrigeração",
        // is found out.
        const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        while (names.next()) {
            for (const QString &word : names.value(0).toString().split(u' ', Qt::SkipEmptyParts))
                QVERIFY2(words.contains(word), qPrintable(names.value(0).toString() + QStringLiteral(": ") + word));
            ++checked;
        }
        // Makes sure the loop above has checked something.
        QVERIFY(checked > 0);
        // The long name's first line ends at a blank and the rest follows under it.
        QVERIFY(!text.contains(longName));
        // The full name must not stand on one line, yet its beginning must be there: together they
        // show that it was wrapped.
        QVERIFY(text.contains(QStringLiteral("Manutenção corretiva")));
    }

    // The book written as the rows arrive is the book of the whole document, page for page.
    void streamedPdfHasThePagesOfTheWholeDocument_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("branches");
        QTest::newRow("demo, all") << "sqlite/demo" << "T";
        QTest::newRow("year, all") << "sqlite/year" << "T";
        QTest::newRow("year, one branch") << "sqlite/year" << "0102";
        QTest::newRow("postgres year") << "postgres/year" << "T";
    }
    void streamedPdfHasThePagesOfTheWholeDocument()
    {
        QFETCH(QString, data);
        QFETCH(QString, branches);
        Fixture *f = require(data);
        if (!f)
            QSKIP(qPrintable(QStringLiteral("PostgreSQL indisponível: ") + m_pgSkip));
        // Starting 40 days after the first movement leaves earlier movements to be carried in the
        // opening balances.
        ReportEngine engine = engineFor(*f, branches, QStringLiteral("T"), f->first.addDays(40), f->last);
        const ReportLayout layout = engine.loadLayout(kCode, QStringLiteral("Livro Caixa"));
        RenderOptions options;
        // Both files get the same time of issue; with the current time, their texts could differ
        // by a minute.
        options.generatedAt = QDateTime(QDate(2026, 12, 18), QTime(10, 30));
        QTemporaryDir dir;
        const QString streamed = dir.filePath(QStringLiteral("streamed.pdf"));
        const QString whole = dir.filePath(QStringLiteral("whole.pdf"));
        // The same layout and parameters go two ways: exportPdf writes while the rows arrive, and
        // the next line first builds the whole document and then renders it. Page counts and text
        // must come out equal.
        const int pages = engine.exportPdf(layout, streamed, options);
        QCOMPARE(renderReportPdf(engine.run(layout), whole, options), pages);
        const QString text = pdfText(streamed);
        QVERIFY(!text.isEmpty());
        QCOMPARE(text, pdfText(whole));
        // pdftotext ends each page with a form feed, so counting them gives the pages really in
        // the file.
        QCOMPARE(text.count(u'\f'), pages);
        QVERIFY(text.contains(QStringLiteral("Página %1 de %1").arg(pages)));
        // Lines carried from page to page appear only when a book is longer than one page, so they
        // are asked for only in the generated year.
        if (data.endsWith(u"/year")) { // books of many pages each
            QVERIFY(text.contains(QStringLiteral("A transportar")));
            QVERIFY(text.contains(QStringLiteral("Transporte")));
            QVERIFY(text.contains(QStringLiteral("(continuação)")));
        }
    }

    // Cancelled half way, or stopped by a row the book cannot read: no file is left.
    void streamedPdfStoppedLeavesNoFile()
    {
        Fixture *f = fixture(QStringLiteral("sqlite/year"));
        QVERIFY(f);
        ReportEngine engine = engineFor(*f, QStringLiteral("T"), QStringLiteral("T"), f->first, f->last);
        ReportLayout layout = engine.loadLayout(kCode, QStringLiteral("Livro Caixa"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("livro.pdf"));
        RenderOptions options;
        int seen = 0;
        // The two callbacks work together: progress notes how far the export has come, and
        // cancelled answers yes from 3 on.
        options.progress = [&](int done, int) { seen = done; };
        options.cancelled = [&] { return seen >= 3; };
        // A cancelled export returns -1 in place of a page count and does not throw.
        QCOMPARE(engine.exportPdf(layout, pdf, options), -1);
        // Staying at exactly 3 shows that no more progress was made after the cancel.
        QCOMPARE(seen, 3);
        QVERIFY(!QFileInfo::exists(pdf));
        // Hidden files are listed too, so a partial file left under another name would also be
        // noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);

        // A money column that holds text, far down the result: the error reaches the caller.
        layout.queries[reportdialect::sqlite].replace(QStringLiteral("L.DSLANCDESP, NULL, L.VRLANCDESP,"),
                                                      QStringLiteral("L.DSLANCDESP, NULL, CASE WHEN L.DTLANCDESP > "
                                                                     "'2025-11-30' THEN 'x' ELSE L.VRLANCDESP END,"));
        // QString::replace does nothing when it does not find the text, and a changed layout would
        // then run without the fault this part needs.
        QVERIFY(layout.queries[reportdialect::sqlite].contains(QStringLiteral("'x'")));
        try {
            engine.exportPdf(layout, pdf, {});
            QFAIL("sem erro");
        } catch (const EReportError &e) {
            // A value of the wrong kind is blamed on the layout, unlike the database error further
            // down, which has the kind Query.
            QCOMPARE(e.kind(), ReportError::Kind::InvalidLayout);
            QVERIFY2(e.message().contains(QStringLiteral("não é um valor em centavos")), qPrintable(e.message()));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);

        // The database failing far down the result, while the pages of the first rows are being
        // written: its message reaches the caller.
        layout = engine.loadLayout(kCode, QStringLiteral("Livro Caixa"));
        // Works on a freshly loaded layout, because the text to replace is gone from the first
        // one. abs() of the smallest 64-bit integer has no result that fits, so SQLite raises an
        // error, and only at the rows after 30 November, when earlier rows have already been read.
        layout.queries[reportdialect::sqlite].replace(QStringLiteral("L.DSLANCDESP, NULL, L.VRLANCDESP,"),
                                                      QStringLiteral("L.DSLANCDESP, NULL, CASE WHEN L.DTLANCDESP > "
                                                                     "'2025-11-30' THEN abs(-9223372036854775807 - 1) "
                                                                     "ELSE L.VRLANCDESP END,"));
        QVERIFY(layout.queries[reportdialect::sqlite].contains(QStringLiteral("abs(")));
        try {
            engine.exportPdf(layout, pdf, {});
            QFAIL("sem erro");
        } catch (const EReportError &e) {
            QCOMPARE(e.kind(), ReportError::Kind::Query);
            // The message names the report, so the person can tell which one failed.
            QVERIFY2(e.message().contains(QStringLiteral("A consulta do relatório 'Livro Caixa' falhou")),
                     qPrintable(e.message()));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }

    void selectionWithQuotesIsDataAndMalformedOnesAreRefused()
    {
        Fixture *f = fixture(QStringLiteral("sqlite/demo"));
        QVERIFY(f);
        // Counted before and after, to show that neither selection changed the postings.
        const QVariant postingsBefore = f->db->scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP"));

        // A code with quotes is looked up as a code: nothing matches, nothing breaks
        ReportEngine engine = engineFor(*f, QStringLiteral("0001'--,x');DELETE"), QStringLiteral("T"), f->first, f->last);
        const ReportLayout layout = engine.loadLayout(kCode, QStringLiteral("Livro Caixa"));
        const ReportDocument doc = engine.run(layout);
        QCOMPARE(doc.groups.size(), size_t(0));
        // A report without movements is not an empty document: it holds a single band that says
        // so.
        QCOMPARE(doc.bands.size(), size_t(1));
        QCOMPARE(doc.bands[0].kind, ReportBand::Kind::Empty);

        // A selection with blanks is not a selection string
        ReportEngine bad = engineFor(*f, QStringLiteral("0001' OR '1'='1"), QStringLiteral("T"), f->first, f->last);
        try {
            // The layout is the same as before and only the selection differs, so the refusal can
            // come from nothing else.
            bad.run(layout);
            QFAIL("sem erro");
        } catch (const EReportError &e) {
            QCOMPARE(e.kind(), ReportError::Kind::InvalidParameter);
            QVERIFY2(e.message().startsWith(u"Seleção inválida no parâmetro 'P_CDFILIAL'"), qPrintable(e.message()));
        }
        QCOMPARE(f->db->scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP")), postingsBefore);
        // and the shared connection is writable again after the report's read-only run
        QSqlQuery q(f->conn);
        // query_only is SQLite's switch that refuses writes on a connection, and it stays on until
        // it is turned off. Left at 1, it would break the tests that write through this same
        // connection.
        QVERIFY(q.exec(QStringLiteral("PRAGMA query_only")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    void bookIsReadInItsOrderWithoutSortingIt_data()
    {
        QTest::addColumn<QString>("branches");
        QTest::addColumn<QString>("centres");
        QTest::addColumn<QString>("range");
        // An open selection over a long period and a narrow one over a short period could be
        // planned differently, so both are tried.
        QTest::newRow("all, whole year") << "T" << "T" << "whole";
        QTest::newRow("selection, last month") << "0102,0201" << "0002,0003" << "last month";
    }
    void bookIsReadInItsOrderWithoutSortingIt()
    {
        QFETCH(QString, branches);
        QFETCH(QString, centres);
        QFETCH(QString, range);
        Fixture *f = fixture(QStringLiteral("sqlite/year"));
        QVERIFY(f);
        // Given the cash book's query bound as the report binds it
        const ReportLayout layout = ReportStore(QStringLiteral(GESTAO_REPORTS_DIR)).loadByTitle(kCode, QStringLiteral("Livro Caixa"));
        // Binds the parameters directly, without the engine, because the test needs the SQL text
        // itself to put EXPLAIN in front of it.
        ReportParams params = layout.makeParams();
        params.ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(branches);
        params.ParamByName(QStringLiteral("P_CDCENTCUST")).SetAsString(centres);
        const QDate from = range == u"whole" ? f->first : QDate(f->last.year(), f->last.month(), 1);
        params.ParamByName(QStringLiteral("P_DTINICIAL")).SetAsDateTime(QDateTime(from, QTime(0, 0)));
        params.ParamByName(QStringLiteral("P_DTFINAL")).SetAsDateTime(QDateTime(f->last, QTime(0, 0)));
        const auto tmpl = SqlTemplate::parse(layout.queries.value(reportdialect::sqlite));
        QVERIFY(tmpl);
        // Gives the SQL with placeholders and the values in the order of those placeholders, which
        // is the order they are added to the query below.
        const auto bound = tmpl->bind(params, reportdialect::sqlite);
        QVERIFY(bound);
        // When SQLite plans it
        QSqlQuery plan(f->conn);
        QVERIFY(plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + bound->sql));
        for (const QVariant &v : bound->values)
            plan.addBindValue(v);
        QVERIFY2(plan.exec(), qPrintable(plan.lastError().text()));
        QStringList steps;
        // The fourth column of EXPLAIN QUERY PLAN holds the description of the step; the ones
        // before it are numbers.
        while (plan.next())
            steps << plan.value(3).toString();
        const QString all = steps.join(QStringLiteral("; "));
        // Then its parts are merged as they are read, each already in the book's order, and
        // nothing is gathered for sorting before the first row
        QVERIFY2(all.contains(QStringLiteral("MERGE (UNION ALL)")), qPrintable(all));
        // Each of the two tables has to be read through its own index, which is where the order
        // comes from.
        QVERIFY2(all.contains(QStringLiteral("IX_SUPRCAIXA_LIVRO")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("IX_LANCDESP_LIVRO")), qPrintable(all));
        // SQLite reports a separate sort as TEMP B-TREE. It would have to read all rows first, and
        // the pages could no longer be written while rows arrive.
        QVERIFY2(!all.contains(QStringLiteral("TEMP B-TREE")), qPrintable(all));
    }

    void layoutWithOnlyTheTwoDateParametersRuns_data()
    {
        QTest::addColumn<QString>("data");
        QTest::newRow("sqlite") << "sqlite/demo";
        QTest::newRow("postgres") << "postgres/demo";
    }
    void layoutWithOnlyTheTwoDateParametersRuns()
    {
        QFETCH(QString, data);
        Fixture *f = require(data);
        if (!f)
            QSKIP(qPrintable(QStringLiteral("PostgreSQL indisponível: ") + m_pgSkip));
        const QDate from = f->first.addDays(f->first.daysTo(f->last) / 2);
        QStringList declared;
        // Set up by hand and not with engineFor, because the callback also has to note which
        // parameters the layout declares.
        ReportEngine engine{ReportStore(QStringLiteral(GESTAO_REPORTS_DIR))};
        engine.setDatabase(f->conn);
        engine.setBeforeGetQueryParams([&](ReportParams &params) {
            // Noted by reference during the run, so it can be compared only after run() has
            // returned.
            declared = params.Names();
            params.ParamByName(QStringLiteral("P_DTINICIAL")).SetAsDateTime(QDateTime(from, QTime(0, 0)));
            params.ParamByName(QStringLiteral("P_DTFINAL")).SetAsDateTime(QDateTime(f->last, QTime(0, 0)));
        });
        const ReportDocument doc = engine.run(engine.loadLayout(kCode, QStringLiteral("Despesas do período")));
        // The order counts too: the start of the period is declared before its end.
        QCOMPARE(declared, (QStringList{QStringLiteral("P_DTINICIAL"), QStringLiteral("P_DTFINAL")}));

        qint64 sum = 0;
        int count = 0;
        for (const cashbook::Book &b : cashbook::expectedBooks(f->conn, QStringLiteral("T"), QStringLiteral("T"), from, f->last)) {
            for (const cashbook::Line &l : b.lines) {
                sum += l.exit;
                // Only lines whose order is 2 count as movements of this layout, while the exits
                // of all lines are summed. Lines of order 1, 2 and 2 with exits of 0, 5000 and
                // 2500 give 2 movements and 7500 cents.
                count += l.order == 2 ? 1 : 0;
            }
        }
        QCOMPARE(doc.movementCount, count);
        QCOMPARE(doc.bands.back().kind, ReportBand::Kind::GrandTotals);
        // The grand total is the last band, and its last cell holds the amount as printed text, so
        // the sum is formatted before the comparison.
        QCOMPARE(doc.bands.back().cells.last(), cashbook::brl(sum));
    }

    void requiredParameterWithoutValueStops()
    {
        Fixture *f = fixture(QStringLiteral("sqlite/demo"));
        QVERIFY(f);
        ReportEngine engine{ReportStore(QStringLiteral(GESTAO_REPORTS_DIR))};
        engine.setDatabase(f->conn);
        engine.setBeforeGetQueryParams([](ReportParams &params) {
            // Only the start date gets a value; the end date is left out on purpose, and the error
            // has to name it.
            params.ParamByName(QStringLiteral("P_DTINICIAL")).SetAsDate(QDate(2026, 1, 1));
        });
        try {
            engine.run(engine.loadLayout(kCode, QStringLiteral("Despesas do período")));
            QFAIL("sem erro");
        } catch (const EReportError &e) {
            QCOMPARE(e.kind(), ReportError::Kind::MissingParameter);
            QCOMPARE(e.message(), QStringLiteral("Parâmetro 'P_DTFINAL' não informado."));
        }
    }

    void reportQueryCannotChangeData()
    {
        // Runs on PostgreSQL only, as it needs a sequence and the server's own settings.
        Fixture *f = fixture(QStringLiteral("postgres/demo"));
        if (!f)
            QSKIP(qPrintable(QStringLiteral("PostgreSQL indisponível: ") + m_pgSkip));
        // Given a layout whose query would take a sequence number
        ReportLayout layout = ReportStore(QStringLiteral(GESTAO_REPORTS_DIR)).loadByTitle(kCode, QStringLiteral("Despesas do período"));
        // The replacement query returns constants under the column names of the layout and still
        // uses both date parameters, so that NEXTVAL is the one thing in it that writes.
        layout.queries[reportdialect::postgres] = QStringLiteral(
            "SELECT NEXTVAL('SEQ_LANCDESP') AS X, CURRENT_DATE AS DTLANCDESP, '' AS CDFILIAL, '' AS CDCENTCUST, '' AS NMDESPESA,"
            " '' AS DSLANCDESP, 0 AS VRLANCDESP WHERE :P_DTINICIAL <= :P_DTFINAL");
        // PostgreSQL does not take back a sequence number when a transaction is rolled back, so
        // even an undone call would show in last_value.
        const QVariant before = f->db->scalar(QStringLiteral("SELECT last_value FROM SEQ_LANCDESP"));
        QSqlQuery q(f->conn);
        QVERIFY(q.exec(QStringLiteral("SHOW jit")) && q.next());
        // Remembers the setting as it was, whatever the server's default, because the run must
        // leave it unchanged.
        const QString jit = q.value(0).toString();
        ReportEngine engine = engineFor(*f, QStringLiteral("T"), QStringLiteral("T"), f->first, f->last);
        QVERIFY_THROWS_EXCEPTION(EReportError, engine.run(layout));
        QCOMPARE(f->db->scalar(QStringLiteral("SELECT last_value FROM SEQ_LANCDESP")), before);
        // and the connection is writable again afterwards, planned as before
        QVERIFY(q.exec(QStringLiteral("SHOW default_transaction_read_only")) && q.next());
        // "off" means that new transactions on this shared connection may write again.
        QCOMPARE(q.value(0).toString(), QStringLiteral("off"));
        QVERIFY(q.exec(QStringLiteral("SHOW jit")) && q.next());
        QCOMPARE(q.value(0).toString(), jit);
    }

    void previewAndPrintPaintThroughTheUiServicesWithABusyIndication()
    {
        Fixture *f = fixture(QStringLiteral("sqlite/demo"));
        QVERIFY(f);
        // Has to exist before the preview, since the engine shows its windows through the
        // installed services.
        ScriptedUiServices ui;
        ReportEngine engine = engineFor(*f, QStringLiteral("0001"), QStringLiteral("T"), f->first, f->last);
        const ReportLayout layout = engine.loadLayout(kCode, QStringLiteral("Livro Caixa"));

        engine.preview(layout);
        QCOMPARE(ui.dialogs().filter(QStringLiteral("preview: ")).size(), 1);
        // The indication must have come on at least once and be off again by now; looking only at
        // the present state would not show that it ever appeared.
        QVERIFY(ui.busyHistory().count(QStringLiteral("start")) >= 1);
        QVERIFY(!ui.busy());
        QCOMPARE(ui.reportFiles().size(), 1);
        const QString previewText = pdfText(ui.reportFiles().last());
        QVERIFY(previewText.contains(QStringLiteral("Filial 0001")));
        // Shows that the preview used the selection of branch 0001 and did not print the other
        // branches.
        QVERIFY(!previewText.contains(QStringLiteral("Filial 0002")));

        // Prepares a refusal for the next print only. The first print below therefore returns
        // false, and the second is accepted.
        ui.queuePrint(false);
        QVERIFY(!engine.print(layout));
        QVERIFY(engine.print(layout));
        QCOMPARE(ui.dialogs().filter(QStringLiteral("print: ")).size(), 2);
        // Both prints opened a dialog, but only the accepted one made a file; with the one from
        // the preview that makes two.
        QCOMPARE(ui.reportFiles().size(), 2);
        QVERIFY(!ui.busy());
    }
};

// Creates an application with GUI support, which Qt needs for the fonts when it paints text into a
// PDF.
QTEST_MAIN(TestCashBook)
#include "tst_cashbook.moc"
