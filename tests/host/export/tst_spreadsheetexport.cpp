// The spreadsheet writers read back: a dataset's rows written as CSV and as XLSX come back with
// the same texts (accents included), cents and days; the file appears only when complete.
#include "host/data/clientdataset.h"
#include "host/export/celltext.h"
#include "host/export/datasetsheet.h"
#include "host/export/spreadsheetexport.h"
#include "spreadsheetreadback.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace spreadsheet;

// Each test starts from a new dataset of four rows and an empty folder, writes through
// writeWorkbook and reads the result with the readback helpers. The amounts are chosen so that a
// lost cent, sign or digit shows in the text or number that comes back.
class TestSpreadsheetExport : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void shouldWriteTextAsBrazilianSpreadsheetsReadIt_data();
    void shouldWriteTextAsBrazilianSpreadsheetsReadIt();
    void shouldGiveBackTheRowsFromCsv();
    void shouldGiveBackTheRowsFromXlsxAsNumbersAndDates();
    void shouldWriteOneSheetPerPartWithItsHeading();
    void shouldRefuseAnUnwritableTargetAndLeaveNoFile_data();
    void shouldRefuseAnUnwritableTargetAndLeaveNoFile();
    void shouldKeepEveryRowInItsPlaceInALongList_data();
    void shouldKeepEveryRowInItsPlaceInALongList();
    void shouldLeaveTheOldFileWhenCancelled_data();
    void shouldLeaveTheOldFileWhenCancelled();
    void shouldProposeTheNameOfThePeriod();

private:
    struct Expected
    {
        QString date, text, cents;
        qint64 number;
    };
    void fill();
    // The sheet keeps a pointer to the rows, not a copy, so they must outlive the workbook. The
    // tests hold them in a local variable for that reason.
    Workbook book(const DataSetSheetRows &rows) const
    {
        Workbook b;
        b.sheets.append({QStringLiteral("Lançamentos"), {}, rows.columns(), &rows});
        return b;
    }
    // The order gives the sheet columns: NRSEQ is A, DTLANC is B, DSLANC is C and VRLANC is D. The
    // second member stays empty, and the headers then come out as the labels given in init(), such
    // as "Número".
    QList<DataSetSheetRows::FieldColumn> columns() const
    {
        return {{QStringLiteral("NRSEQ"), {}}, {QStringLiteral("DTLANC"), {}},
                {QStringLiteral("DSLANC"), {}}, {QStringLiteral("VRLANC"), {}}};
    }

    std::unique_ptr<ClientDataSet> m_ds;
    std::unique_ptr<QTemporaryDir> m_tmp;
    QTemporaryDir &dirOf() { return *m_tmp; }
};

// Qt Test calls this before each test function and again for each of its data rows, so rows added
// or files written by one case do not reach the next. Replacing m_tmp also deletes the previous
// folder.
void TestSpreadsheetExport::init()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_tmp = std::make_unique<QTemporaryDir>();
    m_ds = std::make_unique<ClientDataSet>();
    // Both number fields are Float. NRSEQ has no format and is expected as a whole number, 101,
    // while VRLANC carries a format with two decimals and is expected as money, 1234,56.
    m_ds->AddField(QStringLiteral("NRSEQ"), core::FieldType::Float, 0, "Número");
    m_ds->AddField(QStringLiteral("DTLANC"), core::FieldType::DateTime, 0, "Data");
    m_ds->AddField(QStringLiteral("DSLANC"), core::FieldType::String, 200, "Descrição");
    m_ds->AddField(QStringLiteral("VRLANC"), core::FieldType::Float, 0, "Valor", true, QStringLiteral("#,##0.00"));
    m_ds->CreateDataSet();
    fill();
}

