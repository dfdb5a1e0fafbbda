/*
 * Paints the icon afresh at five sizes on transparent pixmaps and collects them in one QIcon, so
 * Qt can pick a close size instead of scaling one picture.
 */
#include "shell/appicon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

QIcon GestaoIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x5f, 0x9f));
        // Corners and letter scale with the side: 16 gives radius 3.2 and an 11 pixel letter, 64
        // gives 12.8 and 46.
        const qreal r = size / 5.0;
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), r, r);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(int(size * 0.72));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("G"));
        // The painter must let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
