/*
 * Writes a PDF from front to back: drawing calls add operators to m_content, endPage() makes a
 * page of them, and finish() adds the fonts, the page tree and the table of object positions.
 * Objects refer to each other by number, so a number can be given out before its object is
 * written; m_offsets records where each one starts. Pages come first, then the late text of each
 * page that asked for it, and finish() comes last. A failure sets m_failed, which lets the calls
 * go on and is reported by finish().
 */
#include "host/report/reportpdfwriter.h"

#include "host/report/truetypesubset.h"

#include <QIODevice>
#include <QThreadPool>
#include <QtEndian>

#include <cmath>
#include <map>

#include <zlib.h>

namespace {

// These objects are referred to before they are written, so their numbers are fixed. Number 0 is
// left out because PDF keeps it for the head of the free list.
constexpr int kCatalog = 1;
constexpr int kPageTree = 2;
constexpr int kFontDict = 3;
constexpr int kInfo = 4;
constexpr int kFirstFace = 5; // five objects per face
// Four faces of five objects take 5 to 24, so the objects numbered by newObject() start at 25.
constexpr int kFirstFree = kFirstFace + 4 * 5;
constexpr qsizetype kFlushAt = 256 * 1024;
constexpr qsizetype kSmallStream = 1024; // written as it is

// Numbers as PDF writes them: up to three decimals, no exponent.
void number(QByteArray &out, double v)
{
    // Rounding to thousandths before looking at the sign turns -0.0004 into "0", not "-0". 12
    // gives "12", and -2.5 gives "-2.5".
    long long m = std::llround(v * 1000.0);
    if (m < 0) {
        out += '-';
        m = -m;
    }
    char buf[32];
    int n = 0;
    long long whole = m / 1000;
    int frac = int(m % 1000);
    // The digits come out lowest first, so they are gathered in buf and added in reverse; do-while
    // gives 0 its one digit.
    do {
        buf[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (n)
        out += buf[--n];
    if (frac) {
        out += '.';
        char d[3] = {char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10)};
        int len = 3;
        while (len > 0 && d[len - 1] == '0')
            --len;
        out.append(d, len);
    }
}

void integer(QByteArray &out, long long v) { out += QByteArray::number(v); }

QByteArray ref(int id) { return QByteArray::number(id) + " 0 R"; }

QByteArray utf16Text(const QString &s)
{
    // FEFF marks the string as big-endian UTF-16, so é becomes <FEFF00E9>. A character beyond FFFF
    // takes two units, one for each half of its surrogate pair.
    QByteArray out = "<FEFF";
    for (QChar c : s)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    out += '>';
    return out;
}

QByteArray deflate(const QByteArray &data, int level)
{
    // compressBound() gives the largest size the result can have, and the array is cut to the real
    // size afterwards. Even empty input compresses to a few bytes, so an empty result can only
    // mean failure.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
                  uLong(data.size()), level)
        != Z_OK)
        return {};
    out.resize(qsizetype(size));
    return out;
}

// A stream object's text after its "n 0 obj" line; empty when compressing failed.
QByteArray streamObject(const QByteArray &dict, const QByteArray &data, bool compress, int level)
{
    const QByteArray body = compress ? deflate(data, level) : data;
    if (compress && body.isEmpty() && !data.isEmpty())
        return {};
    QByteArray out = "<<" + dict + " /Length " + QByteArray::number(body.size());
    if (compress)
        out += " /Filter /FlateDecode";
    // Length counts the body alone; the line break before endstream is not part of it.
    out += " >>\nstream\n";
    out += body;
    out += "\nendstream\nendobj\n";
    return out;
}

void colour(QByteArray &out, QRgb c, const char *grey, const char *rgb)
{
    // Equal parts need only one number: black is "0 g", while pure red is "1 0 0 rg".
    if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) {
        number(out, qRed(c) / 255.0);
        out += ' ';
        out += grey;
    } else {
        number(out, qRed(c) / 255.0);
        out += ' ';
        number(out, qGreen(c) / 255.0);
        out += ' ';
        number(out, qBlue(c) / 255.0);
        out += ' ';
        out += rgb;
    }
    out += '\n';
}

const char *const kHex = "0123456789ABCDEF";

QByteArray postScriptName(const ReportFace &face)
{
    QByteArray name = face.familyName().toLatin1();
    // A space would end a PDF name, so the family name is joined up.
    name.replace(' ', "");
    switch (face.style()) {
    case ReportFace::Style::Regular: break;
    case ReportFace::Style::Bold: name += "-Bold"; break;
    case ReportFace::Style::Oblique: name += "-Oblique"; break;
    case ReportFace::Style::BoldOblique: name += "-BoldOblique"; break;
    }
    return name;
}

} // namespace

