/*
 * A hidden, fixed-size panel with a label and an endless bar, centred over its parent each time it
 * is shown.
 */
#include "host/ui/busyindicator.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

BusyIndicator::BusyIndicator(QWidget *over)
    : QFrame(over)
{
    setObjectName(QStringLiteral("panAguarde"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto *label = new QLabel(tr("Aguarde..."), this);
    label->setAlignment(Qt::AlignCenter);
    auto *bar = new QProgressBar(this);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(12);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(label);
    layout->addWidget(bar);
    setFixedSize(200, 64);
    hide();
}

void BusyIndicator::ShowNow()
{
    // Centred from the parent's current size: in a 1000 by 700 parent the 200 by 64 panel lands at
    // (400, 318).
    if (QWidget *p = parentWidget())
        move((p->width() - width()) / 2, (p->height() - height()) / 2);
    raise();
    show();
    repaint();
}
