#include "host/forms/formicons.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

namespace {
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
} // namespace

QIcon StandardCommandIcon(CommandIcon icon, const QWidget *context)
{
    struct Choice
    {
        const char *theme;
        QStyle::StandardPixmap fallback;
    };
    Choice c{"", QStyle::SP_CustomBase};
    switch (icon) {
    case CommandIcon::New: c = {"document-new", QStyle::SP_FileIcon}; break;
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
    }
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(c.theme));
    if (!themed.isNull())
        return themed;
    if (c.fallback == QStyle::SP_CustomBase)
        return printerGlyph(context);
    return context->style()->standardIcon(c.fallback, nullptr, context);
}
