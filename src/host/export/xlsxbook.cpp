/*
 * Builds an XLSX package from a workbook: a few small XML parts first, then one worksheet part per
 * sheet. writeXlsx plans the whole book, giving each sheet a name, a header row and a run of
 * pieces (head, blocks of rows, tail). runInOrder then has make() build and compress the pieces on
 * several threads while take() writes them to the ZIP in order and reports progress. The plans
 * must be complete before the first part is written and stay unchanged while threads read them.
 * Sheet numbers, rId numbers and entry names have to agree across the parts.
 */
#include "host/export/xlsxbook.h"

#include "host/export/orderedpieces.h"
#include "host/export/xlsxcells.h"
#include "host/export/zipwriter.h"

#include <QIODevice>

#include <algorithm>
#include <string>

namespace spreadsheet {

namespace {

using namespace xlsx;

// About a megabyte of XML: enough for the threads to share out, little enough to wait.
constexpr int kRowsPerPiece = 4096;

// Parts of XML joined in one buffer.
template<typename... Parts>
std::string join(const Parts &...parts)
{
    std::string s;
    (s.append(std::string_view(parts)), ...);
    return s;
}

std::string number(qint64 n)
{
    return std::to_string(n);
}

std::string utf8Of(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

// Left open after the styles part: contentTypes() adds one Override per sheet and then the closing
// tag.
const char kContentTypesHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";

const char kRootRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

// The styles the cells name by index (xlsx::Style): plain, bold title, the header (bold, a line
// under it, shaded; right-aligned over numbers), money, bold money, date, whole number, bold.
const char kStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFDDE4EE\"/><bgColor indexed=\"64\"/></patternFill></fill>"
    "</fills>"
    "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
    "<border><left/><right/><top/><bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"9\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" "
    "applyBorder=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" "
    "applyBorder=\"1\" applyAlignment=\"1\"><alignment horizontal=\"right\"/></xf>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" "
    "applyFont=\"1\"/>"
    "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"1\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// Where a sheet's table sits: the title lines, a blank line under them, the header row.
struct SheetPlan
{
    // The sheet list and the filter's defined name both take the name from here, so the two cannot
    // differ.
    std::string name;    // valid and unique, UTF-8
    // Three title lines fill rows 1 to 3, row 4 stays blank and the header is row 5; without title
    // lines it is row 1.
    qint64 headerRow = 1; // 1-based
    int rows = 0;
    int columns = 0;
    int firstPiece = 0;  // its head; then its row pieces, then its tail
    int pieces = 0;

    std::string range() const // the header and the rows under it, e.g. "A1:M100001"
    {
        // A sheet without columns still gets column A, since columnName(-1) would give an empty
        // name and a broken reference.
        return join("A", number(headerRow), ":", columnName(std::max(columns, 1) - 1), number(headerRow + rows));
    }
};

// Sheet name as a formula reference wants it: in single quotes, with each quote inside doubled, so
// "Caixa d'água" becomes 'Caixa d''água'.
std::string quotedSheetName(const std::string &name)
{
    std::string q = "'";
    for (const char c : name) {
        q.push_back(c);
        if (c == '\'')
            q.push_back('\'');
    }
    q.push_back('\'');
    return q;
}

std::string contentTypes(const std::vector<SheetPlan> &plans)
{
    std::string x = kContentTypesHead;
    // The part numbers start at 1 and must match the entry names take() opens in the ZIP and the
    // targets in workbookRels().
    for (size_t s = 0; s < plans.size(); ++s)
        x += join("<Override PartName=\"/xl/worksheets/sheet", number(qint64(s) + 1),
                  ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>");
    x += "</Types>";
    return x;
}

std::string workbookXml(const std::vector<SheetPlan> &plans)
{
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                    "<bookViews><workbookView/></bookViews><sheets>";
    // The r:id ties each sheet to its worksheet part through workbookRels(), which numbers the
    // sheets the same way.
    for (size_t s = 0; s < plans.size(); ++s) {
        x += "<sheet name=\"";
        appendXmlAttribute(x, plans[s].name);
        x += join("\" sheetId=\"", number(qint64(s) + 1), "\" r:id=\"rId", number(qint64(s) + 1), "\"/>");
    }
    x += "</sheets>";
    // The filtered range of each sheet, as spreadsheets keep it.
    std::string names;
    for (size_t s = 0; s < plans.size(); ++s) {
        // Without columns there is nothing to filter; sheetTail() leaves out the autoFilter on the
        // same condition, and the two have to stay in step.
        if (plans[s].columns == 0)
            continue;
        const SheetPlan &p = plans[s];
        // localSheetId counts sheets from 0, unlike sheetId and rId, which start at 1 here.
        names += join("<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"", number(qint64(s)),
                      "\" hidden=\"1\">");
        // A sheet "Caixa" with its header in row 3, two columns and ten rows gives
        // 'Caixa'!$A$3:$B$13.
        const std::string ref = join(quotedSheetName(p.name), "!$A$", number(p.headerRow), ":$",
                                     columnName(p.columns - 1), "$", number(p.headerRow + p.rows));
        // The reference holds the sheet name, which may contain characters such as & that XML
        // needs escaped.
        appendXmlText(names, ref);
        names += "</definedName>";
    }
    if (!names.empty())
        x += join("<definedNames>", names, "</definedNames>");
    x += "</workbook>";
    return x;
}

std::string workbookRels(const std::vector<SheetPlan> &plans)
{
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (size_t s = 0; s < plans.size(); ++s)
        x += join("<Relationship Id=\"rId", number(qint64(s) + 1),
                  "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                  "Target=\"worksheets/sheet",
                  number(qint64(s) + 1), ".xml\"/>");
    // The styles take the first id after the sheets: with two sheets they are rId1 and rId2, and
    // the styles rId3. Adding another relationship needs an id beyond this one.
    x += join("<Relationship Id=\"rId", number(qint64(plans.size()) + 1),
              "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
              "Target=\"styles.xml\"/>");
    x += "</Relationships>";
    return x;
}

// From the XML declaration to the header row, inclusive.
std::string sheetHead(const Sheet &sheet, const SheetPlan &plan, bool first)
{
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    // First cell under the header: the scrolling pane starts there and the cursor is placed on it.
    const std::string below = join("A", number(plan.headerRow + 1));
    x += join("<dimension ref=\"A1:", columnName(std::max(plan.columns, 1) - 1), number(plan.headerRow + plan.rows),
              "\"/>");
    // The rows down to the header stay in view.
    x += join("<sheetViews><sheetView", first ? " tabSelected=\"1\"" : "", " workbookViewId=\"0\">",
              "<pane ySplit=\"", number(plan.headerRow), "\" topLeftCell=\"", below,
              "\" activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\" activeCell=\"", below,
              "\" sqref=\"", below, "\"/></sheetView></sheetViews>");
    x += "<sheetFormatPr defaultRowHeight=\"15\"/>";
    // The format wants at least one col inside cols, so the element is left out when there are no
    // columns.
    if (!sheet.columns.isEmpty()) {
        x += "<cols>";
        for (int c = 0; c < sheet.columns.size(); ++c) {
            const std::string n = number(c + 1);
            // Widths in characters, with the padding spreadsheets add.
            x += join("<col min=\"", n, "\" max=\"", n, "\" width=\"", number(sheet.columns[c].width),
                      ".7109375\" customWidth=\"1\"/>");
        }
        x += "</cols>";
    }
    x += "<sheetData>";
    RowWriter rows(plan.columns);
    qint64 row = 1;
    // Title lines fill the rows from 1 on. The blank row under them is not written at all: the
    // header's own row number skips it. An empty title line gives a row without a cell.
    for (const QString &line : sheet.titleLines) {
        const std::string at = number(row);
        x += join("<row r=\"", at, "\">");
        rows.appendTextCell(x, 0, at, utf8Of(line), Title);
        x += "</row>";
        ++row;
    }
    const std::string header = number(plan.headerRow);
    x += join("<row r=\"", header, "\">");
    for (int c = 0; c < sheet.columns.size(); ++c) {
        const Column &col = sheet.columns[c];
        // Numbers are shown right-aligned, so the titles over money and whole-number columns are
        // too.
        const bool right = col.kind == Cell::Kind::Money || col.kind == Cell::Kind::Integer;
        rows.appendTextCell(x, c, header, utf8Of(col.title), right ? HeaderRight : Header);
    }
    x += "</row>";
    return x;
}

std::string sheetTail(const SheetPlan &plan)
{
    std::string x = "</sheetData>";
    // The format fixes the order of these elements: autoFilter comes after sheetData and before
    // pageMargins.
    if (plan.columns > 0)
        x += join("<autoFilter ref=\"", plan.range(), "\"/>");
    x += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
         "</worksheet>";
    return x;
}

} // namespace

// Replaces the forbidden characters with hyphens, drops control characters, trims blanks and edge
// apostrophes, then numbers the name until it differs from those in taken. A name with nothing
// left becomes "Planilha".
QString sheetName(const QString &wanted, const QStringList &taken)
{
    QString base;
    for (const QChar c : wanted) {
        if (QStringLiteral("[]:*?/\\").contains(c))
            base.append(u'-');
        else if (c.category() == QChar::Other_Control)
            continue;
        else
            base.append(c);
    }
    base = base.trimmed();
    while (base.startsWith(u'\''))
        base.remove(0, 1);
    while (base.endsWith(u'\''))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("Planilha");
    // Cut before the comparison, so that two long names alike in their first 31 characters are
    // found to collide.
    base = base.left(31);
    QString name = base;
    // The suffix counts towards the 31 characters: a full-length name keeps its first 27 and gets
    // " (2)". Each try starts again from base, so suffixes do not pile up. Case is ignored because
    // spreadsheets treat "Caixa" and "CAIXA" as the same sheet name.
    for (int n = 2; taken.contains(name, Qt::CaseInsensitive); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        name = base.left(31 - suffix.size()) + suffix;
    }
    return name;
}

WriteStatus writeXlsx(const Workbook &book, QIODevice &out, const Progress &progress, QString *error)
{
    const qint64 total = book.totalRows();
    // Asked once before anything is written, so a cancel at this point leaves out untouched.
    if (progress && !progress(0, total))
        return WriteStatus::Cancelled;

    // Every sheet in pieces: its head, its rows a few thousand at a time, its tail.
    std::vector<SheetPlan> plans;
    QStringList names;
    struct PieceOf
    {
        int sheet;
        int firstRow; // -1: the head, -2: the tail
    };
    std::vector<PieceOf> pieces;
    for (int s = 0; s < book.sheets.size(); ++s) {
        const Sheet &sheet = book.sheets[s];
        // The names already given are passed as taken, so a later sheet of the same name gets the
        // numbered one.
        names.append(sheetName(sheet.name, names));
        SheetPlan p;
        p.name = utf8Of(names.last());
        p.headerRow = sheet.titleLines.size() + (sheet.titleLines.isEmpty() ? 1 : 2);
        // A sheet without a row source, or with a negative count, is written with its header
        // alone.
        p.rows = sheet.rows ? std::max(sheet.rows->rowCount(), 0) : 0;
        p.columns = int(sheet.columns.size());
        p.firstPiece = int(pieces.size());
        pieces.push_back({s, -1});
        // 10,000 rows start pieces at 0, 4096 and 8192, which with head and tail makes five. A
        // sheet without rows has just the head and the tail.
        for (int r = 0; r < p.rows; r += kRowsPerPiece)
            pieces.push_back({s, r});
        pieces.push_back({s, -2});
        p.pieces = int(pieces.size()) - p.firstPiece;
        plans.push_back(std::move(p));
    }

    ZipWriter zip(out);
    // For failures of the ZIP writer only; a stop asked for by progress does not come through
    // here.
    const auto failed = [&] {
        if (error)
            *error = zip.error();
        return WriteStatus::Failed;
    };
    // These parts depend on the plans but not on the rows, so they can go in before any sheet is
    // made.
    if (!zip.addStored("[Content_Types].xml", contentTypes(plans)) || !zip.addStored("_rels/.rels", kRootRels)
        || !zip.addStored("xl/workbook.xml", workbookXml(plans))
        || !zip.addStored("xl/_rels/workbook.xml.rels", workbookRels(plans))
        || !zip.addStored("xl/styles.xml", kStyles))
        return failed();

    // Runs on several threads at once. It only reads pieces, plans and book, and what it writes is
    // its own: the piece it is given and the thread's buffers. Anything shared that is added here
    // needs the same care, and so does each SheetRows::row().
    const auto make = [&](int index, Piece &piece) {
        const PieceOf &of = pieces[size_t(index)];
        const Sheet &sheet = book.sheets[of.sheet];
        const SheetPlan &plan = plans[size_t(of.sheet)];
        // Each thread keeps its buffers from one piece to the next.
        thread_local std::string xml;
        thread_local std::vector<Cell> cells;
        xml.clear();
        if (of.firstRow == -1) {
            xml += sheetHead(sheet, plan, of.sheet == 0);
        } else if (of.firstRow == -2) {
            xml += sheetTail(plan);
        } else {
            RowWriter writer(plan.columns);
            const int end = std::min(plan.rows, of.firstRow + kRowsPerPiece);
            for (int r = of.firstRow; r < end; ++r) {
                // The vector still holds the row before, perhaps from another sheet, and row() is
                // to start from an empty one.
                cells.clear();
                sheet.rows->row(r, cells);
                // Row numbers come from the index alone, so a piece needs nothing from the pieces
                // before it: with the header in row 5, index 4096 goes to row 4102.
                writer.appendRow(xml, plan.headerRow + 1 + r, cells);
            }
        }
        deflatePiece(xml, piece);
    };
    qint64 done = 0;
    bool writeFailed = false;
    // Relies on getting the pieces in index order: a sheet's head opens its ZIP entry, the row
    // pieces follow, and its tail closes the entry before the next head opens another. Returning
    // false stops the run, and writeFailed records whether the ZIP or progress was the cause.
    const auto take = [&](int index, Piece &piece) {
        const PieceOf &of = pieces[size_t(index)];
        const SheetPlan &plan = plans[size_t(of.sheet)];
        if (of.firstRow == -1
            && !zip.beginDeflated("xl/worksheets/sheet" + QByteArray::number(of.sheet + 1) + ".xml")) {
            writeFailed = true;
            return false;
        }
        if (!zip.appendDeflated(piece) || (of.firstRow == -2 && !zip.endDeflated())) {
            writeFailed = true;
            return false;
        }
        if (of.firstRow >= 0) {
            // The last piece may be short: for 10,000 rows done goes 4096, 8192, 10,000. Heads and
            // tails add nothing, so done ends at the total.
            done += std::min(kRowsPerPiece, plan.rows - of.firstRow);
            if (progress && !progress(done, total))
                return false;
        }
        return true;
    };
    // A stop without writeFailed came from progress, so it counts as a cancel and sets no error.
    if (!runInOrder(int(pieces.size()), threadsFor(int(pieces.size())), make, take))
        return writeFailed ? failed() : WriteStatus::Cancelled;
    // The ZIP directory lists the entries and closes the file, so this comes after the last sheet;
    // without it the package cannot be opened.
    if (!zip.finish())
        return failed();
    return WriteStatus::Written;
}

} // namespace spreadsheet
