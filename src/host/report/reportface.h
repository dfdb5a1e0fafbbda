#pragma once

#include "host/hostexport.h"

#include <QByteArray>
#include <QRawFont>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <vector>

// One face of the report's type (DejaVu Sans regular, bold, oblique, bold oblique) measured in
// its own design units, read from the font's tables: the same widths place the glyphs on the
// screen, on the printer and in the PDF file, so every device shows the same layout. Looks up
// glyphs once per character and remembers which characters each glyph stood for (the PDF's
// text extraction map). Those look-ups make a face a thing of one thread at a time: each page
// composer has faces of its own.
class GESTAO_HOST_EXPORT ReportFace
{
public:
    enum class Style { Regular, Bold, Oblique, BoldOblique };

    explicit ReportFace(Style style);

    Style style() const { return m_style; }
    bool bold() const { return m_style == Style::Bold || m_style == Style::BoldOblique; }
    bool oblique() const { return m_style == Style::Oblique || m_style == Style::BoldOblique; }
    const QRawFont &rawFont() const { return m_raw; }
    QString familyName() const { return m_raw.familyName(); }

    int unitsPerEm() const { return m_unitsPerEm; }
    int ascent() const { return m_ascent; }   // above the baseline, design units
    int descent() const { return m_descent; } // below it, positive

    // Glyphs of a text and their advances in design units (one per glyph); returns the total.
    int shape(QStringView text, std::vector<quint32> &glyphs, std::vector<int> &advances) const;
    int advance(QStringView text) const;
    int glyphAdvance(quint32 glyph) const;
    quint32 ellipsisGlyph() const;

    // Glyphs handed out so far, with the character each first stood for (0 when none).
    const std::vector<char32_t> &characters() const { return m_characters; }
    QByteArray table(const char *tag) const { return m_raw.fontTable(tag); }

private:
    struct Entry
    {
        quint32 glyph = 0;
        int advance = -1; // -1: not looked up yet
    };
    using Block = std::array<Entry, 256>;
    const Entry &lookup(char32_t c) const
    {
        if (c < 0x10000) {
            if (const Block *block = m_bmp[c >> 8].get(); block && (*block)[c & 0xff].advance >= 0)
                return (*block)[c & 0xff];
        }
        return lookupFirst(c);
    }
    const Entry &lookupFirst(char32_t c) const;

    Style m_style;
    QRawFont m_raw;
    int m_unitsPerEm = 2048;
    int m_ascent = 0;
    int m_descent = 0;
    std::vector<quint16> m_advances; // per glyph, from the font's horizontal metrics
    // Basic Multilingual Plane, by code unit, in blocks of 256 made when a character of theirs is
    // first asked for: a report uses a few blocks, and the whole plane took 2 MB for four faces.
    mutable std::array<std::unique_ptr<Block>, 256> m_bmp;
    mutable std::vector<char32_t> m_characters;
};

// The four faces of a report.
class GESTAO_HOST_EXPORT ReportFaces
{
public:
    ReportFaces();
    const ReportFace &face(ReportFace::Style style) const { return m_faces[size_t(style)]; }
    const std::vector<ReportFace> &all() const { return m_faces; }

private:
    std::vector<ReportFace> m_faces;
};
