// The pieces of the XLSX writer on their own: texts made safe for the sheet's XML, pieces made
// on several threads and handed over in their order, and pieces compressed apart that join
// into one valid stream of the ZIP package.
#include "host/export/orderedpieces.h"
#include "host/export/xlsxcells.h"
#include "host/export/zipwriter.h"
#include "spreadsheetreadback.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace spreadsheet;

// Each test slot builds its own data and shares no state with the others. A slot ending in _data
// fills the table for the slot of the same name without that ending, which Qt Test then runs once
// per row.
class TestXlsxPackage : public QObject
{
    Q_OBJECT

private slots:
    void shouldEscapeTextsForTheSheetXml_data();
    void shouldEscapeTextsForTheSheetXml();
    void shouldReadBackEveryTextAsWritten_data();
    void shouldReadBackEveryTextAsWritten();
    void shouldCutTextsAtTheLongestACellHolds();
    void shouldGiveWellFormedXmlWhateverTheBytes();
    void shouldNameColumnsAsSpreadsheetsDo();
    void shouldHandOverPiecesInTheirOrder_data();
    void shouldHandOverPiecesInTheirOrder();
    void shouldStopWhenTheTakerSaysSo();
    void shouldThrowTheFailureOfAPieceHere();
    void shouldJoinPiecesCompressedApartIntoOnePart();
};

void TestXlsxPackage::shouldEscapeTextsForTheSheetXml_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("xml");
    // The source bytes are UTF-8, so accented letters have to come out as the same bytes and not
    // as references.
    QTest::newRow("plain with accents") << QByteArray("Café e pão") << QByteArray("Café e pão");
    QTest::newRow("markup") << QByteArray("a<b> & \"c\"") << QByteArray("a&lt;b&gt; &amp; \"c\"");
    QTest::newRow("line break and tab kept") << QByteArray("um\ndois\tx") << QByteArray("um\ndois\tx");
    // An XML reader turns a raw CR LF pair into a single LF, so the CR survives only as a
    // character reference. The LF needs none.
    QTest::newRow("carriage return as reference") << QByteArray("a\r\nb") << QByteArray("a&#13;\nb");
    // The literals are split because a hex escape takes in the hex digits after it: "\x01b" would
    // be one character. The length 5 counts a, 01, b, 1F and c.
    QTest::newRow("control characters escaped") << QByteArray("a\x01" "b\x1f" "c", 5)
                                                << QByteArray("a_x0001_b_x001F_c");
    // The explicit length 3 is needed, since a QByteArray built from a bare literal would end at
    // the NUL and hold just "a".
    QTest::newRow("NUL escaped") << QByteArray("a\0b", 3) << QByteArray("a_x0000_b");
    // Left as it is, this text would read back as "A". Escaping its first underscore as _x005F_
    // breaks the pattern, and the rest, x0041_, follows unchanged.
    QTest::newRow("literal escape protected") << QByteArray("_x0041_") << QByteArray("_x005F_x0041_");
    // An escape has four hex digits between _x and _, so _x12_ (two digits) and _xZZZZ_ (not hex)
    // cannot be mistaken for one and stay as they are.
    QTest::newRow("underscores otherwise plain") << QByteArray("a_b _x12_ _xZZZZ_") << QByteArray("a_b _x12_ _xZZZZ_");
    QTest::newRow("non-characters escaped") << QByteArray("a\xEF\xBF\xBE" "b\xEF\xBF\xBF") << QByteArray("a_xFFFE_b_xFFFF_");
    // Each bad byte turns into one U+FFFD (EF BF BD): C3 has no continuation byte after it, FF
    // never occurs in UTF-8, and ED A0 80 encodes a surrogate, so its three bytes give three
    // replacements.
    QTest::newRow("broken UTF-8 replaced") << QByteArray("a\xC3" "b\xFF" "c\xED\xA0\x80" "d")
                                           << QByteArray("a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "d");
    QTest::newRow("four-byte character kept") << QByteArray("\xF0\x9F\x98\x80") << QByteArray("\xF0\x9F\x98\x80");
}

void TestXlsxPackage::shouldEscapeTextsForTheSheetXml()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, xml);
    std::string out;
    // The text goes in with its size, so a NUL inside it does not end it early. The function
    // appends, so starting from an empty string leaves just the escaped text to compare.
    xlsx::appendXmlText(out, std::string_view(text.constData(), size_t(text.size())));
    QCOMPARE(QByteArray::fromStdString(out), xml);
}

void TestXlsxPackage::shouldReadBackEveryTextAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("accents and markup") << QStringLiteral("Manutenção <urgente> & \"já\"");
    QTest::newRow("control characters") << QStringLiteral("a") + QChar(1) + QStringLiteral("b") + QChar(0x1b) + QStringLiteral("c");
    // Comes back whole only if the CR was written as a reference, because the reader normalizes
    // raw line ends.
    QTest::newRow("carriage return") << QStringLiteral("linha 1\r\nlinha 2");
    QTest::newRow("looks like an escape") << QStringLiteral("código _x0041_ fim");
    QTest::newRow("edge blanks") << QStringLiteral("  nas bordas ");
}

