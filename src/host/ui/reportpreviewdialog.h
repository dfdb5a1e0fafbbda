#pragma once

#include "host/hostexport.h"
#include "host/ui/uiservices.h"

#include <QDialog>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>

#include <memory>

class PagedReport;
class QLabel;
class QScrollArea;
class QSpinBox;
class QTimer;
class QToolButton;

// The preview of a report ("dlgVisualizar"): paints only the page looked at, from a layout made
// for the printer's resolution, so page 1 shows at once however long the report; the rest of the
// report is laid out in small steps while the window stays responsive, and the page count appears
// when it is known. Page Up/Page Down, Home/End and the page box move between pages.
class GESTAO_HOST_EXPORT ReportPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    ReportPreviewDialog(const QString &title, const QPageLayout &pageLayout, const UiServices::PagesFn &pages,
                        QWidget *parent = nullptr);
    ~ReportPreviewDialog() override;

    int currentPage() const { return m_page; } // 0-based
    int pagesReady() const;
    bool laidOut() const;
    void showPage(int index); // within the pages laid out so far; lays out further when asked beyond
    // The picture of the page on screen (for tests and the view).
    const QImage &pageImage() const { return m_image; }
    // The picture of a page painted at a given width, the way the view paints it.
    QImage renderPage(int index, int width);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOutSome();
    void refresh();
    void updateControls();

    QPrinter m_printer;
    std::unique_ptr<PagedReport> m_report;
    QTimer *m_layoutTimer = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_view = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_countLabel = nullptr;
    QToolButton *m_first = nullptr;
    QToolButton *m_prior = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_last = nullptr;
    QImage m_image;
    int m_page = 0;
    int m_wanted = -1; // a page asked for before it was laid out
    bool m_countShown = false;
};
