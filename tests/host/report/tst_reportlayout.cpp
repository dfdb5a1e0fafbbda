/*
 * Exercises the report code from SQL text up to the layout editor, mostly with literal inputs and
 * exact expected strings. The lower tests feed a template or a JSON layout to the parser and check
 * either the bound result or the error text. The store and engine tests copy a shipped layout into
 * temporary folders, so saving and editing touch real files but not the source tree. Dialog
 * answers are queued on a scripted UI object before the engine call that will ask for them.
 * Several tests depend on the titles, file names and query text of the layouts in reports/QVR562.
 */
#include "support/scriptedui.h"

#include "host/report/layouteditordialog.h"
#include "host/report/reportengine.h"
#include "host/report/reporterror.h"
#include "host/report/reportformat.h"
#include "host/report/reportlayout.h"
#include "host/report/reportstore.h"
#include "host/report/sqltemplate.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns an empty array when the file cannot be opened. The bytes come back undecoded, so before
// and after comparisons notice even a change of whitespace.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// GESTAO_SOURCE_DIR must be a string literal macro: it is joined to the path literal at compile
// time, which QStringLiteral needs.
QString shippedLayout(const QString &name)
{
    return QStringLiteral(GESTAO_SOURCE_DIR "/reports/QVR562/") + name;
}

// A small valid layout as JSON, for tests that break one part of it.
QJsonObject minimalLayout()
{
    // Tests address the entries by position, so their order matters: parameters/0 is the initial
    // date, columns/0 the date column and columns/1 the money column. Both parameters are required
    // and used in the query, so a test that breaks one part gets the error for that part alone.
    return QJsonDocument::fromJson(R"({
        "report": "QVR562", "title": "Teste",
        "parameters": [ { "name": "P_DTINICIAL", "type": "date", "required": true },
                        { "name": "P_DTFINAL", "type": "date", "required": true } ],
        "query": "SELECT DTLANCDESP, VRLANCDESP FROM LANCDESP WHERE DTLANCDESP BETWEEN :P_DTINICIAL AND :P_DTFINAL",
        "columns": [ { "field": "DTLANCDESP", "title": "Data", "type": "date" },
                     { "field": "VRLANCDESP", "title": "Valor", "type": "money", "sum": true } ]
    })").object();
}

// Builds the two parameters that the SQL tests bind. The branches string is passed on as it
// stands, which lets a test supply a malformed selection. The date is fixed at 31 January 2026,
// the value the expected lists repeat.
ReportParams selectionParams(const QString &branches)
{
    ReportParams params({ReportParam(QStringLiteral("P_CDFILIAL"), ReportParamType::Selection, false),
                         ReportParam(QStringLiteral("P_DTINICIAL"), ReportParamType::Date, true)});
    params.ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(branches);
    params.ParamByName(QStringLiteral("P_DTINICIAL")).SetAsDateTime(QDateTime(QDate(2026, 1, 31), QTime(0, 0)));
    return params;
}