void TestXlsxPackage::shouldReadBackEveryTextAsWritten()
{
    // A text cell in a row, read by an XML reader and the format's escapes undone, as a
    // spreadsheet reads it
    QFETCH(QString, text);
    const QByteArray utf8 = text.toUtf8();
    std::string xml = "<sheetData xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // Row number 7 is written into the row and is the key the sheet is looked up by below, so the
    // test also covers the cell's address.
    xlsx::RowWriter(1).appendRow(xml, 7, {Cell::ofUtf8(std::string_view(utf8.constData(), size_t(utf8.size())))});
    xml += "</sheetData>";

    const readback::XlsxSheet sheet = readback::parseSheet(QByteArray::fromStdString(xml));

    // The text has to sit in the cell itself, since no table of shared strings is written here.
    QCOMPARE(sheet.rows[7]["A"].type, QStringLiteral("inlineStr"));
    QCOMPARE(sheet.cell(7, "A"), text);
}

void TestXlsxPackage::shouldCutTextsAtTheLongestACellHolds()
{
    // Each ç takes two bytes in UTF-8, so a limit counted in bytes would cut at about half the
    // expected length. The text is ten characters too long.
    const QString longText = QString(xlsx::kMaxTextLength + 10, QChar(u'ç'));
    const QByteArray utf8 = longText.toUtf8();
    std::string out;
    xlsx::appendXmlText(out, std::string_view(utf8.constData(), size_t(utf8.size())));
    QCOMPARE(QString::fromStdString(out), longText.left(xlsx::kMaxTextLength));
}

void TestXlsxPackage::shouldGiveWellFormedXmlWhateverTheBytes()
{
    // Any bytes at all (a damaged stored text) still give a sheet an XML reader accepts
    QRandomGenerator random(20261218);
    // The fixed seed above gives the same 3000 texts on each run, so a failure can be repeated.
    for (int round = 0; round < 3000; ++round) {
        // The upper bound is excluded, which gives lengths from 1 to 39. The bytes drawn below run
        // from 0 to 255, NUL included.
        std::string bytes(size_t(random.bounded(1, 40)), '\0');
        for (char &c : bytes)
            c = char(random.bounded(256));
        std::string xml = "<t>";
        xlsx::appendXmlText(xml, bytes);
        xml += "</t>";
        QXmlStreamReader reader(QByteArray::fromStdString(xml));
        // atEnd() also turns true on an error, so the loop ends on malformed XML and the error is
        // checked after it.
        while (!reader.atEnd())
            reader.readNext();
        // The message carries the bytes in hex, as the text itself may not be printable.
        QVERIFY2(!reader.hasError(), qPrintable(QStringLiteral("%1 em %2").arg(reader.errorString(),
                                                                                QString::fromLatin1(QByteArray::fromStdString(bytes).toHex()))));
    }
}

// Indexes count from zero and there is no zero digit: 25 is Z, 26 starts over at AA, and the 26
// one-letter plus 676 two-letter names end at 701, so 702 is AAA.
void TestXlsxPackage::shouldNameColumnsAsSpreadsheetsDo()
{
    QCOMPARE(QString::fromStdString(xlsx::columnName(0)), QStringLiteral("A"));
    QCOMPARE(QString::fromStdString(xlsx::columnName(12)), QStringLiteral("M"));
    QCOMPARE(QString::fromStdString(xlsx::columnName(25)), QStringLiteral("Z"));
    QCOMPARE(QString::fromStdString(xlsx::columnName(26)), QStringLiteral("AA"));
    QCOMPARE(QString::fromStdString(xlsx::columnName(701)), QStringLiteral("ZZ"));
    QCOMPARE(QString::fromStdString(xlsx::columnName(702)), QStringLiteral("AAA"));
}

void TestXlsxPackage::shouldHandOverPiecesInTheirOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("threads");
    QTest::newRow("here") << 50 << 1;
    QTest::newRow("one piece") << 1 << 4;
    QTest::newRow("more pieces than the window") << 200 << 4;
    QTest::newRow("fewer pieces than threads") << 3 << 8;
    // With no pieces at all the run still has to report completion, without calling the maker or
    // the taker.
    QTest::newRow("none") << 0 << 4;
}

void TestXlsxPackage::shouldHandOverPiecesInTheirOrder()
{
    QFETCH(int, count);
    QFETCH(int, threads);
    // Pieces that take uneven times, so later ones are often done first
    std::atomic<int> made{0};
    // The maker may run on several threads at once, so its counter is atomic. This list and the
    // counter below are plain, which relies on the taker's calls not overlapping.
    QList<int> taken;
    int wrongBytes = 0;
    const bool completed = runInOrder(
        count, threads,
        [&](int index, Piece &piece) {
            // Giving up the time slice on each third piece varies the order in which threads
            // finish.
            if (index % 3 == 0)
                std::this_thread::yield();
            // The piece carries its own index as text, so the taker can tell a piece handed over
            // under the wrong index.
            piece.bytes = std::to_string(index);
            ++made;
        },
        [&](int index, Piece &piece) {
            wrongBytes += piece.bytes != std::to_string(index);
            taken << index;
            return true;
        });
    QVERIFY(completed);
    QCOMPARE(wrongBytes, 0);
    QCOMPARE(made.load(), count);
    QList<int> expected;
    for (int i = 0; i < count; ++i)
        expected << i;
    // Comparing the whole list catches pieces that are swapped, missing or handed over twice.
    QCOMPARE(taken, expected);
}

