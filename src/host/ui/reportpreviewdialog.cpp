/*
 * Shows a report one page at a time as a picture scaled to the window, while the layout of later
 * pages goes on behind it. The constructor sets up the printer, obtains the report for it and lays
 * out until one page is ready; a zero-interval timer then drives layOutSome until the layout is
 * done. Buttons, keys and page box lead to showPage, which goes on through refresh to renderPage
 * and updateControls. A page that isn't ready yet is parked in m_wanted, and layOutSome shows it
 * later.
 */
#include "host/ui/reportpreviewdialog.h"

#include "host/report/reportrenderer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// Bands laid out per step: a few milliseconds, so the window never waits on the layout.
constexpr size_t kBandsPerStep = 1500;

} // namespace

ReportPreviewDialog::ReportPreviewDialog(const QString &title, const QPageLayout &pageLayout,
                                         const UiServices::PagesFn &pages, QWidget *parent)
    : QDialog(parent), m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("dlgVisualizar"));
    setWindowTitle(QStringLiteral("Visualizar — %1").arg(title));
    m_printer.setDocName(title);
    m_printer.setPageLayout(pageLayout);
    // The page layout has to be on the printer before this call, since the callback builds the
    // report from that printer.
    m_report = pages(m_printer);

    auto *bar = new QHBoxLayout;
    const auto button = [&](const QString &name, const QString &text, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        return b;
    };
    m_first = button(QStringLiteral("btnPrimeira"), QStringLiteral("|<"), QStringLiteral("Primeira página (Home)"));
    m_prior = button(QStringLiteral("btnAnterior"), QStringLiteral("<"), QStringLiteral("Página anterior (Page Up)"));
    bar->addWidget(new QLabel(QStringLiteral("Página"), this));
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("spnPagina"));
    m_pageBox->setRange(1, 1);
    // Without keyboard tracking, typing 12 goes straight to page 12 rather than stopping at page 1
    // on the first digit.
    m_pageBox->setKeyboardTracking(false);
    bar->addWidget(m_pageBox);
    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("lblPaginas"));
    bar->addWidget(m_countLabel);
    m_next = button(QStringLiteral("btnProxima"), QStringLiteral(">"), QStringLiteral("Próxima página (Page Down)"));
    m_last = button(QStringLiteral("btnUltima"), QStringLiteral(">|"), QStringLiteral("Última página (End)"));
    bar->addStretch();
    auto *close = new QPushButton(QStringLiteral("Fechar"), this);
    close->setObjectName(QStringLiteral("btnFechar"));
    bar->addWidget(close);

    m_view = new QLabel;
    m_view->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(m_first, &QToolButton::clicked, this, [this] { showPage(0); });
    connect(m_prior, &QToolButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showPage(m_page + 1); });
    // Until the layout ends the last index is unknown, so the largest int stands in for it;
    // layOutSome swaps it for the real index.
    connect(m_last, &QToolButton::clicked, this, [this] {
        if (laidOut())
            showPage(pagesReady() - 1);
        else
            m_wanted = std::numeric_limits<int>::max();
    });
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int value) {
        if (value - 1 != m_page)
            showPage(value - 1);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The first page now, the rest a step at a time from the event loop.
    while (!m_report->laidOut() && m_report->pagesReady() < 1)
        m_report->layOut(kBandsPerStep);
    // An interval of 0 fires whenever the event loop has nothing else pending, so input and
    // painting get their turn between two steps.
    m_layoutTimer = new QTimer(this);
    m_layoutTimer->setInterval(0);
    connect(m_layoutTimer, &QTimer::timeout, this, &ReportPreviewDialog::layOutSome);
    if (!m_report->laidOut())
        m_layoutTimer->start();
    resize(900, 700);
    refresh();
}

// Defaulted here, where PagedReport is a complete type; the header only forward-declares it, and
// unique_ptr can't delete an incomplete type.
ReportPreviewDialog::~ReportPreviewDialog() = default;

int ReportPreviewDialog::pagesReady() const
{
    return m_report->pagesReady();
}