ReportPdfWriter::ReportPdfWriter(QIODevice &out, const QPageLayout &pageLayout, int compressionLevel)
    : m_device(out), m_pageLayout(pageLayout), m_level(compressionLevel)
{
    // -1 means the object is not written yet; beginObject() replaces it.
    m_offsets.assign(size_t(kFirstFree), -1);
    for (int i = 0; i < 4; ++i)
        m_faceObjects[size_t(i)] = kFirstFace + 5 * i;
    // The four bytes above 127 in the comment tell programs that handle the file that it is
    // binary.
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

ReportPdfWriter::~ReportPdfWriter()
{
    for (Pending &p : m_pending) // a writer given up half way still waits for its helpers
        p.body.wait();
}

void ReportPdfWriter::setInfo(const QString &title, const QString &creator)
{
    m_title = title;
    m_creator = creator;
}

int ReportPdfWriter::newObject()
{
    // The object's number is its index in m_offsets, so entries must not be removed or reordered.
    m_offsets.push_back(-1);
    return int(m_offsets.size()) - 1;
}

void ReportPdfWriter::write(const QByteArray &bytes)
{
    m_buffer += bytes;
    // m_position also counts bytes still in the buffer, so offsets don't depend on when it is
    // flushed. They are counted from the first byte this writer makes, so the device must start
    // empty.
    m_position += bytes.size();
    if (m_buffer.size() >= kFlushAt)
        flush();
}

void ReportPdfWriter::flush()
{
    if (m_buffer.isEmpty())
        return;
    // After a failure nothing more is sent to the device, but the buffer is still emptied so it
    // doesn't grow.
    if (!m_failed && m_device.write(m_buffer) != m_buffer.size())
        m_failed = true;
    m_buffer.clear();
}

void ReportPdfWriter::beginObject(int id)
{
    // The position is taken here, so the object's text must follow before another object is begun.
    m_offsets[size_t(id)] = m_position;
    write(QByteArray::number(id) + " 0 obj\n");
}

// A page's drawing is compressed on the pool while the next pages are drawn; the streams are
// written as they are ready, in order (a PDF names objects by number, not by place).
void ReportPdfWriter::compressLater(int id, QByteArray data)
{
    // A std::promise can't be copied; sharing it lets the lambda that holds it be copied.
    auto promise = std::make_shared<std::promise<QByteArray>>();
    m_pending.push_back({id, promise->get_future()});
    // The job gets copies of the level and the data and uses no member, so drawing can go on while
    // it runs.
    const int level = m_level;
    QThreadPool::globalInstance()->start([promise, data = std::move(data), level] {
        promise->set_value(deflate(data, level));
    });
    writeCompressed(false);
}

void ReportPdfWriter::writeCompressed(bool all)
{
    // This limits how many streams may wait in memory. With eight pool threads, eight may be
    // pending without blocking; a ninth makes the loop wait for the oldest.
    const size_t keep = all ? 0 : size_t(std::max(2, QThreadPool::globalInstance()->maxThreadCount()));
    while (!m_pending.empty()) {
        Pending &next = m_pending.front();
        if (m_pending.size() <= keep && next.body.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            break;
        const QByteArray body = next.body.get();
        // An empty body means that deflate() failed. The object is still written to keep the loop
        // going, but finish() will return false.
        if (body.isEmpty())
            m_failed = true;
        beginObject(next.id);
        write("<< /Length " + QByteArray::number(body.size()) + " /Filter /FlateDecode >>\nstream\n");
        write(body);
        write("\nendstream\nendobj\n");
        m_pending.pop_front();
    }
}

void ReportPdfWriter::writeStream(int id, const QByteArray &dict, const QByteArray &data, bool compress)
{
    const QByteArray object = streamObject(dict, data, compress, m_level);
    // On failure the object is never begun, so its offset stays -1 and the table lists it as free.
    if (object.isEmpty()) {
        m_failed = true;
        return;
    }
    beginObject(id);
    write(object);
}

void ReportPdfWriter::startContent()
{
    // The recorded state must match what a reader assumes at the start of a stream: black fill and
    // stroke, and text at full width. Font and line width get values that no real one has, so
    // their first use writes an operator.
    m_content.clear();
    m_inText = false;
    m_font = -1;
    m_fontSize = 0;
    m_fillColor = qRgb(0, 0, 0);
    m_strokeColor = qRgb(0, 0, 0);
    m_lineWidth = -1;
    m_textScale = 1.0;
}

void ReportPdfWriter::pageTransform(QByteArray &out) const
{
    const QRectF paper = m_pageLayout.fullRect(QPageLayout::Point);
    const QRectF paint = m_pageLayout.paintRect(QPageLayout::Point);
    // Millimetres from the top left corner of the printable area, y downwards.
    const double unit = 72.0 / 25.4;
    // The q opened here has to be closed with a Q by whoever called. The negative scale turns y
    // downwards: on paper 842 points high with a top margin of 28, y = 0 falls at 814 and y = 10
    // at about 785.65.
    out += "q ";
    number(out, unit);
    out += " 0 0 ";
    number(out, -unit);
    out += ' ';
    number(out, paint.left());
    out += ' ';
    number(out, paper.height() - paint.top());
    out += " cm\n";
}

void ReportPdfWriter::beginPage(bool withLateText)
{
    startContent();
    pageTransform(m_content);
    // During a page this is only a yes or no; from beginLateText() on it holds the object number
    // of the form.
    m_lateForm = withLateText ? 1 : 0;
}

void ReportPdfWriter::endPage()
{
    // The text object must be closed before the graphics state is restored, as PDF doesn't allow Q
    // inside it.
    endText();
    m_content += "Q\n";
    if (m_lateForm) {
        // The late texts start from the default state, as their form was drawn.
        pageTransform(m_content);
        m_content += "/L Do Q\n";
    }
    PageRecord record;
    const int contents = newObject();
    record.page = newObject();
    // Only the number is reserved here. The page refers to it at once, and endLateText() writes
    // the form, so each such page needs its late text pass before finish().
    record.form = m_lateForm ? newObject() : 0;
    // This may write finished streams of earlier pages, so it has to come before beginObject()
    // opens the page; otherwise they would land inside it.
    compressLater(contents, std::move(m_content));
    const QRectF paper = m_pageLayout.fullRect(QPageLayout::Point);
    QByteArray page = "<< /Type /Page /Parent " + ref(kPageTree) + " /MediaBox [0 0 ";
    number(page, paper.width());
    page += ' ';
    number(page, paper.height());
    page += "] /Contents " + ref(contents) + " /Resources << /Font " + ref(kFontDict);
    if (record.form)
        page += " /XObject << /L " + ref(record.form) + " >>";
    page += " >> >>\nendobj\n";
    beginObject(record.page);
    write(page);
    m_pages.push_back(record);
    // The content was moved away above, and clearing it puts it back in a known state.
    m_content.clear();
}

void ReportPdfWriter::beginLateText(int page)
{
    startContent();
    // The page is counted from 0 in the order of endPage(). For a page begun without late text the
    // form is 0, and endLateText() drops what was drawn.
    m_lateForm = m_pages[size_t(page)].form;
}

void ReportPdfWriter::endLateText()
{
    // The form is drawn under the page's transform, so its BBox is in millimetres from the
    // printable corner, and anything outside it is clipped.
    endText();
    // A form holds a line or two of text: compressing it costs more than it saves (every page
    // has one, and each compression starts a compressor of a quarter of a megabyte).
    if (m_lateForm > 0)
        writeStream(m_lateForm,
                    " /Type /XObject /Subtype /Form /BBox [-100 -100 500 500] /Resources << /Font " + ref(kFontDict)
                        + " >>",
                    m_content, m_content.size() > kSmallStream);
    m_content.clear();
    m_lateForm = 0;
}

void ReportPdfWriter::endText()
{
    // Paths may not be drawn inside a text object, so fill() and line() come here first. The next
    // run then opens a new one.
    if (m_inText) {
        m_content += "ET\n";
        m_inText = false;
    }
}

void ReportPdfWriter::setFill(const QColor &color)
{
    // Rectangles and text share one fill colour, so this check serves both. Transparency is not
    // written.
    const QRgb c = color.rgb();
    if (c == m_fillColor)
        return;
    m_fillColor = c;
    colour(m_content, c, "g", "rg");
}

void ReportPdfWriter::setStroke(const QColor &color, double width)
{
    const QRgb c = color.rgb();
    // Colour and width are remembered apart, so a change in one doesn't write the other again.
    if (c != m_strokeColor) {
        m_strokeColor = c;
        colour(m_content, c, "G", "RG");
    }
    if (width != m_lineWidth) {
        m_lineWidth = width;
        number(m_content, width);
        m_content += " w\n";
    }
}

void ReportPdfWriter::fill(const QRectF &rect, const QColor &color)
{
    endText();
    setFill(color);
    number(m_content, rect.x());
    m_content += ' ';
    number(m_content, rect.y());
    m_content += ' ';
    number(m_content, rect.width());
    m_content += ' ';
    number(m_content, rect.height());
    m_content += " re f\n";
}

void ReportPdfWriter::line(const QPointF &from, const QPointF &to, double width, const QColor &color)
{
    endText();
    setStroke(color, width);
    number(m_content, from.x());
    m_content += ' ';
    number(m_content, from.y());
    m_content += " m ";
    number(m_content, to.x());
    m_content += ' ';
    number(m_content, to.y());
    m_content += " l S\n";
}

int ReportPdfWriter::faceIndex(const ReportFace *face)
{
    // The style is the index, so the first face used for a style is the one embedded for it; all
    // text of that style must come from the same face.
    const int i = int(face->style());
    FaceUse &use = m_faces[size_t(i)];
    if (!use.face) {
        use.face = face;
        // One flag per glyph number, set by glyphs() and read when the face is cut down.
        use.glyphs.assign(face->characters().size(), false);
    }
    return i;
}

void ReportPdfWriter::glyphs(const ReportFont &font, double x, double baseline, const std::vector<quint32> &glyphs,
                             const std::vector<int> &, double scaleX, const QColor &color)
{
    if (glyphs.empty())
        return;
    // The advances are not used here: a reader spaces the glyphs by the widths embedded with the
    // face.
    const int face = faceIndex(font.face);
    std::vector<bool> &used = m_faces[size_t(face)].glyphs;
    if (!m_inText) {
        // Text space upright again in the page's downward millimetres.
        m_content += "BT 1 0 0 -1 0 0 Tm\n";
        m_inText = true;
        m_lineX = 0;
        m_lineY = 0;
    }
    // Font, size and stretch outlast the end of a text object, so endText() leaves them as they
    // are; only a new stream resets them.
    if (face != m_font || font.size() != m_fontSize) {
        m_font = face;
        m_fontSize = font.size();
        m_content += "/F";
        integer(m_content, face);
        m_content += ' ';
        number(m_content, m_fontSize);
        m_content += " Tf\n";
    }
    setFill(color);
    if (scaleX != m_textScale) {
        m_textScale = scaleX;
        // PDF takes the stretch as a percentage, so 0.9 is written as 90.
        number(m_content, scaleX * 100.0);
        m_content += " Tz\n";
    }
    // Each run starts where the last one did, moved by the difference (y upwards in text space).
    number(m_content, x - m_lineX);
    m_content += ' ';
    number(m_content, m_lineY - baseline);
    m_content += " Td(";
    m_lineX = x;
    m_lineY = baseline;
    // The glyph numbers as two bytes each; only the string's own delimiters, the escape and a
    // carriage return (which a reader would take for a line end) need escaping.
    const qsizetype at = m_content.size();
    // Room for the worst case, where both bytes of every glyph are escaped; the string is cut to
    // its real length after the loop. Nothing may be added to m_content in between, as p points
    // into it.
    m_content.resize(at + qsizetype(glyphs.size()) * 4);
    char *begin = m_content.data() + at;
    char *p = begin;
    const auto put = [&p](char c) {
        if (c == '(' || c == ')' || c == '\\') {
            *p++ = '\\';
            *p++ = c;
        } else if (c == '\r') {
            *p++ = '\\';
            *p++ = 'r';
        } else {
            *p++ = c;
        }
    };
    for (quint32 g : glyphs) {
        // Marking the glyph here is what keeps its outline, width and character in the embedded
        // face.
        if (g < used.size())
            used[g] = true;
        // The high byte goes first. Glyph 0129 ends in the byte 29, a closing parenthesis, so it
        // is written as 01 5C 29.
        put(char((g >> 8) & 0xff));
        put(char(g & 0xff));
    }
    m_content.resize(at + (p - begin));
    m_content += ")Tj\n";
}

namespace {

// The five objects of an embedded face, each as the text after its "n 0 obj" line: the font,
// its CID font with the widths, the descriptor, the subset program and the map back to the
// characters. Made on the pool from tables read beforehand (the font engine stays on the
// writer's thread); empty texts when the program could not be made.
std::array<QByteArray, 5> faceObjects(const ReportFace &face, const QByteArray &name, const std::vector<bool> &used,
                                      const std::map<QByteArray, QByteArray> &tables, int first, int level)
{
    // PDF gives glyph measures in thousandths of the em: with 2048 units per em, an advance of
    // 1024 becomes 500.
    const double perUnit = 1000.0 / face.unitsPerEm();
    const auto table = [&tables](const char *tag) {
        const auto it = tables.find(QByteArray(tag));
        return it == tables.end() ? QByteArray() : it->second;
    };
    std::array<QByteArray, 5> objects;

    objects[0] = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts ["
                 + ref(first + 1) + "] /ToUnicode " + ref(first + 4) + " >>\nendobj\n";

    QByteArray widths = "[";
    // Starting at -2 keeps glyph 0 from looking like the next of a run. Neighbouring glyphs share
    // one list: 3, 4 and 7 with widths 500, 600 and 550 give "[3 [500 600] 7 [550]]".
    int runEnd = -2;
    for (size_t g = 0; g < used.size(); ++g) {
        if (!used[g])
            continue;
        if (int(g) != runEnd + 1) {
            if (runEnd >= 0)
                widths += "] ";
            integer(widths, qint64(g));
            widths += " [";
        } else {
            widths += ' ';
        }
        integer(widths, std::lround(face.glyphAdvance(quint32(g)) * perUnit));
        runEnd = int(g);
    }
    if (runEnd >= 0)
        widths += ']';
    widths += ']';
    objects[1] = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name
                 + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
                 + ref(first + 2) + " /DW 1000 /W " + widths + " /CIDToGIDMap /Identity >>\nendobj\n";

    const QByteArray head = table("head");
    // Reads a signed big-endian number; a missing or short table gives 0 instead of reading past
    // its end.
    const auto s16 = [](const QByteArray &t, int at) {
        return at + 2 <= t.size() ? qint16(qFromBigEndian<quint16>(t.constData() + at)) : qint16(0);
    };
    // Flag 4 marks a font with its own character set, and 64 an italic one.
    QByteArray descriptor = "<< /Type /FontDescriptor /FontName /" + name + " /Flags "
                            + QByteArray::number(4 | (face.oblique() ? 64 : 0)) + " /FontBBox [";
    // The head table keeps the font's bounding box at these offsets: left, bottom, right and top.
    for (int at : {36, 38, 40, 42}) {
        integer(descriptor, std::lround(s16(head, at) * perUnit));
        descriptor += at == 42 ? "]" : " ";
    }
    descriptor += " /ItalicAngle " + QByteArray(face.oblique() ? "-11" : "0") + " /Ascent ";
    integer(descriptor, std::lround(face.ascent() * perUnit));
    descriptor += " /Descent ";
    // PDF measures the descent upwards from the baseline, so it is written as a negative number.
    integer(descriptor, -std::lround(face.descent() * perUnit));
    descriptor += " /CapHeight ";
    // The cap height is estimated from the ascent, and the stem width below depends only on
    // whether the face is bold.
    integer(descriptor, std::lround(face.ascent() * perUnit * 0.73));
    descriptor += " /StemV " + QByteArray(face.bold() ? "120" : "80") + " /FontFile2 " + ref(first + 3) + " >>\nendobj\n";
    objects[2] = descriptor;

    // The page strings and the Identity maps use the face's own glyph numbers, so the subset has
    // to keep them.
    const QByteArray program = truetype::subset(table, used);
    if (program.isEmpty())
        return {};
    // Length1 is the size of the program before compression, while Length is the size after it.
    objects[3] = streamObject(" /Length1 " + QByteArray::number(program.size()), program, true, level);

    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<quint32, char32_t>> map;
    const std::vector<char32_t> &characters = face.characters();
    for (size_t g = 0; g < used.size() && g < characters.size(); ++g) {
        // A glyph without a character is left out of the map: it is still drawn, but can't be
        // searched or copied as text.
        if (used[g] && characters[g])
            map.emplace_back(quint32(g), characters[g]);
    }
    for (size_t i = 0; i < map.size(); i += 100) {
        // A block may hold at most 100 entries, so 250 glyphs make blocks of 100, 100 and 50.
        const size_t n = std::min<size_t>(100, map.size() - i);
        cmap += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k) {
            cmap += '<' + QByteArray::number(map[k].first, 16).rightJustified(4, '0').toUpper() + "> <";
            // A character beyond FFFF becomes a surrogate pair of eight digits: 1F600 is written
            // as D83DDE00.
            const QString text = QString::fromUcs4(&map[k].second, 1);
            for (QChar c : text)
                cmap += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    objects[4] = streamObject({}, cmap, true, level);
    if (objects[3].isEmpty() || objects[4].isEmpty())
        return {};
    return objects;
}

} // namespace

void ReportPdfWriter::writeFaces()
{
    // The four faces are cut down and compressed at once, each on a thread of the pool.
    std::array<std::future<std::array<QByteArray, 5>>, 4> made;
    for (int i = 0; i < 4; ++i) {
        const FaceUse &use = m_faces[size_t(i)];
        if (!use.face)
            continue;
        std::map<QByteArray, QByteArray> tables;
        for (const char *tag : truetype::kTablesRead)
            tables[QByteArray(tag)] = use.face->table(tag);
        // A subset's name starts with six capital letters and a plus sign; the last letter differs
        // from face to face.
        const QByteArray name = "GESTA" + QByteArray(1, char('A' + i)) + '+' + postScriptName(*use.face);
        auto promise = std::make_shared<std::promise<std::array<QByteArray, 5>>>();
        made[size_t(i)] = promise->get_future();
        const int first = m_faceObjects[size_t(i)];
        const int level = m_level;
        // The job refers to the entry in m_faces itself, which holds because this method waits for
        // each job before it returns and no glyphs are drawn meanwhile.
        QThreadPool::globalInstance()->start([promise, &use, name, tables = std::move(tables), first, level] {
            promise->set_value(faceObjects(*use.face, name, use.glyphs, tables, first, level));
        });
    }
    for (int i = 0; i < 4; ++i) {
        if (!m_faces[size_t(i)].face)
            continue;
        const std::array<QByteArray, 5> objects = made[size_t(i)].get();
        if (objects[0].isEmpty()) {
            m_failed = true;
            // The loop goes on after a failure so that the other jobs are still waited for.
            continue;
        }
        for (int k = 0; k < 5; ++k) {
            beginObject(m_faceObjects[size_t(i)] + k);
            write(objects[size_t(k)]);
        }
    }
}

bool ReportPdfWriter::finish()
{
    // The page streams still being compressed are written first; the position table below needs
    // the offset of every object.
    writeCompressed(true);
    writeFaces();
    QByteArray fonts = "<<";
    for (int i = 0; i < 4; ++i) {
        // A face that was never used gets no font entry, and its five object numbers stay
        // unwritten.
        if (!m_faces[size_t(i)].face)
            continue;
        fonts += " /F" + QByteArray::number(i) + ' ' + ref(m_faceObjects[size_t(i)]);
    }
    fonts += " >>\nendobj\n";
    beginObject(kFontDict);
    write(fonts);

    QByteArray kids = "<< /Type /Pages /Kids [";
    // The order of m_pages, that of the endPage() calls, is the order in which a reader shows the
    // pages.
    for (const PageRecord &p : m_pages) {
        kids += ref(p.page);
        kids += ' ';
    }
    kids += "] /Count " + QByteArray::number(qulonglong(m_pages.size())) + " >>\nendobj\n";
    beginObject(kPageTree);
    write(kids);

    beginObject(kCatalog);
    write("<< /Type /Catalog /Pages " + ref(kPageTree) + " >>\nendobj\n");

    beginObject(kInfo);
    write("<< /Title " + utf16Text(m_title) + " /Creator " + utf16Text(m_creator) + " /Producer "
          + utf16Text(m_creator) + " /CreationDate (D:" + m_created.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1()
          + ") >>\nendobj\n");

    // The trailer gives this position so that a reader can find the table from the end of the
    // file.
    const qint64 xref = m_position;
    QByteArray table = "xref\n0 " + QByteArray::number(qulonglong(m_offsets.size())) + "\n";
    table += "0000000000 65535 f \n";
    for (size_t i = 1; i < m_offsets.size(); ++i) {
        // Numbers given out but never written are listed as free. Each entry must be exactly 20
        // bytes long, so an offset of 15 is padded to 0000000015.
        if (m_offsets[i] < 0)
            table += "0000000000 65535 f \n";
        else
            table += QByteArray::number(m_offsets[i]).rightJustified(10, '0') + " 00000 n \n";
    }
    table += "trailer\n<< /Size " + QByteArray::number(qulonglong(m_offsets.size())) + " /Root " + ref(kCatalog)
             + " /Info " + ref(kInfo) + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    write(table);
    // What is left in the buffer has to reach the device before m_failed is read, or a failure of
    // this last write would go unreported.
    flush();
    return !m_failed;
}
