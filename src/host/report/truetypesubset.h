#pragma once

#include "host/hostexport.h"

#include <QByteArray>

#include <functional>
#include <vector>

// A TrueType font cut down to the glyphs a document uses, for embedding in a PDF file: the glyph
// numbers stay as they are (the PDF names glyphs by number), the outlines of the other glyphs are
// left out, the glyphs a composite glyph is made of are kept with it, and the font ends at the
// last glyph kept. Only the tables a PDF reader needs to draw the glyphs are written. Empty when
// the font's tables are unreadable.
namespace truetype {

using TableFn = std::function<QByteArray(const char *tag)>;

// Every table subset() asks for, to read them beforehand where the font belongs to one thread.
inline constexpr const char *kTablesRead[] = {"head", "maxp", "loca", "glyf", "hhea", "hmtx", "cvt ", "fpgm", "prep"};

GESTAO_HOST_EXPORT QByteArray subset(const TableFn &table, const std::vector<bool> &used);

} // namespace truetype