bool ReportPreviewDialog::laidOut() const
{
    return m_report->laidOut();
}

void ReportPreviewDialog::layOutSome()
{
    m_report->layOut(kBandsPerStep);
    if (m_report->laidOut()) {
        m_layoutTimer->stop();
        // This has to come before the test below: with 10 pages the marker becomes 9, which then
        // passes as a ready page.
        if (m_wanted == std::numeric_limits<int>::max())
            m_wanted = pagesReady() - 1;
    }
    if (m_wanted >= 0 && m_wanted < pagesReady()) {
        const int wanted = m_wanted;
        // Cleared before the page is shown, so that later steps don't pull the reader back to it.
        m_wanted = -1;
        showPage(wanted);
        return;
    }
    // The page count now reads on every page header: the page on screen is painted again.
    if (m_report->laidOut() && !m_countShown)
        refresh();
    else
        updateControls();
}

void ReportPreviewDialog::showPage(int index)
{
    index = std::max(0, index);
    if (index >= pagesReady()) {
        if (!laidOut()) {
            m_wanted = index; // shown once laid out that far
            updateControls();
            return;
        }
        // Asking past the end of a finished report lands on the last page: index 12 of 10 pages
        // becomes 9.
        index = pagesReady() - 1;
    }
    m_page = index;
    refresh();
}

// The height follows the printer's proportions, and one scale factor serves both axes. For a
// printer page of 4000 by 6000 units and a width of 800, the picture is 800 by 1200 and the scale
// 0.2. The resolution is converted from dots per inch to dots per metre, 600 becoming 23622.
QImage ReportPreviewDialog::renderPage(int index, int width)
{
    const double ratio = double(m_printer.height()) / double(m_printer.width());
    QImage image(width, int(width * ratio), QImage::Format_RGB32);
    image.fill(Qt::white);
    // The page is painted in the printer's coordinates, scaled down; the picture keeps the
    // printer's resolution so fonts measure as they do when printed.
    image.setDotsPerMeterX(int(m_printer.logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(int(m_printer.logicalDpiY() / 0.0254));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(double(width) / m_printer.width(), double(width) / m_printer.width());
    m_report->paintPage(painter, index);
    painter.end();
    // The resolution is only a label on the finished picture: changing it after painting leaves
    // the pixels as they are.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    return image;
}

void ReportPreviewDialog::refresh()
{
    // Remembers whether this painting had the final page count; layOutSome uses it to decide if
    // one more painting is due.
    m_countShown = laidOut();
    // A viewport of 900 gives a page 876 wide; one of 300 still gives 400, and the scroll area
    // then scrolls.
    const int width = std::max(400, m_scroll->viewport()->width() - 24);
    m_image = renderPage(m_page, width);
    m_view->setPixmap(QPixmap::fromImage(m_image));
    updateControls();
}

void ReportPreviewDialog::updateControls()
{
    const int ready = pagesReady();
    // Setting the range or the value would otherwise emit valueChanged, whose handler can call
    // showPage and come back here. The block lasts until the function returns.
    const QSignalBlocker block(m_pageBox);
    // The range goes first, because setValue clamps to the range in force.
    m_pageBox->setRange(1, std::max(1, ready));
    m_pageBox->setValue(m_page + 1);
    m_countLabel->setText(laidOut() ? QStringLiteral("de %1").arg(ready) : QStringLiteral("de %1…").arg(ready));
    m_first->setEnabled(m_page > 0);
    m_prior->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < ready);
    // Stays enabled during the layout, even on the last ready page, since the request can wait in
    // m_wanted.
    m_last->setEnabled(!laidOut() || m_page + 1 < ready);
}

void ReportPreviewDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: showPage(m_page + 1); return;
    case Qt::Key_PageUp: showPage(m_page - 1); return;
    case Qt::Key_Home: showPage(0); return;
    // Going through the button reuses its handling of an unfinished layout, and does nothing while
    // the button is disabled.
    case Qt::Key_End: m_last->click(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void ReportPreviewDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The page width depends on the viewport, so a new size needs a new painting, provided there
    // is a report to paint.
    if (m_report)
        refresh();
}
