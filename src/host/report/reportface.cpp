/*
 * Measures text in font design units. The constructor reads the metrics from the font's own
 * big-endian tables; shape() and advance() then walk a text by code point and add up glyph widths
 * through lookup(), which falls to lookupFirst() when a character is not cached.
 */
#include "host/report/reportface.h"

#include <QFont>
#include <QtEndian>

namespace {

quint16 u16(const QByteArray &t, int at)
{
    // A read past the end gives 0, so a missing or short table yields zero metrics.
    return at + 2 <= t.size() ? qFromBigEndian<quint16>(t.constData() + at) : 0;
}

qint16 s16(const QByteArray &t, int at) { return qint16(u16(t, at)); }

// Each character of a text, a surrogate pair taken as one.
template <class F>
void forEachCharacter(QStringView text, F &&f)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        // The pair D83D DE00 becomes U+1F600, and ++i skips its second half; a lone surrogate
        // passes through as it is.
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        f(c);
    }
}

} // namespace

ReportFace::ReportFace(Style style) : m_style(style)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(bold());
    font.setItalic(oblique());
    font.setStyleStrategy(QFont::PreferNoShaping);
    m_raw = QRawFont::fromFont(font);
    const QByteArray head = m_raw.fontTable("head");
    const QByteArray hhea = m_raw.fontTable("hhea");
    const QByteArray hmtx = m_raw.fontTable("hmtx");
    const QByteArray maxp = m_raw.fontTable("maxp");
    m_unitsPerEm = u16(head, 18) ? u16(head, 18) : 2048;
    m_ascent = s16(hhea, 4);
    // hhea stores the descent as negative below the baseline, hence the sign change.
    m_descent = -s16(hhea, 6);
    const int glyphs = u16(maxp, 4);
    const int metrics = std::max(1, int(u16(hhea, 34)));
    m_advances.resize(size_t(std::max(glyphs, 1)));
    quint16 last = 0;
    // hmtx has 4-byte records for the first glyphs only; later ones repeat the last advance. With
    // 3 records, glyph 7 gets the width of glyph 2.
    for (int g = 0; g < int(m_advances.size()); ++g) {
        if (g < metrics)
            last = u16(hmtx, g * 4);
        m_advances[size_t(g)] = last;
    }
    m_raw.setPixelSize(m_unitsPerEm);
    m_characters.assign(m_advances.size(), 0);
}

int ReportFace::glyphAdvance(quint32 glyph) const
{
    return glyph < m_advances.size() ? m_advances[glyph] : 0;
}

const ReportFace::Entry &ReportFace::lookupFirst(char32_t c) const
{
    // Characters above U+FFFF are not cached and share this entry, so the returned reference holds
    // only until the next such look-up on the thread.
    static thread_local Entry outside;
    Entry *e = &outside;
    if (c < 0x10000) {
        std::unique_ptr<Block> &block = m_bmp[c >> 8];
        if (!block)
            block = std::make_unique<Block>();
        e = &(*block)[c & 0xff];
    }
    char16_t units[2];
    int n = 1;
    if (c < 0x10000) {
        units[0] = char16_t(c);
    } else {
        units[0] = QChar::highSurrogate(c);
        units[1] = QChar::lowSurrogate(c);
        n = 2;
    }
    quint32 glyph[2] = {0, 0};
    // Goes in as the room in glyph and comes out as the number of glyphs found.
    int count = 2;
    m_raw.glyphIndexesForChars(reinterpret_cast<const QChar *>(units), n, glyph, &count);
    e->glyph = count > 0 ? glyph[0] : 0;
    e->advance = glyphAdvance(e->glyph);
    if (e->glyph < m_characters.size() && m_characters[e->glyph] == 0)
        m_characters[e->glyph] = c;
    return *e;
}

int ReportFace::shape(QStringView text, std::vector<quint32> &glyphs, std::vector<int> &advances) const
{
    glyphs.clear();
    advances.clear();
    int total = 0;
    forEachCharacter(text, [&](char32_t c) {
        const Entry &e = lookup(c);
        glyphs.push_back(e.glyph);
        advances.push_back(e.advance);
        total += e.advance;
    });
    return total;
}

int ReportFace::advance(QStringView text) const
{
    int total = 0;
    forEachCharacter(text, [&](char32_t c) { total += lookup(c).advance; });
    return total;
}

quint32 ReportFace::ellipsisGlyph() const { return lookup(U'…').glyph; }

ReportFaces::ReportFaces()
{
    // The order must follow the Style enumerators, since face() uses the style as an index.
    for (ReportFace::Style s : {ReportFace::Style::Regular, ReportFace::Style::Bold, ReportFace::Style::Oblique,
                                ReportFace::Style::BoldOblique})
        m_faces.emplace_back(s);
}
