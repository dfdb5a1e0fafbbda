/*
 * Supplies the icon for a command by trying three sources in turn: the desktop theme, a glyph
 * drawn here or a standard pixmap of the widget's style. StandardCommandIcon holds the table and
 * the order, and the glyph functions each paint a fixed 22 by 22 picture on a transparent ground.
 * Outlines take the text colour of the context widget's palette, while paper stays white. The
 * context must not be null, as every path after the theme lookup uses it.
 */
#include "host/forms/formicons.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

#include <iterator>

namespace {
// Painted from back to front: the body covers the foot of the upper sheet, and the lower sheet
// then covers part of the body, so paper seems to pass through.
QIcon printerGlyph(const QWidget *context)
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = context->palette().color(QPalette::WindowText);
    p.setPen(QPen(ink, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(6, 2, 10, 7);               // paper in
    p.setBrush(QColor(120, 130, 140));
    p.drawRoundedRect(2, 8, 18, 8, 2, 2);  // body
    p.setBrush(Qt::white);
    p.drawRect(6, 13, 10, 7);              // paper out
    p.setPen(QPen(ink, 1));
    p.drawLine(8, 16, 14, 16);
    p.drawLine(8, 18, 13, 18);
    return QIcon(pm);
}

// A funnel: what a filter looks like on every desktop, and unlike a floppy disk it is not
// mistaken for "save".
QIcon funnelGlyph(const QWidget *context)
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = context->palette().color(QPalette::WindowText);
    p.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(70, 130, 200));
    // The left side of the spout runs down to 21 and the right only to 19, which gives the slanted
    // cut at the bottom.
    const QPointF funnel[] = {{1.5, 3}, {20.5, 3}, {13, 11.5}, {13, 19}, {9, 21}, {9, 11.5}};
    p.drawPolygon(funnel, int(std::size(funnel)));
    // A translucent white line just below the rim reads as a highlight on the blue.
    p.setPen(QPen(QColor(255, 255, 255, 170), 1));
    p.drawLine(QPointF(4, 4.5), QPointF(18, 4.5));
    return QIcon(pm);
}

// A page with a green plus: the style's plain file icon is so pale that an enabled "Incluir"
// reads as a disabled one.
QIcon newGlyph(const QWidget *context)
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = context->palette().color(QPalette::WindowText);
    p.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    // The fifth corner cuts off the top right of the page; the polyline after it draws the two
    // inner edges of the fold.
    const QPointF page[] = {{3.5, 1.5}, {12.5, 1.5}, {17.5, 6.5}, {17.5, 20.5}, {3.5, 20.5}};
    p.drawPolygon(page, int(std::size(page)));
    p.drawPolyline(QPolygonF({{12.5, 1.5}, {12.5, 6.5}, {17.5, 6.5}}));
    // Without this the disc would get the page's dark outline. It is painted last, over the page:
    // centred on 15.5 with radius 5.5 it reaches x = 21, past the page edge at 17.5.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 150, 60));
    p.drawEllipse(QPointF(15.5, 16.5), 5.5, 5.5);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(15.5, 13.5), QPointF(15.5, 19.5));
    p.drawLine(QPointF(12.5, 16.5), QPointF(18.5, 16.5));
    return QIcon(pm);
}

