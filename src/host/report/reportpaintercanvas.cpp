/*
 * Draws on a QPainter by multiplying each millimetre measure by m_scale at the moment of drawing,
 * so the painter's own transform is left alone except while a run is stretched.
 */
#include "host/report/reportpaintercanvas.h"

#include <QGlyphRun>
#include <QPainter>

void ReportPainterCanvas::fill(const QRectF &rect, const QColor &color)
{
    m_p.fillRect(QRectF(rect.x() * m_scale, rect.y() * m_scale, rect.width() * m_scale, rect.height() * m_scale), color);
}

void ReportPainterCanvas::line(const QPointF &from, const QPointF &to, double width, const QColor &color)
{
    QPen pen(color);
    pen.setWidthF(width * m_scale);
    m_p.setPen(pen);
    m_p.drawLine(from * m_scale, to * m_scale);
}

const QRawFont &ReportPainterCanvas::rawFont(const ReportFont &font)
{
    // The scale is fixed for the canvas, so face and point size are enough to identify a sized
    // font. Map nodes don't move, so the returned reference stays good as fonts are added.
    const auto key = std::make_pair(font.face, font.points);
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) {
        QRawFont raw = font.face->rawFont();
        raw.setPixelSize(font.size() * m_scale);
        it = m_fonts.emplace(key, raw).first;
    }
    return it->second;
}

void ReportPainterCanvas::glyphs(const ReportFont &font, double x, double baseline, const std::vector<quint32> &glyphs,
                                 const std::vector<int> &advances, double scaleX, const QColor &color)
{
    if (glyphs.empty())
        return;
    QList<quint32> indexes(glyphs.begin(), glyphs.end());
    QList<QPointF> positions;
    positions.reserve(qsizetype(glyphs.size()));
    const double unit = font.mm(1) * m_scale;
    double at = 0;
    // Positions are relative to the start of the run, and each advance moves the next glyph; there
    // must be one advance per glyph.
    for (int a : advances) {
        positions.append(QPointF(at, 0));
        at += a * unit;
    }
    QGlyphRun run;
    run.setRawFont(rawFont(font));
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    m_p.setPen(color);
    if (scaleX == 1.0) {
        m_p.drawGlyphRun(QPointF(x * m_scale, baseline * m_scale), run);
        return;
    }
    // Moving the origin to the run's start first makes the stretch leave that point in place;
    // restore() keeps it from later drawing.
    m_p.save();
    m_p.translate(x * m_scale, baseline * m_scale);
    m_p.scale(scaleX, 1.0);
    m_p.drawGlyphRun(QPointF(0, 0), run);
    m_p.restore();
}