// The shipped layouts are never written; the user's own go to the user's data folder.
struct TwoFolders
{
    // Deleting the copy constructor also suppresses the implicit default one, so it has to be
    // asked for explicitly.
    TwoFolders() = default;
    TwoFolders(const TwoFolders &) = delete;
    // Both folders are deleted with this object, so it has to outlive the store and engine that
    // use their paths.
    QTemporaryDir shipped;
    QTemporaryDir user;
    QString shippedFile() const { return shipped.filePath(QStringLiteral("QVR562/livro-caixa.json")); }
    // Lists plain files only, so a test can tell that nothing was added beside the shipped layout.
    QStringList shippedEntries() const
    {
        return QDir(shipped.filePath(QStringLiteral("QVR562"))).entryList(QDir::Files);
    }
};
// QVERIFY leaves the function with a plain return, so this helper has to return void.
void shipLivroCaixa(const TwoFolders &folders)
{
    // QFile::copy does not create missing folders, so the report's folder has to exist first.
    QDir(folders.shipped.path()).mkpath(QStringLiteral("QVR562"));
    QVERIFY(QFile::copy(shippedLayout(QStringLiteral("livro-caixa.json")), folders.shippedFile()));
    // Read-only for everyone, as an installed file would be, so code that tried to save in place
    // would normally fail to open it.
    QFile::setPermissions(folders.shippedFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace

// QtTest runs the private slots in the order they are declared. A slot whose name ends in _data
// fills a table first, and the slot of the same name then runs once for each row. The column names
// and types in the table must match the QFETCH calls, or the test aborts.
class TestReportLayout : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other tests and sets the locale for the whole process. The expected
    // texts use a comma for decimals and a point for thousands.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // --- the SQL of a layout ---

    void selectionOfCodesBindsEachCodeAsItsOwnPlaceholder_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        const QString date = QStringLiteral("2026-01-31");
        // "T" selects all branches: the condition becomes (1 = 1) and takes no value, so the date
        // is the only one bound.
        QTest::newRow("all") << "T" << "SELECT 1 FROM F WHERE (1 = 1) AND D >= ?" << QVariantList{date};
        QTest::newRow("one") << "0001" << "SELECT 1 FROM F WHERE (F.CDFILIAL IN (?)) AND D >= ?"
                             << QVariantList{QStringLiteral("0001"), date};
        // Two codes give two placeholders, and the values keep the order of the question marks:
        // 0001, 0003, then the date, because the date comes later in the statement.
        QTest::newRow("two") << "0001,0003" << "SELECT 1 FROM F WHERE (F.CDFILIAL IN (?, ?)) AND D >= ?"
                             << QVariantList{QStringLiteral("0001"), QStringLiteral("0003"), date};
        // The text is split at the comma only, giving 0001' and x'--. Quotes and dashes stay
        // inside the bound values and do not reach the SQL.
        QTest::newRow("quotes are data") << "0001',x'--" << "SELECT 1 FROM F WHERE (F.CDFILIAL IN (?, ?)) AND D >= ?"
                                         << QVariantList{QStringLiteral("0001'"), QStringLiteral("x'--"), date};
    }
    void selectionOfCodesBindsEachCodeAsItsOwnPlaceholder()
    {
        QFETCH(QString, selection);
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        // Given a query that filters branches by a selection parameter
        const auto t = SqlTemplate::parse(QStringLiteral("SELECT 1 FROM F WHERE SELECTED(F.CDFILIAL, :P_CDFILIAL) AND D >= :P_DTINICIAL"));
        QVERIFY2(t.ok(), qPrintable(t.error()));
        // When it is bound for SQLite
        const auto b = t->bind(selectionParams(selection), reportdialect::sqlite);
        QVERIFY2(b.ok(), qPrintable(b.error()));
        // Then the codes are placeholders, never text of the statement
        QCOMPARE(b->sql, sql);
        QCOMPARE(b->values, values);
    }

    void malformedSelectionIsRefusedWithItsParameterName_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::newRow("empty") << "";
        // The blanks are what gets this one refused. Quotes alone are accepted, as the "quotes are
        // data" row shows.
        QTest::newRow("blank inside") << "0001' OR '1'='1";
        // Two commas in a row leave an empty code between them. The whole selection is refused;
        // the empty item is not dropped.
        QTest::newRow("empty item") << "0001,,0002";
    }
    void malformedSelectionIsRefusedWithItsParameterName()
    {
        QFETCH(QString, selection);
        const auto t = SqlTemplate::parse(QStringLiteral("SELECT 1 FROM F WHERE SELECTED(F.CDFILIAL, :P_CDFILIAL) AND D >= :P_DTINICIAL"));
        QVERIFY(t.ok());
        const auto b = t->bind(selectionParams(selection), reportdialect::sqlite);
        QVERIFY(!b.ok());
        // The template itself parses; the refusal comes from bind, because only there is the
        // selection's value known.
        QVERIFY2(b.error().contains(u"Seleção inválida no parâmetro 'P_CDFILIAL'"), qPrintable(b.error()));
    }

    // The same parameter binds differently by dialect: ISO text for SQLite and a QDate for
    // PostgreSQL, with the midnight time dropped in both. The set also holds P_CDFILIAL, which
    // this query does not use, and it adds nothing to the values.
    void datesBindAsTextForSqliteAndAsDatesForPostgres()
    {
        const auto t = SqlTemplate::parse(QStringLiteral("SELECT 1 WHERE D < :P_DTINICIAL"));
        QVERIFY(t.ok());
        const ReportParams params = selectionParams(QStringLiteral("T"));
        QCOMPARE(t->bind(params, reportdialect::sqlite)->values, QVariantList{QStringLiteral("2026-01-31")});
        QCOMPARE(t->bind(params, reportdialect::postgres)->values, QVariantList{QDate(2026, 1, 31)});
    }

    void placeholdersInsideLiteralsCommentsAndCastsAreNotParameters()
    {
        // Each :P_NAO sits where a colon must not start a parameter: a line comment, a quoted
        // literal, a block comment, a dollar-quoted string and an escape string. In the last one
        // the backslash keeps the quote from closing the literal. "A:B" is a quoted identifier and
        // X::DATE a cast. The final semicolon followed only by a comment still counts as one
        // statement.
        const auto t = SqlTemplate::parse(QStringLiteral(
            "-- :P_NAO\nSELECT ':P_NAO', \"A:B\", X::DATE, /* :P_NAO */ $$:P_NAO$$, E'\\':P_NAO'\n"
            "  FROM T WHERE C = :P_SIM AND D = :P_SIM;  -- fim"));
        QVERIFY2(t.ok(), qPrintable(t.error()));
        // P_SIM appears twice in the query but is listed once.
        QCOMPARE(t->parameterNames(), QStringList{QStringLiteral("P_SIM")});
    }

    void queryThatIsNotOneSelectIsRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("error");
        // A semicolon is refused here because another statement follows it; a trailing one is
        // accepted, as the test above shows.
        QTest::newRow("two statements") << "SELECT 1; DELETE FROM LANCDESP" << "uma única instrução SELECT";
        QTest::newRow("update") << "UPDATE LANCDESP SET VRLANCDESP = 0" << "uma única instrução SELECT";
        // Values are found by parameter name, so a bare question mark in the source text is
        // refused. The question marks in the bound SQL are put there by bind.
        QTest::newRow("bare placeholder") << "SELECT * FROM LANCDESP WHERE CDFILIAL = ?" << "parâmetros com nome";
        QTest::newRow("open literal") << "SELECT 'abc FROM LANCDESP" << "sem fim";
        // SELECTED needs a parameter as its second argument; a literal, even the "T" that means
        // all, is not accepted.
        QTest::newRow("selected without parameter") << "SELECT 1 WHERE SELECTED(CDFILIAL, 'T')" << "SELECTED(coluna, :PARAMETRO)";
    }
    void queryThatIsNotOneSelectIsRefused()
    {
        QFETCH(QString, sql);
        QFETCH(QString, error);
        const auto t = SqlTemplate::parse(sql);
        QVERIFY(!t.ok());
        QVERIFY2(t.error().contains(error), qPrintable(t.error()));
    }

    // --- layouts ---

    void shippedLayoutsAreValidAndRoundTrip_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("cash book") << "livro-caixa.json";
        QTest::newRow("period expenses") << "despesas-periodo.json";
    }
    void shippedLayoutsAreValidAndRoundTrip()
    {
        QFETCH(QString, file);
        const auto layout = parseReportLayout(readFile(shippedLayout(file)));
        QVERIFY2(layout.ok(), qPrintable(layout.error()));
        QCOMPARE(layout->reportCode, QStringLiteral("QVR562"));
        // A shipped layout has to carry a query for both databases.
        QVERIFY(layout->queries.contains(reportdialect::sqlite));
        QVERIFY(layout->queries.contains(reportdialect::postgres));
        const auto again = parseReportLayout(reportLayoutToJson(*layout));
        QVERIFY2(again.ok(), qPrintable(again.error()));
        // The comparison is between two written forms, not with the file on disk, so the file's
        // own spacing and key order do not matter. It fails if writing or reading loses or changes
        // a written value.
        QCOMPARE(reportLayoutToJson(*again), reportLayoutToJson(*layout));
    }

    void brokenLayoutIsRefusedWithAClearMessage_data()
    {
        QTest::addColumn<QString>("path");  // "key" or "key/index/key"
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error");
        // The values are wrapped in QJsonValue because a test table takes only the exact type
        // declared for its column.
        QTest::newRow("no title") << "title" << QJsonValue(QString()) << "título do relatório";
        // Only P_DTFINAL is left in this query while P_DTINICIAL is still declared, so the
        // declared parameter is the one reported.
        QTest::newRow("query lacks the initial date")
            << "query" << QJsonValue(QStringLiteral("SELECT DTLANCDESP, VRLANCDESP FROM LANCDESP WHERE DTLANCDESP <= :P_DTFINAL"))
            << "Parâmetro 'P_DTINICIAL' não encontrado na consulta do relatório";
        // The opposite case: both declared dates are used, so the only thing left to complain
        // about is P_CDFILIAL, which the query uses without a declaration.
        QTest::newRow("undeclared parameter")
            << "query" << QJsonValue(QStringLiteral("SELECT 1 WHERE :P_DTINICIAL < :P_DTFINAL AND :P_CDFILIAL = 'x'"))
            << "Parâmetro 'P_CDFILIAL' usado na consulta";
        // A query may also be an object with one entry per dialect, and here the key names a
        // dialect that is not known.
        QTest::newRow("unknown dialect") << "query" << QJsonValue(QJsonObject{{QStringLiteral("oracle"), QStringLiteral("SELECT 1")}})
                                         << "Banco de dados desconhecido";
        // Patterns use a comma for grouping and a point for decimals, as in #,##0.00, even though
        // the text shown has them the other way round.
        QTest::newRow("bad money format") << "columns/1/format" << QJsonValue(QStringLiteral("#.##0,0")) << "Formato de valor inválido";
        QTest::newRow("bad date format") << "columns/0/format" << QJsonValue(QStringLiteral("hh:mm")) << "Formato de data inválido";
        QTest::newRow("unknown column type") << "columns/0/type" << QJsonValue(QStringLiteral("percent")) << "Tipo de coluna desconhecido";
        // Column 0 is the date column, and a sum is allowed only on value columns.
        QTest::newRow("sum of a text") << "columns/0/sum" << QJsonValue(true) << "Só colunas de valor";
        // The type is valid in itself, but a balance column needs a balance definition, which the
        // minimal layout does not have.
        QTest::newRow("balance without definition") << "columns/1/type" << QJsonValue(QStringLiteral("balance")) << "definição do saldo";
        QTest::newRow("unknown parameter type") << "parameters/0/type" << QJsonValue(QStringLiteral("money")) << "Tipo de parâmetro desconhecido";
    }
    void brokenLayoutIsRefusedWithAClearMessage()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        QJsonObject o = minimalLayout();
        const QStringList parts = path.split(u'/');
        if (parts.size() == 1) {
            o.insert(parts[0], value);
        } else {
            // QJsonArray and QJsonObject are values, so this edits copies, and each level has to
            // be stored back in its parent. For "columns/1/format" the parts are columns, 1 and
            // format: take the array, take item 1, set its format, then put the item into the
            // array and the array into the layout.
            QJsonArray a = o.value(parts[0]).toArray();
            QJsonObject item = a[parts[1].toInt()].toObject();
            item.insert(parts[2], value);
            a[parts[1].toInt()] = item;
            o.insert(parts[0], a);
        }
        const auto layout = parseReportLayout(QJsonDocument(o).toJson());
        QVERIFY(!layout.ok());
        QVERIFY2(layout.error().contains(error), qPrintable(layout.error()));
    }

    void notJsonIsRefused()
    {
        const auto layout = parseReportLayout("{ \"report\": ");
        QVERIFY(!layout.ok());
        QVERIFY2(layout.error().startsWith(u"A definição do relatório não é um JSON válido"), qPrintable(layout.error()));
    }

    // --- parameters ---

    void fillingAParameterTheQueryDoesNotDeclareStops()
    {
        ReportParams params = parseReportLayout(QJsonDocument(minimalLayout()).toJson())->makeParams();
        // Parameter names are matched without regard to case.
        QVERIFY(params.Has(QStringLiteral("p_dtinicial")));
        try {
            params.ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(QStringLiteral("T"));
            // Reached only if ParamByName did not throw for the unknown name.
            QFAIL("sem erro");
        } catch (const EReportError &e) {
            QCOMPARE(e.kind(), ReportError::Kind::MissingParameter);
            QCOMPARE(e.message(), QStringLiteral("Parâmetro 'P_CDFILIAL' não encontrado na consulta do relatório."));
        }
    }

    // --- formats ---

    void centsShowInBrazilianFormat_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0,00";
        QTest::newRow("cents") << qint64(5) << "0,05";
        QTest::newRow("negative") << qint64(-5) << "-0,05";
        // The last two digits are the cents and the rest is grouped in threes: 123456 becomes 1234
        // and 56, shown as 1.234,56.
        QTest::newRow("thousands") << qint64(123456) << "1.234,56";
        QTest::newRow("millions") << qint64(123456789012) << "1.234.567.890,12";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "92.233.720.368.547.758,07";
        // The smallest qint64 has no positive counterpart, so a formatter that simply negates the
        // number overflows on this row.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-92.233.720.368.547.758,08";
    }
    void centsShowInBrazilianFormat()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(reportformat::cents(cents), text);
    }

    void cellsShowAsTheirColumnSays_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        // The kind travels through the table as an int and is cast back in the test.
        const int date = int(LayoutColumn::Kind::Date);
        // With an empty format a date is shown as dd/MM/yyyy.
        QTest::newRow("date as stored") << QVariant(QStringLiteral("2025-03-07")) << date << QString() << "07/03/2025";
        QTest::newRow("date with its time") << QVariant(QStringLiteral("2025-12-31 00:00:00")) << date
                                            << QStringLiteral("dd/MM/yyyy") << "31/12/2025";
        QTest::newRow("date, other format") << QVariant(QDate(2025, 3, 7)) << date << QStringLiteral("MM/yyyy") << "03/2025";
        // Text that cannot be read as a date is shown unchanged, so the stored content stays
        // visible.
        QTest::newRow("not a date") << QVariant(QStringLiteral("amanhã")) << date << QString() << "amanhã";
        // Money cells hold whole cents: -123456 is -1.234,56.
        QTest::newRow("money") << QVariant(qint64(-123456)) << int(LayoutColumn::Kind::Money)
                               << QStringLiteral("#,##0.00") << "-1.234,56";
        QTest::newRow("money without grouping") << QVariant(qint64(123456)) << int(LayoutColumn::Kind::Money)
                                                << QStringLiteral("0.00") << "1234,56";
    }
    void cellsShowAsTheirColumnSays()
    {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(QString, format);
        QFETCH(QString, text);
        LayoutColumn column;
        column.kind = LayoutColumn::Kind(kind);
        column.format = format;
        QCOMPARE(reportformat::cell(value, column), text);
    }

    void moneyValuesAreReadAsWholeCentsOnly_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("integer") << QVariant(qlonglong(123)) << true << qint64(123);
        QTest::newRow("numeric text") << QVariant(QStringLiteral("123")) << true << qint64(123);
        // The number is already in cents, so "123.00" means 123 cents and not 123 reais. A zero
        // fraction is accepted because no part of a cent is lost.
        QTest::newRow("numeric with zero scale") << QVariant(QStringLiteral("123.00")) << true << qint64(123);
        QTest::newRow("whole double") << QVariant(123.0) << true << qint64(123);
        // Half a cent is refused, not rounded.
        QTest::newRow("fraction of a cent") << QVariant(12.5) << false << qint64(0);
        QTest::newRow("text") << QVariant(QStringLiteral("12,50")) << false << qint64(0);
    }
    void moneyValuesAreReadAsWholeCentsOnly()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, ok);
        QFETCH(qint64, cents);
        const auto c = reportformat::toCents(value);
        QCOMPARE(c.has_value(), ok);
        // A refused value leaves the optional empty, and reading it would be undefined.
        if (ok)
            QCOMPARE(*c, cents);
    }

    void templatesFillFieldsAndParameters()
    {
        // A field is a name in braces with an optional format after a colon. The initial date has
        // none and gets the default date form; the final date arrives as ISO text and is still
        // formatted as a date; 123456 is taken as cents.
        const QString text = reportformat::expand(QStringLiteral("de {P_DTINICIAL} até {FIM:dd/MM/yy} — {VALOR:#,##0.00} {NADA}"),
                                                  [](const QString &name) -> QVariant {
                                                      if (name == u"P_DTINICIAL")
                                                          return QDate(2026, 1, 1);
                                                      if (name == u"FIM")
                                                          return QStringLiteral("2026-01-31");
                                                      if (name == u"VALOR")
                                                          return qlonglong(123456);
                                                      return {};
                                                  });
        // An unknown name expands to nothing, so the text ends with the space that stood before
        // {NADA}.
        QCOMPARE(text, QStringLiteral("de 01/01/2026 até 31/01/26 — 1.234,56 "));
    }

    // --- the reports folder ---

    void missingLayoutFileNamesTheReportCodeAndTheFolder()
    {
        QTemporaryDir dir;
        const ReportStore store(dir.path());
        // A report without a folder gives an empty list, not an error; only loading a layout
        // throws.
        QVERIFY(store.list(QStringLiteral("QVR562")).isEmpty());
        try {
            store.loadByTitle(QStringLiteral("QVR562"), QString());
            QFAIL("sem erro");
        } catch (const EReportError &e) {
            QCOMPARE(e.kind(), ReportError::Kind::MissingLayout);
            QCOMPARE(e.error().reportCode, QStringLiteral("QVR562"));
            QCOMPARE(e.message(), QStringLiteral("O arquivo contendo a definição do Relatório de código 'QVR562' não foi "
                                                 "encontrado no diretório '%1'.")
                                      .arg(QDir(dir.path()).filePath(QStringLiteral("QVR562"))));
        }
    }

    void layoutsAreListedByTitleAndTheFolderCanBeOverridden()
    {
        qputenv("GESTAO_REPORTS_DIR", GESTAO_SOURCE_DIR "/reports");
        const ReportStore store;
        // The variable is cleared before the folder is checked, so the store must have read it
        // when it was constructed. Clearing it here also keeps it from reaching the later tests.
        qunsetenv("GESTAO_REPORTS_DIR");
        QCOMPARE(store.folder(), QDir::cleanPath(QStringLiteral(GESTAO_SOURCE_DIR "/reports")));
        QStringList titles;
        for (const ReportStore::Entry &e : store.list(QStringLiteral("QVR562")))
            titles.append(e.title);
        // The order is by title, not by the order in which the files are found.
        QCOMPARE(titles, (QStringList{QStringLiteral("Despesas do período"), QStringLiteral("Livro Caixa")}));
    }

    void layoutOfAnotherReportCodeIsRefused()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("QVR999"));
        // The file still declares QVR562 inside, so the code in the layout disagrees with the
        // folder it lies in.
        QFile::copy(shippedLayout(QStringLiteral("livro-caixa.json")), dir.filePath(QStringLiteral("QVR999/x.json")));
        try {
            ReportStore(dir.path()).loadByTitle(QStringLiteral("QVR999"), QStringLiteral("Livro Caixa"));
            QFAIL("sem erro");
        } catch (const EReportError &e) {
            QCOMPARE(e.kind(), ReportError::Kind::InvalidLayout);
            QVERIFY2(e.message().contains(u"não do relatório 'QVR999'"), qPrintable(e.message()));
        }
    }

    void saveAsAsksTheTitleAndStoresACopy()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("QVR562"));
        QVERIFY(QFile::copy(shippedLayout(QStringLiteral("livro-caixa.json")), dir.filePath(QStringLiteral("QVR562/livro-caixa.json"))));
        ScriptedUiServices ui;
        const ReportEngine engine{ReportStore(dir.path())};
        const ReportLayout original = engine.loadLayout(QStringLiteral("QVR562"), QStringLiteral("Livro Caixa"));

        // Cancelled: nothing stored
        ui.queueAskText(std::nullopt);
        QVERIFY(!engine.saveLayoutAs(original));
        // The recorded question reads title, prompt and proposed text, separated by bars; the
        // proposal is the layout's current title.
        QCOMPARE(ui.askedTexts(), QStringList{QStringLiteral("Título do Relatório|Informe o título do relatório:|Livro Caixa")});

        // A new title: a new file with the copy, the original untouched
        ui.queueAskText(QStringLiteral("Livro Caixa — Conferência"));
        const auto copy = engine.saveLayoutAs(original);
        QVERIFY(copy);
        // The file name is derived from the title: lower case, accents removed, and the run of
        // spaces and dash turned into a single hyphen.
        QCOMPARE(QFileInfo(copy->filePath).fileName(), QStringLiteral("livro-caixa-conferencia.json"));
        QCOMPARE(engine.layoutTitles(QStringLiteral("QVR562")),
                 (QStringList{QStringLiteral("Livro Caixa"), QStringLiteral("Livro Caixa — Conferência")}));
        const ReportLayout reread = engine.loadLayout(QStringLiteral("QVR562"), QStringLiteral("Livro Caixa — Conferência"));
        QCOMPARE(reread.queries, original.queries);
        QCOMPARE(engine.loadLayout(QStringLiteral("QVR562"), QStringLiteral("Livro Caixa")).filePath, original.filePath);

        // The same title again is refused
        ui.queueAskText(QStringLiteral("Livro Caixa — Conferência"));
        // Titles identify layouts when loading, so a second layout with the same title is refused
        // with an exception.
        QVERIFY_THROWS_EXCEPTION(EReportError, engine.saveLayoutAs(original));
    }

    void saveAsWritesToTheUsersFolderAndListsItFirst()
    {
        // Given a shipped layout and an empty user folder
        TwoFolders folders;
        shipLivroCaixa(folders);
        const QByteArray shippedBefore = readFile(folders.shippedFile());
        ScriptedUiServices ui;
        // The user folder given here does not exist yet, so saving has to create the whole path.
        const ReportEngine engine{ReportStore(folders.shipped.path(), folders.user.filePath(QStringLiteral("gestao/reports")))};
        const ReportLayout original = engine.loadLayout(QStringLiteral("QVR562"), QStringLiteral("Livro Caixa"));

        // When it is saved under another title, and under a title whose file name is a shipped one
        ui.queueAskText(QStringLiteral("Meu livro"));
        const auto copy = engine.saveLayoutAs(original);
        // This title also reduces to livro-caixa, a name the shipped folder already uses. The copy
        // becomes livro-caixa-2.json, so it does not stand in for the shipped layout.
        ui.queueAskText(QStringLiteral("Livro-Caixa!"));
        const auto sameName = engine.saveLayoutAs(original);

        // Then both copies are in the user's folder, the shipped folder is as it was, and the
        // list shows the user's layouts first
        QVERIFY(copy && sameName);
        QCOMPARE(copy->filePath, folders.user.filePath(QStringLiteral("gestao/reports/QVR562/meu-livro.json")));
        QCOMPARE(sameName->filePath, folders.user.filePath(QStringLiteral("gestao/reports/QVR562/livro-caixa-2.json")));
        QCOMPARE(folders.shippedEntries(), QStringList{QStringLiteral("livro-caixa.json")});
        QCOMPARE(readFile(folders.shippedFile()), shippedBefore);
        // Each folder's titles are sorted separately and the user's group comes first, which is
        // why "Livro Caixa" ends up last.
        QCOMPARE(engine.layoutTitles(QStringLiteral("QVR562")),
                 (QStringList{QStringLiteral("Livro-Caixa!"), QStringLiteral("Meu livro"), QStringLiteral("Livro Caixa")}));
    }

    void editingAShippedLayoutMakesTheUsersCopy()
    {
        // Given a shipped layout
        TwoFolders folders;
        shipLivroCaixa(folders);
        const QByteArray shippedBefore = readFile(folders.shippedFile());
        ScriptedUiServices ui;
        const ReportEngine engine{ReportStore(folders.shipped.path(), folders.user.path())};
        const ReportLayout original = engine.loadLayout(QStringLiteral("QVR562"), QStringLiteral("Livro Caixa"));

        // When the editor saves a new title
        const ScriptedUiServices::ModalFn edit = [&](QDialog &d) {
            // Casting to a reference throws if another kind of dialog is opened, so the test
            // cannot go on with the wrong one.
            auto &editor = dynamic_cast<LayoutEditorDialog &>(d);
            // The search text includes the closing quote, so it matches only the untouched title.
            // On the second edit the title already ends in (meu), nothing is replaced, and the
            // same definition is saved again.
            editor.setDefinitionText(editor.definitionText().replace(QStringLiteral("\"title\": \"Livro Caixa\""),
                                                                     QStringLiteral("\"title\": \"Livro Caixa (meu)\"")));
            editor.saveButton()->click();
            return d.result();
        };
        ui.queueModal(edit);
        const auto saved = engine.editLayout(original);

        // Then the user's copy holds it and stands in for the shipped one, which is untouched
        QVERIFY(saved);
        // An edit keeps the file name, unlike saving under a new title, and a user file with the
        // same name hides the shipped one. That is why the list below has a single title.
        QCOMPARE(saved->filePath, folders.user.filePath(QStringLiteral("QVR562/livro-caixa.json")));
        QCOMPARE(readFile(folders.shippedFile()), shippedBefore);
        QCOMPARE(engine.layoutTitles(QStringLiteral("QVR562")), QStringList{QStringLiteral("Livro Caixa (meu)")});
        // and a second edit writes the user's copy again
        ui.queueModal(edit);
        const auto again = engine.editLayout(*saved);
        QVERIFY(again);
        QCOMPARE(again->filePath, saved->filePath);
        QCOMPARE(readFile(folders.shippedFile()), shippedBefore);
    }

    void theUsersFolderFollowsXdgDataHome()
    {
        const QByteArray before = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", "/tmp/dados-de-teste");
        const QString folder = ReportStore::defaultUserFolder();
        // Done before the comparison because a failing QCOMPARE returns at once and would leave
        // the test path set for the tests that follow.
        qputenv("XDG_DATA_HOME", before);
        QCOMPARE(folder, QStringLiteral("/tmp/dados-de-teste/gestao/reports"));
    }

    void editorSavesOnlyAValidDefinition()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("QVR562"));
        const QString file = dir.filePath(QStringLiteral("QVR562/livro-caixa.json"));
        QVERIFY(QFile::copy(shippedLayout(QStringLiteral("livro-caixa.json")), file));
        // QFile::copy carries over the source's permissions, so the copy is made writable here.
        // This store has a single folder, and the edit writes to this same file.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        ScriptedUiServices ui;
        const ReportEngine engine{ReportStore(dir.path())};
        const ReportLayout original = engine.loadLayout(QStringLiteral("QVR562"), QStringLiteral("Livro Caixa"));
        const QByteArray before = readFile(file);

        // Given an edit that removes the initial date from the query, "Salvar" shows why and stays open
        QStringList shown;
        const ScriptedUiServices::ModalFn edit = [&](QDialog &d) {
            auto &editor = dynamic_cast<LayoutEditorDialog &>(d);
            QString text = editor.definitionText();
            // The three replacements cover the different ways the shipped query uses the initial
            // date. QString::replace changes every occurrence, and the parameter remains declared,
            // which is what makes the definition invalid.
            text.replace(QStringLiteral("S.DTSUPR < :P_DTINICIAL"), QStringLiteral("S.DTSUPR < '2000-01-01'"));
            text.replace(QStringLiteral("L.DTLANCDESP < :P_DTINICIAL"), QStringLiteral("L.DTLANCDESP < '2000-01-01'"));
            text.replace(QStringLiteral(">= :P_DTINICIAL"), QStringLiteral(">= '2000-01-01'"));
            editor.setDefinitionText(text);
            editor.saveButton()->click();
            // The label is read while the dialog is still open, since the engine call returns only
            // after the dialog is finished.
            shown.append(editor.errorLabel()->text());
            // If the broken text was accepted, stop here, as there is no open dialog left to
            // correct. The cast keeps both returns of the lambda the same type, int.
            if (d.result() == QDialog::Accepted)
                return int(QDialog::Accepted);
            // then the person fixes the title only and saves
            editor.setDefinitionText(QString::fromUtf8(before).replace(QStringLiteral("\"title\": \"Livro Caixa\""),
                                                                        QStringLiteral("\"title\": \"Livro Caixa (revisto)\"")));
            editor.saveButton()->click();
            return d.result();
        };
        ui.queueModal(edit);
        const auto saved = engine.editLayout(original);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(u"Parâmetro 'P_DTINICIAL' não encontrado na consulta do relatório"), qPrintable(shown[0]));
        QVERIFY(saved);
        QCOMPARE(saved->title, QStringLiteral("Livro Caixa (revisto)"));
        QCOMPARE(engine.layoutTitles(QStringLiteral("QVR562")), QStringList{QStringLiteral("Livro Caixa (revisto)")});

        // Cancelling leaves the file as it is
        const QByteArray after = readFile(file);
        ui.queueModal([](QDialog &) { return int(QDialog::Rejected); });
        QVERIFY(!engine.editLayout(*saved));
        QCOMPARE(readFile(file), after);
    }
};

// Creates the application object that the dialogs need and runs the slots. The class is declared
// in a .cpp file, so its moc output has to be included here, after the class.
QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