// Appends four rows without clearing the dataset, so calling it again makes the list longer.
void TestSpreadsheetExport::fill()
{
    // The texts hold what a CSV must quote or keep: a semicolon, quotes, a line break and spaces
    // at the borders. The amounts have no exact binary form and must still give whole cents. The
    // last date is earlier than the one before it, so sorting by date would show as a wrong order.
    const struct
    {
        double seq;
        QDate date;
        const char *text;
        double value;
    } rows[] = {
        {101, {2026, 11, 15}, "Café; açúcar e pão de queijo", 1234.56},
        {102, {2026, 12, 31}, "Manutenção \"urgente\" do ar-condicionado", -0.07},
        {103, {2027, 1, 14}, "Duas linhas\nno histórico", 1000000.1},
        {104, {2027, 1, 2}, " espaço nas bordas ", 0.3},
    };
    for (const auto &r : rows) {
        m_ds->Append();
        m_ds->FieldByName(QStringLiteral("NRSEQ")).SetAsFloat(r.seq);
        m_ds->FieldByName(QStringLiteral("DTLANC")).SetAsDateTime(QDateTime(r.date, QTime(0, 0)));
        m_ds->FieldByName(QStringLiteral("DSLANC")).SetAsString(QString::fromUtf8(r.text));
        m_ds->FieldByName(QStringLiteral("VRLANC")).SetAsFloat(r.value);
        m_ds->Post();
    }
}

void TestSpreadsheetExport::shouldWriteTextAsBrazilianSpreadsheetsReadIt_data()
{
    // The kind travels as an int, so the enum needs no registration as a metatype; the test casts
    // it back.
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cents") << int(Cell::Kind::Money) << qint64(123456) << QDate() << QStringLiteral("1234,56");
    // Money is held in cents. Here the whole part is zero, and -7 / 100 in integers gives 0, so
    // the sign has to be kept separately to get "-0,07".
    QTest::newRow("negative cents") << int(Cell::Kind::Money) << qint64(-7) << QDate() << QStringLiteral("-0,07");
    QTest::newRow("millions, no separator") << int(Cell::Kind::Money) << qint64(100000010) << QDate()
                                            << QStringLiteral("1000000,10");
    QTest::newRow("whole number") << int(Cell::Kind::Integer) << qint64(4711) << QDate() << QStringLiteral("4711");
    QTest::newRow("date") << int(Cell::Kind::Date) << qint64(0) << QDate(2027, 1, 4) << QStringLiteral("04/01/2027");
}

void TestSpreadsheetExport::shouldWriteTextAsBrazilianSpreadsheetsReadIt()
{
    QFETCH(int, kind);
    QFETCH(qint64, number);
    QFETCH(QDate, date);
    QFETCH(QString, expected);
    Cell cell;
    cell.kind = Cell::Kind(kind);
    cell.number = number;
    cell.date = date;
    QCOMPARE(cellText(cell), expected);
}