// A ledger page with debit and credit columns, so that posting to the books does not wear the
// same icon as changing a record.
QIcon ledgerGlyph(const QWidget *context)
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = context->palette().color(QPalette::WindowText);
    p.setPen(QPen(ink, 1.2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(2.5, 1.5, 17, 19), 1.5, 1.5);
    p.setPen(QPen(QColor(70, 130, 200), 1));
    // With a pen one pixel wide, a centre at .5 fills exactly one pixel row (6.5 covers 6 to 7),
    // so the lines stay sharp under antialiasing.
    for (double y : {6.5, 10.5, 14.5})
        p.drawLine(QPointF(4, y), QPointF(18, y));
    p.setPen(QPen(QColor(200, 60, 60), 1));
    // x = 11 is the middle of the page (2.5 + 17 / 2), leaving two equal columns, each with one
    // dark stroke at its foot.
    p.drawLine(QPointF(11, 3), QPointF(11, 19));
    p.setPen(QPen(ink, 1.6));
    p.drawLine(QPointF(5, 17.5), QPointF(9, 17.5));
    p.drawLine(QPointF(13, 17.5), QPointF(17, 17.5));
    return QIcon(pm);
}
// A sheet of cells with an arrow leaving it: the list goes out to a spreadsheet.
QIcon spreadsheetGlyph(const QWidget *context)
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = context->palette().color(QPalette::WindowText);
    p.setPen(QPen(ink, 1.1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 3.5, 14, 15));
    p.setPen(QPen(QColor(40, 150, 60), 1));
    for (double y : {7.5, 11.5, 15.5})
        p.drawLine(QPointF(2, y), QPointF(15, y));
    p.drawLine(QPointF(6.5, 4), QPointF(6.5, 18));
    p.setPen(QPen(QColor(40, 110, 190), 2));
    // The shaft starts inside the sheet, whose right edge is at 15.5, and ends at 20, so the arrow
    // visibly crosses the border.
    p.drawLine(QPointF(12, 11), QPointF(20, 11));
    p.drawLine(QPointF(17, 8), QPointF(20, 11));
    p.drawLine(QPointF(17, 14), QPointF(20, 11));
    return QIcon(pm);
}
} // namespace

QIcon StandardCommandIcon(CommandIcon icon, const QWidget *context)
{
    struct Choice
    {
        const char *theme;
        QStyle::StandardPixmap fallback;
    };
    // SP_CustomBase marks a command with no suitable style pixmap, whose glyph is drawn here. It
    // also covers a value the switch does not list.
    Choice c{"", QStyle::SP_CustomBase};
    switch (icon) {
    case CommandIcon::New: c = {"document-new", QStyle::SP_CustomBase}; break;
    // Some fallbacks are shared, so without a theme icon Change looks like Edit, Search like
    // Preview, and SaveAs like Options.
    case CommandIcon::Change: c = {"document-edit", QStyle::SP_FileDialogDetailedView}; break;
    case CommandIcon::Delete: c = {"edit-delete", QStyle::SP_TrashIcon}; break;
    case CommandIcon::Search: c = {"edit-find", QStyle::SP_FileDialogContentsView}; break;
    case CommandIcon::Refresh: c = {"view-refresh", QStyle::SP_BrowserReload}; break;
    case CommandIcon::Cancel: c = {"dialog-cancel", QStyle::SP_DialogCancelButton}; break;
    case CommandIcon::Confirm: c = {"dialog-ok-apply", QStyle::SP_DialogApplyButton}; break;
    case CommandIcon::Print: c = {"document-print", QStyle::SP_CustomBase}; break;
    case CommandIcon::Preview: c = {"document-print-preview", QStyle::SP_FileDialogContentsView}; break;
    case CommandIcon::Help: c = {"help-contents", QStyle::SP_DialogHelpButton}; break;
    case CommandIcon::Close: c = {"window-close", QStyle::SP_DialogCloseButton}; break;
    case CommandIcon::Edit: c = {"document-properties", QStyle::SP_FileDialogDetailedView}; break;
    case CommandIcon::SaveAs: c = {"document-save-as", QStyle::SP_DialogSaveButton}; break;
    case CommandIcon::Options: c = {"document-save", QStyle::SP_DialogSaveButton}; break;
    case CommandIcon::Load: c = {"document-open", QStyle::SP_DialogOpenButton}; break;
    case CommandIcon::Filter: c = {"view-filter", QStyle::SP_CustomBase}; break;
    case CommandIcon::Accounting: c = {"accessories-calculator", QStyle::SP_CustomBase}; break;
    case CommandIcon::Export: c = {"x-office-spreadsheet", QStyle::SP_CustomBase}; break;
    }
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(c.theme));
    if (!themed.isNull())
        return themed;
    // These tests must precede the SP_CustomBase one below, which would give all four commands a
    // printer.
    if (icon == CommandIcon::Filter)
        return funnelGlyph(context);
    if (icon == CommandIcon::New)
        return newGlyph(context);
    if (icon == CommandIcon::Accounting)
        return ledgerGlyph(context);
    if (icon == CommandIcon::Export)
        return spreadsheetGlyph(context);
    // Print ends here, and so does any new command marked SP_CustomBase that gets no test of its
    // own above.
    if (c.fallback == QStyle::SP_CustomBase)
        return printerGlyph(context);
    return context->style()->standardIcon(c.fallback, nullptr, context);
}
