/*
 * Turns exported CSV and XLSX files into plain rows and cells that a test can compare. parseCsv()
 * works on bytes already in memory, while the XLSX readers run the external unzip tool for each
 * entry they need. readXlsxSheet() collects the shared strings first, because the cells parsed by
 * parseSheet() refer to them by position. Nothing here reports an error: when unzip fails, the
 * result is simply empty, so a test should check for content it expects.
 */
#pragma once

// Reads exported spreadsheets back the way a test can check them: a CSV parsed by the rules
// Brazilian spreadsheets use (';', '"' quoting, UTF-8 with BOM), and the cells of an XLSX
// sheet straight from its XML (unzip -p), typed as the file stores them.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace readback {

struct Csv
{
    bool bom = false;
    QList<QStringList> rows;
};

// Walks the text once, with quoted telling whether separators and line breaks count as plain text.
// For example, the line a;"b;""c""" gives two fields: a, and b;"c" with its inner quotes single
// again.
inline Csv parseCsv(const QByteArray &bytes)
{
    Csv csv;
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF")) {
        csv.bom = true;
        data.remove(0, 3);
    }
    const QString text = QString::fromUtf8(data);
    QStringList row;
    QString field;
    bool quoted = false;
    // True once the current line holds anything, even just a separator or an empty pair of quotes.
    // It decides at the end whether a last line without a line break becomes a row; text that ends
    // in a line break adds no extra one.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote has to be tested first, or its first half would be taken for the
            // closing quote.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u';') {
            row << field;
            field.clear();
            any = true;
        } else if (c == u'\r') {
            // Dropped only outside quotes, so CR LF ends a row once, at the LF, while a CR inside
            // a quoted field is kept.
            continue;
        } else if (c == u'\n') {
            row << field;
            csv.rows << row;
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty())
        csv.rows << (row << field);
    return csv;
}

// Gives the entry's bytes, or an empty array when unzip cannot run, takes over a minute or exits
// with an error, as it does for an entry the archive lacks. Callers can't tell these cases from an
// empty entry.
inline QByteArray unzipEntry(const QString &path, const QString &entry)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, entry});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

inline QStringList zipEntries(const QString &path)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return {};
    // The listing has one name per line; skipping empty parts drops the one after the final line
    // break.
    return QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

struct XlsxCell
{
    QString type;  // "n" number (also dates), "inlineStr", "s" shared string, "str"
    QString value; // the number as written, or the text
    int style = 0;
};

struct XlsxSheet
{
    // Row number (1-based, as in the file) → column letters → cell.
    QMap<int, QMap<QString, XlsxCell>> rows;
    QString frozenAt;   // topLeftCell of a frozen pane
    QString autoFilter; // its ref
    // A missing row or column gives "", the same as a cell that is present but empty; look in rows
    // to tell them apart.
    QString cell(int row, const QString &column) const { return rows.value(row).value(column).value; }
};

// A text of the sheet's XML as a spreadsheet shows it: the format's "_xHHHH_" escapes (the
// characters XML cannot carry) undone.
inline QString decodeEscapes(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape is seven characters long, so the closing underscore sits at i + 6. In
        // "a_x000D_b" the match starts at i = 1, "000D" becomes character 13, and i moves to 7 so
        // that the loop goes on with "b". Since the closing underscore is used up, "_x005F_x000D_"
        // comes out as the literal text "_x000D_". Anything that is not valid hex stays as
        // written.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const uint code = text.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Reads the sheet in one pass: a start of "c" resets the current cell, the "v" or "t" elements
// inside fill it, and the end of "c" stores it under the row number last seen.
inline XlsxSheet parseSheet(const QByteArray &xml, const QStringList &sharedStrings = {})
{
    XlsxSheet sheet;
    QXmlStreamReader r(xml);
    int rowNo = 0;
    QString ref;
    XlsxCell cell;
    bool inCell = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto name = r.name();
            if (name == u"row") {
                rowNo = r.attributes().value(QLatin1String("r")).toInt();
            } else if (name == u"c") {
                ref = r.attributes().value(QLatin1String("r")).toString();
                cell = {};
                // The format lets a number cell leave out its type, so a missing attribute means
                // "n".
                cell.type = r.attributes().hasAttribute(QLatin1String("t")) ? r.attributes().value(QLatin1String("t")).toString() : QStringLiteral("n");
                cell.style = r.attributes().value(QLatin1String("s")).toInt();
                inCell = true;
            } else if (inCell && (name == u"v" || name == u"t")) {
                // Appended, not assigned, since formatted inline text can be split over several
                // "t" elements.
                cell.value += r.readElementText();
            } else if (name == u"pane") {
                if (r.attributes().value(QLatin1String("state")) == u"frozen")
                    sheet.frozenAt = r.attributes().value(QLatin1String("topLeftCell")).toString();
            } else if (name == u"autoFilter") {
                sheet.autoFilter = r.attributes().value(QLatin1String("ref")).toString();
            }
        } else if (r.isEndElement() && r.name() == u"c") {
            // For a shared string the value so far is an index into the list; one out of range
            // gives "". The lookup comes before the decoding so that escapes inside shared strings
            // are undone too.
            if (cell.type == u"s")
                cell.value = sharedStrings.value(cell.value.toInt());
            if (cell.type != u"n")
                cell.value = decodeEscapes(cell.value);
            QString column = ref;
            // Strips the row number from the reference: "AB12" leaves "AB".
            while (!column.isEmpty() && column.back().isDigit())
                column.chop(1);
            sheet.rows[rowNo][column] = cell;
            inCell = false;
        }
    }
    return sheet;
}

// The number picks the entry sheetN.xml by file name, which need not follow the workbook order
// given by xlsxSheetNames().
inline XlsxSheet readXlsxSheet(const QString &path, int number)
{
    QStringList shared;
    const QByteArray sst = unzipEntry(path, QStringLiteral("xl/sharedStrings.xml"));
    if (!sst.isEmpty()) {
        QXmlStreamReader r(sst);
        QString current;
        bool inSi = false;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == u"si") {
                inSi = true;
                current.clear();
            } else if (r.isStartElement() && inSi && r.name() == u"t") {
                current += r.readElementText();
            } else if (r.isEndElement() && r.name() == u"si") {
                // Each "si" adds exactly one string, its text runs joined, even when it is empty.
                // Skipping one would shift the indexes of all that follow.
                shared << current;
                inSi = false;
            }
        }
    }
    return parseSheet(unzipEntry(path, QStringLiteral("xl/worksheets/sheet%1.xml").arg(number)), shared);
}

// The sheet names in workbook order.
inline QStringList xlsxSheetNames(const QString &path)
{
    QStringList names;
    QXmlStreamReader r(unzipEntry(path, QStringLiteral("xl/workbook.xml")));
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"sheet")
            names << r.attributes().value(QLatin1String("name")).toString();
    }
    return names;
}

// "A".."Z", "AA"...: the column letters of a 0-based index.
inline QString columnLetters(int index)
{
    QString s;
    // There is no letter for zero, so the index is made 1-based and reduced by one at each digit.
    // Index 25 gives "Z"; index 27 becomes 28, yields "B", then 1 yields "A", so "AB".
    for (++index; index > 0; index = (index - 1) / 26)
        s.prepend(QChar(u'A' + (index - 1) % 26));
    return s;
}

// The spreadsheet serial of a date (days since 30/12/1899).
inline QString serialOf(const QDate &date)
{
    // 30/12/1899 itself gives 0, and 01/01/2024 gives 45292.
    return QString::number(date.toJulianDay() - 2415019);
}

} // namespace readback