void TestXlsxPackage::shouldStopWhenTheTakerSaysSo()
{
    std::atomic<int> made{0};
    int taken = 0;
    // The taker returns true for its first nine calls and false on the tenth, which must end the
    // run and make runInOrder return false.
    const bool completed = runInOrder(
        1000, 4, [&](int, Piece &) { ++made; },
        [&](int, Piece &) { return ++taken < 10; });
    QVERIFY(!completed);
    // Exactly ten: after the refusal the taker must not be called again, even if later pieces are
    // ready.
    QCOMPARE(taken, 10);
    // Only the window ahead of the last piece taken was made
    QVERIFY2(made.load() < 10 + 4 * 2 + 4, qPrintable(QString::number(made.load())));
}

void TestXlsxPackage::shouldThrowTheFailureOfAPieceHere()
{
    int taken = 0;
    // The maker throws for piece 37, and the exception has to come out of runInOrder in the
    // calling thread, where it can be caught.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, runInOrder(
                                                     100, 4,
                                                     [](int index, Piece &) {
                                                         if (index == 37)
                                                             throw std::runtime_error("falhou");
                                                     },
                                                     [&](int, Piece &) {
                                                         ++taken;
                                                         return true;
                                                     }));
    // Pieces 0 to 36 are the 37 that may come before the failed one. Fewer is fine, as the failure
    // may stop the run before they are all handed over.
    QVERIFY(taken <= 37);
}

void TestXlsxPackage::shouldJoinPiecesCompressedApartIntoOnePart()
{
    // Given a part made of many pieces, each compressed on its own, next to a stored part
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pacote.zip"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    std::string whole;
    int wrongSizes = 0;
    {
        // The inner scope destroys the writer before the file is closed and read. The calls follow
        // the package's order: stored part, begin, pieces, end, finish.
        ZipWriter zip(file);
        QVERIFY(zip.addStored("leia-me.txt", "conteúdo guardado"));
        QVERIFY(zip.beginDeflated("dados/linhas.xml"));
        const int pieces = 40;
        QVERIFY(runInOrder(
            pieces, 4,
            [](int index, Piece &piece) {
                // Row numbers run on from piece to piece, so piece 3 starts at 6000 and a swapped
                // piece would show in the joined text.
                std::string raw;
                for (int i = 0; i < 2000; ++i)
                    raw += "<row r=\"" + std::to_string(index * 2000 + i) + "\">ação " + std::to_string(i * i) + "</row>";
                if (index == 7)
                    raw.clear(); // an empty piece joins as well
                deflatePiece(raw, piece);
            },
            [&](int index, Piece &piece) {
                std::string raw;
                // The text is built again as the expected content, with the same gap for piece 7
                // as in the maker.
                for (int i = 0; i < 2000 && index != 7; ++i)
                    raw += "<row r=\"" + std::to_string(index * 2000 + i) + "\">ação " + std::to_string(i * i) + "</row>";
                wrongSizes += piece.rawSize != raw.size();
                whole += raw;
                // Passing on the result makes a failed write stop the run, so the QVERIFY around
                // it fails.
                return zip.appendDeflated(piece);
            }));
        QCOMPARE(wrongSizes, 0);
        QVERIFY(zip.endDeflated());
        QVERIFY(zip.finish());
    }
    // Closing writes out what is still buffered, which the separate unzip process could not see
    // otherwise.
    file.close();

    // Then the package passes its checks (CRC included) and gives the part back whole
    QProcess test;
    // The -t option checks the entries against their CRC without extracting them. The program has
    // to be on the PATH, or the wait below fails.
    test.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), path});
    QVERIFY(test.waitForFinished(60000));
    QVERIFY2(test.exitCode() == 0, test.readAllStandardOutput().constData());
    QCOMPARE(readback::zipEntries(path), (QStringList{QStringLiteral("leia-me.txt"), QStringLiteral("dados/linhas.xml")}));
    QCOMPARE(readback::unzipEntry(path, QStringLiteral("leia-me.txt")), QByteArray("conteúdo guardado"));
    const QByteArray back = readback::unzipEntry(path, QStringLiteral("dados/linhas.xml"));
    // The sizes come first because a lost or repeated piece then shows as two numbers, while the
    // check below just says that the contents differ.
    QCOMPARE(back.size(), qsizetype(whole.size()));
    QVERIFY(back == QByteArray::fromStdString(whole));
}

// Creates no GUI application, so the test runs without a display. The moc include below is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestXlsxPackage)
#include "tst_xlsxpackage.moc"
