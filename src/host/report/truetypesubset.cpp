#include "host/report/truetypesubset.h"

#include <QtEndian>

#include <algorithm>
#include <map>
#include <string>

namespace truetype {

namespace {

quint16 u16(const QByteArray &t, qsizetype at)
{
    return at >= 0 && at + 2 <= t.size() ? qFromBigEndian<quint16>(t.constData() + at) : 0;
}

quint32 u32(const QByteArray &t, qsizetype at)
{
    return at >= 0 && at + 4 <= t.size() ? qFromBigEndian<quint32>(t.constData() + at) : 0;
}

void put16(QByteArray &out, quint16 v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xff));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v >> 16));
    put16(out, quint16(v & 0xffff));
}

quint32 checksum(const QByteArray &data)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < data.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? quint8(data[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// The glyphs a composite glyph is drawn from.
void components(const QByteArray &glyph, std::vector<quint32> &out)
{
    if (glyph.size() < 10 || qint16(u16(glyph, 0)) >= 0)
        return;
    qsizetype at = 10;
    for (;;) {
        const quint16 flags = u16(glyph, at);
        out.push_back(u16(glyph, at + 2));
        at += 4;
        at += (flags & 0x0001) ? 4 : 2; // arguments as words or bytes
        if (flags & 0x0008)
            at += 2; // one scale
        else if (flags & 0x0040)
            at += 4; // x and y scales
        else if (flags & 0x0080)
            at += 8; // two by two
        if (!(flags & 0x0020) || at >= glyph.size())
            break;
    }
}

} // namespace

QByteArray subset(const TableFn &table, const std::vector<bool> &usedGlyphs)
{
    QByteArray head = table("head");
    const QByteArray maxp = table("maxp");
    const QByteArray loca = table("loca");
    const QByteArray glyf = table("glyf");
    if (head.size() < 54 || maxp.size() < 6 || loca.isEmpty() || glyf.isEmpty())
        return {};
    const int count = u16(maxp, 4);
    const bool longOffsets = u16(head, 50) == 1;
    const auto offset = [&](int g) -> qsizetype {
        return longOffsets ? qsizetype(u32(loca, qsizetype(g) * 4)) : qsizetype(u16(loca, qsizetype(g) * 2)) * 2;
    };
    const auto glyphData = [&](int g) {
        const qsizetype from = offset(g);
        const qsizetype to = offset(g + 1);
        return to > from && to <= glyf.size() ? glyf.mid(from, to - from) : QByteArray();
    };

    std::vector<bool> keep(size_t(count), false);
    std::vector<quint32> pending{0}; // the missing-glyph box is always there
    for (size_t g = 0; g < usedGlyphs.size() && g < keep.size(); ++g) {
        if (usedGlyphs[g])
            pending.push_back(quint32(g));
    }
    while (!pending.empty()) {
        const quint32 g = pending.back();
        pending.pop_back();
        if (g >= keep.size() || keep[g])
            continue;
        keep[g] = true;
        components(glyphData(int(g)), pending);
    }

    // The font ends at the last glyph kept: a report's glyphs are the first few hundred of
    // thousands, and the offsets and metrics of the rest were most of the program.
    int last = 0;
    for (int g = count - 1; g > 0; --g) {
        if (keep[size_t(g)]) {
            last = g;
            break;
        }
    }
    const int kept = last + 1;

    QByteArray newGlyf;
    QByteArray newLoca;
    for (int g = 0; g < kept; ++g) {
        put32(newLoca, quint32(newGlyf.size()));
        if (keep[size_t(g)]) {
            newGlyf += glyphData(g);
            while (newGlyf.size() % 4)
                newGlyf.append('\0');
        }
    }
    put32(newLoca, quint32(newGlyf.size()));

    // Long glyph offsets from now on; the whole-font checksum is filled in at the end.
    head[50] = 0;
    head[51] = 1;
    for (int i = 8; i < 12; ++i)
        head[i] = 0;

    QByteArray newMaxp = maxp;
    qToBigEndian<quint16>(quint16(kept), newMaxp.data() + 4);

    std::map<std::string, QByteArray> tables;
    tables["head"] = head;
    tables["loca"] = newLoca;
    tables["glyf"] = newGlyf;
    tables["maxp"] = newMaxp;
    // The horizontal metrics: whole entries for the first glyphs, then left side bearings only;
    // both cut at the last glyph kept.
    QByteArray hhea = table("hhea");
    const QByteArray hmtx = table("hmtx");
    if (hhea.size() >= 36 && !hmtx.isEmpty()) {
        const int metrics = std::min<int>(u16(hhea, 34), kept);
        qToBigEndian<quint16>(quint16(metrics), hhea.data() + 34);
        tables["hhea"] = hhea;
        tables["hmtx"] = hmtx.left(qsizetype(metrics) * 4 + qsizetype(kept - metrics) * 2);
    }
    for (const char *tag : {"cvt ", "fpgm", "prep"}) {
        const QByteArray t = table(tag);
        if (!t.isEmpty())
            tables[tag] = t;
    }

    const quint16 n = quint16(tables.size());
    quint16 power = 1;
    quint16 log2 = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    put32(out, 0x00010000);
    put16(out, n);
    put16(out, quint16(power * 16));
    put16(out, log2);
    put16(out, quint16(n * 16 - power * 16));
    quint32 at = 12 + 16 * quint32(n);
    qsizetype headAt = 0;
    QByteArray body;
    for (const auto &[tag, data] : tables) { // std::map: tags in ascending order, as required
        out.append(tag.data(), 4);
        put32(out, checksum(data));
        put32(out, at + quint32(body.size()));
        put32(out, quint32(data.size()));
        if (tag == "head")
            headAt = qsizetype(at) + body.size();
        body += data;
        while (body.size() % 4)
            body.append('\0');
    }
    out += body;
    const quint32 adjustment = 0xB1B0AFBAu - checksum(out);
    qToBigEndian<quint32>(adjustment, out.data() + headAt + 8);
    return out;
}

} // namespace truetype
