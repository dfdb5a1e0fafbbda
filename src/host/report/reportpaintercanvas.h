#pragma once

#include "host/report/reportcanvas.h"

#include <QRawFont>

#include <map>
#include <utility>

class QPainter;

// The report's pages on a QPainter (the preview's picture, the printer): millimetres turned into
// the device's pixels, the glyphs placed where the composer says from their design widths.
class ReportPainterCanvas final : public ReportCanvas
{
public:
    ReportPainterCanvas(QPainter &painter, double pixelsPerMm) : m_p(painter), m_scale(pixelsPerMm) {}

    void fill(const QRectF &rect, const QColor &color) override;
    void line(const QPointF &from, const QPointF &to, double width, const QColor &color) override;
    void glyphs(const ReportFont &font, double x, double baseline, const std::vector<quint32> &glyphs,
                const std::vector<int> &advances, double scaleX, const QColor &color) override;

private:
    const QRawFont &rawFont(const ReportFont &font);

    QPainter &m_p;
    double m_scale;
    std::map<std::pair<const ReportFace *, double>, QRawFont> m_fonts;
};
