#pragma once

#include "host/report/reportface.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <vector>

// A font of the report: one of its faces at a size in points.
struct ReportFont
{
    const ReportFace *face = nullptr;
    double points = 0;

    double size() const { return points * 25.4 / 72.0; } // millimetres
    double mm(int designUnits) const { return designUnits * size() / face->unitsPerEm(); }
    double ascent() const { return mm(face->ascent()); }
    double descent() const { return mm(face->descent()); }
};

// Where the pages of a report are drawn: the screen and the printer through QPainter, or the
// report's own PDF writer. Measures in millimetres from the top left corner of the printable
// area; the report's page composer decides every position, a canvas only draws.
class ReportCanvas
{
public:
    virtual ~ReportCanvas() = default;

    virtual void fill(const QRectF &rect, const QColor &color) = 0;
    virtual void line(const QPointF &from, const QPointF &to, double width, const QColor &color) = 0;
    // Glyphs of one font from x on the baseline, each advanced by its design width (advances, in
    // design units) times scaleX: a figure too wide for its room is drawn narrower.
    virtual void glyphs(const ReportFont &font, double x, double baseline, const std::vector<quint32> &glyphs,
                        const std::vector<int> &advances, double scaleX, const QColor &color) = 0;
};