void TestSpreadsheetExport::shouldGiveBackTheRowsFromCsv()
{
    // Given four postings with accents, separators, quotes and a line break in their texts
    const DataSetSheetRows rows(*m_ds, columns());
    const QString path = dirOf().filePath(QStringLiteral("lista.csv"));

    // When they are written as CSV
    const Outcome outcome = writeWorkbook(book(rows), path);

    // Then a spreadsheet's reading gives back the header and each row exactly
    QVERIFY2(outcome.written(), qPrintable(outcome.error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const readback::Csv csv = readback::parseCsv(file.readAll());
    // The byte order mark is what lets spreadsheet programs take the file as UTF-8 and show the
    // accents.
    QVERIFY(csv.bom);
    const QList<QStringList> expected = {
        {QStringLiteral("Número"), QStringLiteral("Data"), QStringLiteral("Descrição"), QStringLiteral("Valor")},
        {QStringLiteral("101"), QStringLiteral("15/11/2026"), QStringLiteral("Café; açúcar e pão de queijo"),
         QStringLiteral("1234,56")},
        {QStringLiteral("102"), QStringLiteral("31/12/2026"), QStringLiteral("Manutenção \"urgente\" do ar-condicionado"),
         QStringLiteral("-0,07")},
        {QStringLiteral("103"), QStringLiteral("14/01/2027"), QStringLiteral("Duas linhas\nno histórico"),
         QStringLiteral("1000000,10")},
        {QStringLiteral("104"), QStringLiteral("02/01/2027"), QStringLiteral(" espaço nas bordas "), QStringLiteral("0,30")},
    };
    // Comparing the complete list also checks the order and that no row is missing or added.
    QCOMPARE(csv.rows, expected);
    // Hidden files are listed too, so a temporary file left by the writer would fail the
    // comparison.
    QCOMPARE(QDir(dirOf().path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("lista.csv")});
}

void TestSpreadsheetExport::shouldGiveBackTheRowsFromXlsxAsNumbersAndDates()
{
    const DataSetSheetRows rows(*m_ds, columns());
    const QString path = dirOf().filePath(QStringLiteral("lista.xlsx"));

    const Outcome outcome = writeWorkbook(book(rows), path);

    QVERIFY2(outcome.written(), qPrintable(outcome.error));
    const readback::XlsxSheet sheet = readback::readXlsxSheet(path, 1);
    QCOMPARE(readback::xlsxSheetNames(path), QStringList{QStringLiteral("Lançamentos")});
    // Header row, frozen under it, with the filter over the whole table
    QCOMPARE(sheet.cell(1, "A"), QStringLiteral("Número"));
    QCOMPARE(sheet.cell(1, "C"), QStringLiteral("Descrição"));
    // A2 is the first cell that scrolls, so row 1 stays in view. The filter goes to D5: four
    // columns, and one header plus four rows.
    QCOMPARE(sheet.frozenAt, QStringLiteral("A2"));
    QCOMPARE(sheet.autoFilter, QStringLiteral("A1:D5"));
    // Numbers and days are number cells; texts come back whole
    QCOMPARE(sheet.rows[2]["A"].type, QStringLiteral("n"));
    QCOMPARE(sheet.cell(2, "A"), QStringLiteral("101"));
    QCOMPARE(sheet.rows[2]["B"].type, QStringLiteral("n"));
    // A day is stored as a serial number, which is why the cell type is "n" and why the cell needs
    // a date format to be shown as a day.
    QCOMPARE(sheet.cell(2, "B"), readback::serialOf(QDate(2026, 11, 15)));
    QCOMPARE(sheet.cell(2, "C"), QStringLiteral("Café; açúcar e pão de queijo"));
    QCOMPARE(sheet.cell(2, "D").toDouble(), 1234.56);
    QCOMPARE(sheet.cell(3, "D").toDouble(), -0.07);
    QCOMPARE(sheet.cell(4, "C"), QStringLiteral("Duas linhas\nno histórico"));
    QCOMPARE(sheet.cell(4, "D").toDouble(), 1000000.1);
    QCOMPARE(sheet.cell(5, "B"), readback::serialOf(QDate(2027, 1, 2)));
    // Row 5 holds the last posting; nothing may follow it.
    QVERIFY(!sheet.rows.contains(6));
    // The money and date cells carry their formats
    const QByteArray styles = readback::unzipEntry(path, QStringLiteral("xl/styles.xml"));
    QVERIFY(styles.contains("formatCode=\"#,##0.00\""));
    QVERIFY(styles.contains("formatCode=\"dd/mm/yyyy\""));
    // Style 0 is the default cell format, so a value other than 0 shows that the cell refers to a
    // format of its own.
    QVERIFY(sheet.rows[2]["D"].style != 0);
    QVERIFY(sheet.rows[2]["B"].style != 0);
    QCOMPARE(QDir(dirOf().path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("lista.xlsx")});
}

void TestSpreadsheetExport::shouldWriteOneSheetPerPartWithItsHeading()
{
    // The last argument picks rows by position from zero: 0 and 1 are the postings 101 and 102,
    // and 3 is the posting 104.
    const DataSetSheetRows first(*m_ds, columns(), {0, 1});
    const DataSetSheetRows second(*m_ds, columns(), {3});
    Workbook b;
    b.sheets.append({QStringLiteral("Filial 0001 / CC 0002"), {QStringLiteral("Empresa Sul"), QStringLiteral("Período")},
                     first.columns(), &first});
    // A slash is not allowed in a sheet name, so it becomes a hyphen. Both sheets then have the
    // same name, and the second gets " (2)" to stay unique.
    b.sheets.append({QStringLiteral("Filial 0001 / CC 0002"), {}, second.columns(), &second});
    const QString xlsx = dirOf().filePath(QStringLiteral("livro.xlsx"));
    const QString csv = dirOf().filePath(QStringLiteral("livro.csv"));

    // The same workbook is written twice, so its rows must be readable from the start more than
    // once.
    QVERIFY(writeWorkbook(b, xlsx).written());
    QVERIFY(writeWorkbook(b, csv).written());

    // Names made valid and unique; the heading above a blank line, then the table
    QCOMPARE(readback::xlsxSheetNames(xlsx),
             (QStringList{QStringLiteral("Filial 0001 - CC 0002"), QStringLiteral("Filial 0001 - CC 0002 (2)")}));
    const readback::XlsxSheet one = readback::readXlsxSheet(xlsx, 1);
    QCOMPARE(one.cell(1, "A"), QStringLiteral("Empresa Sul"));
    // Two heading lines and a blank one put the header in row 4. The postings start in row 5,
    // where the frozen area ends, and row 6 is the second one, with -0.07.
    QCOMPARE(one.cell(4, "A"), QStringLiteral("Número"));
    QCOMPARE(one.frozenAt, QStringLiteral("A5"));
    QCOMPARE(one.cell(6, "D").toDouble(), -0.07);
    // Without a heading the table starts in row 1, so its first posting is in row 2.
    QCOMPARE(readback::readXlsxSheet(xlsx, 2).cell(2, "A"), QStringLiteral("104"));
    // CSV: the blocks one after the other, a blank line between them
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = readback::parseCsv(file.readAll()).rows;
    // Two heading lines, a header and two postings, then the blank line, a header and one posting:
    // 8 rows. Unlike the XLSX sheet, the CSV has no blank line between heading and table, so the
    // first posting is at index 3.
    QCOMPARE(rows.size(), 2 + 1 + 2 + 1 + 1 + 1);
    QCOMPARE(rows[0], QStringList{QStringLiteral("Empresa Sul")});
    QCOMPARE(rows[3].value(3), QStringLiteral("1234,56"));
    // A blank line is read as one empty field, not as a row without fields.
    QCOMPARE(rows[5], QStringList{QString()});
    QCOMPARE(rows[7].value(0), QStringLiteral("104"));
}

void TestSpreadsheetExport::shouldRefuseAnUnwritableTargetAndLeaveNoFile_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("fileName");
    // Crosses the two formats with three kinds of unusable folder, since both writers must refuse
    // with the same reasons.
    for (const char *name : {"lista.xlsx", "lista.csv"}) {
        const QString file = QString::fromLatin1(name);
        QTest::newRow(qPrintable(QStringLiteral("missing folder ") + file))
            << QStringLiteral("nao-existe/sub") << QStringLiteral("a pasta não existe") << file;
        QTest::newRow(qPrintable(QStringLiteral("folder is a file ") + file))
            << QStringLiteral("arquivo-comum") << QStringLiteral("não é uma pasta") << file;
        // As root a mode does not stop writing; /proc takes no new files from anyone.
        QTest::newRow(qPrintable(QStringLiteral("read-only folder ") + file))
            << (::geteuid() == 0 ? QStringLiteral("/proc") : QStringLiteral("somente-leitura"))
            << QStringLiteral("permissão de gravação") << file;
    }
}

void TestSpreadsheetExport::shouldRefuseAnUnwritableTargetAndLeaveNoFile()
{
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    QFETCH(QString, fileName);
    QTemporaryDir dir;
    // A plain file stands where the target path expects a folder.
    QFile plain(dir.filePath(QStringLiteral("arquivo-comum")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("somente-leitura")));
    // Read and execute let the folder be listed, but no file can be created in it.
    QFile::setPermissions(dir.filePath(QStringLiteral("somente-leitura")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // An absolute folder such as /proc is used as it is; the others are placed under the temporary
    // folder.
    const QString target = (folder.startsWith(u'/') ? folder : dir.filePath(folder)) + u'/' + fileName;
    const DataSetSheetRows rows(*m_ds, columns());

    const Outcome outcome = writeWorkbook(book(rows), target);

    QCOMPARE(outcome.status, Outcome::Status::Failed);
    // The message names the file without its folder, and the reason follows.
    QVERIFY2(outcome.error.startsWith(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(fileName)),
             qPrintable(outcome.error));
    QVERIFY2(outcome.error.contains(reason), qPrintable(outcome.error));
    QVERIFY(!QFile::exists(target));
    // The read-only folder is checked for hidden files as well, since a part file could remain
    // there under another name than the target.
    if (!folder.startsWith(u'/'))
        QVERIFY(QDir(dir.filePath(QStringLiteral("somente-leitura"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Gives write permission back before the temporary folder is removed at the end of the scope.
    QFile::setPermissions(dir.filePath(QStringLiteral("somente-leitura")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestSpreadsheetExport::shouldKeepEveryRowInItsPlaceInALongList_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("xlsx") << QStringLiteral("longa.xlsx");
    QTest::newRow("csv") << QStringLiteral("longa.csv");
}

void TestSpreadsheetExport::shouldKeepEveryRowInItsPlaceInALongList()
{
    QFETCH(QString, fileName);
    // Given a list long enough to be written in many pieces, each row numbered
    const int count = 30000;
    ClientDataSet ds;
    ds.AddField(QStringLiteral("NRSEQ"), core::FieldType::Float, 0, "Número");
    ds.AddField(QStringLiteral("DSLANC"), core::FieldType::String, 200, "Descrição");
    ds.CreateDataSet();
    for (int i = 0; i < count; ++i) {
        ds.Append();
        ds.FieldByName(QStringLiteral("NRSEQ")).SetAsFloat(i + 1);
        ds.FieldByName(QStringLiteral("DSLANC")).SetAsString(QStringLiteral("Lançamento %1").arg(i + 1));
        ds.Post();
    }
    const DataSetSheetRows rows(ds, {{QStringLiteral("NRSEQ"), {}}, {QStringLiteral("DSLANC"), {}}});
    const QString path = dirOf().filePath(fileName);
    // Starts below zero so that a first report of 0 also counts as progress.
    qint64 lastDone = -1;
    bool forward = true;

    const Outcome outcome = writeWorkbook(book(rows), path, [&](qint64 done, qint64 total) {
        // Once false, the flag stays false, so a single repeated or backward step, or a wrong
        // total, is still seen after the export. Returning true lets the writer go on.
        forward = forward && done > lastDone && total == count;
        lastDone = done;
        return true;
    });

    // Then every row comes back once, in its place, and the progress only went forward
    QVERIFY2(outcome.written(), qPrintable(outcome.error));
    QVERIFY(forward);
    // The last report must reach the total, so a progress display ends full.
    QCOMPARE(lastDone, qint64(count));
    if (formatOf(path) == Format::Xlsx) {
        // An outside program tests the archive first: unzip -t unpacks each entry and compares its
        // checksum, and exit code 0 means no error was found.
        QProcess test;
        test.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), path});
        QVERIFY(test.waitForFinished(60000));
        QCOMPARE(test.exitCode(), 0);
        const readback::XlsxSheet sheet = readback::readXlsxSheet(path, 1);
        // One row more than the postings, for the header: 30001, which is also the last row of the
        // filter.
        QCOMPARE(sheet.rows.size(), count + 1);
        QCOMPARE(sheet.autoFilter, QStringLiteral("A1:B%1").arg(count + 1));
        for (int i = 0; i < count; ++i) {
            // Sheet rows count from 1 and the first is the header, so posting 1, at i = 0, is in
            // row 2.
            QCOMPARE(sheet.cell(i + 2, "A"), QString::number(i + 1));
            QCOMPARE(sheet.cell(i + 2, "B"), QStringLiteral("Lançamento %1").arg(i + 1));
        }
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const readback::Csv csv = readback::parseCsv(file.readAll());
        QVERIFY(csv.bom);
        QCOMPARE(csv.rows.size(), count + 1);
        for (int i = 0; i < count; ++i)
            QCOMPARE(csv.rows[i + 1], (QStringList{QString::number(i + 1), QStringLiteral("Lançamento %1").arg(i + 1)}));
    }
}

void TestSpreadsheetExport::shouldLeaveTheOldFileWhenCancelled_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("xlsx") << QStringLiteral("antigo.xlsx");
    QTest::newRow("csv") << QStringLiteral("antigo.csv");
}

void TestSpreadsheetExport::shouldLeaveTheOldFileWhenCancelled()
{
    QFETCH(QString, fileName);
    // Given an earlier export and a list long enough for the progress to be asked
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old content is plain text that neither writer would produce, so any write to the target
    // would show.
    old.write("conteúdo anterior");
    old.close();
    // Adds 20000 rows to the four from init(), 20004 in all.
    for (int i = 0; i < 5000; ++i)
        fill();
    const DataSetSheetRows rows(*m_ds, columns());
    int asked = 0;

    // When the person cancels halfway
    const Outcome outcome = writeWorkbook(book(rows), path, [&](qint64 done, qint64 total) {
        // Counts the calls, because a writer that did not ask could not be cancelled. The answer
        // turns false once 10002 of the 20004 rows are done.
        ++asked;
        return done < total / 2;
    });

    // Then the earlier file is untouched and no part file is left
    QCOMPARE(outcome.status, Outcome::Status::Cancelled);
    QVERIFY(asked > 0);
    // The same QFile is opened again, now for reading, to compare the bytes on disk with those
    // written before the export.
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("conteúdo anterior"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
}

// The dates go into the name with the year first, so names with the same prefix sort by period.
// Without a format argument the suffix is .xlsx.
void TestSpreadsheetExport::shouldProposeTheNameOfThePeriod()
{
    QCOMPARE(periodFileName(QStringLiteral("lancamentos"), QDate(2026, 11, 15), QDate(2027, 1, 14)),
             QStringLiteral("lancamentos-2026-11-15-a-2027-01-14.xlsx"));
    QCOMPARE(periodFileName(QStringLiteral("livro-caixa"), QDate(2026, 11, 15), QDate(2027, 1, 14), Format::Csv),
             QStringLiteral("livro-caixa-2026-11-15-a-2027-01-14.csv"));
    // The suffix decides the format whatever its case. A path without one gets .xlsx, and an
    // existing .csv is kept.
    QCOMPARE(formatOf(QStringLiteral("/x/Lista.CSV")), Format::Csv);
    QCOMPARE(formatOf(QStringLiteral("/x/lista.xlsx")), Format::Xlsx);
    QCOMPARE(withSuffix(QStringLiteral("/x/lista")), QStringLiteral("/x/lista.xlsx"));
    QCOMPARE(withSuffix(QStringLiteral("/x/lista.csv")), QStringLiteral("/x/lista.csv"));
}

QTEST_GUILESS_MAIN(TestSpreadsheetExport)
#include "tst_spreadsheetexport.moc"
