#include "host/report/reportrenderer.h"
#include "host/ui/progressdialog.h"
#include "host/ui/reportpreviewdialog.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPdfWriter>
#include <QProcess>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>

namespace {

// A cash book of one branch with as many movements as asked: about 55 to a page.
ReportDocument bigBook(int movements)
{
    ReportDocument doc;
    doc.layout.reportCode = QStringLiteral("QVR56210");
    doc.layout.title = QStringLiteral("Livro Caixa");
    doc.layout.columns = {{QStringLiteral("DATA"), QStringLiteral("Data"), 1.0, Qt::AlignLeft, LayoutColumn::Kind::Date},
                          {QStringLiteral("HIST"), QStringLiteral("Histórico"), 4.0, Qt::AlignLeft, LayoutColumn::Kind::Text},
                          {QStringLiteral("VALOR"), QStringLiteral("Valor"), 1.4, Qt::AlignRight, LayoutColumn::Kind::Money},
                          {QString(), QStringLiteral("Saldo"), 1.4, Qt::AlignRight, LayoutColumn::Kind::Balance}};
    doc.contexts = {{QStringLiteral("Empresa Exemplo Ltda."), {QStringLiteral("Filial: 0001 - Matriz")}}};
    ReportBand head;
    head.kind = ReportBand::Kind::GroupHeader;
    head.level = 1;
    head.label = QStringLiteral("Filial 0001 - Matriz");
    doc.bands.push_back(head);
    ReportBand opening;
    opening.kind = ReportBand::Kind::Opening;
    opening.label = QStringLiteral("Saldo anterior");
    opening.balance = 100000000;
    doc.bands.push_back(opening);
    qint64 balance = *opening.balance;
    for (int i = 1; i <= movements; ++i) {
        balance -= 100 + i % 50;
        ReportBand d;
        d.kind = ReportBand::Kind::Detail;
        d.cells = {QStringLiteral("18/12/2026"), QStringLiteral("Lançamento %1").arg(i),
                   QStringLiteral("%1,00").arg(1 + i % 50), QString::number(balance)};
        d.balance = balance;
        d.row = i;
        doc.bands.push_back(d);
    }
    ReportBand closing;
    closing.kind = ReportBand::Kind::Closing;
    closing.label = QStringLiteral("Saldo final do caixa");
    closing.balance = balance;
    doc.bands.push_back(closing);
    return doc;
}

QString pdfPageText(const QString &pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool blank(const QImage &image)
{
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

} // namespace

class tst_reportpreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_book = bigBook(110000);
        // How many pages the book has, as printed.
        QPdfWriter probe(m_dir.filePath(QStringLiteral("probe.pdf")));
        probe.setResolution(1200);
        probe.setPageLayout(ReportRenderer::pageLayout(m_book.layout));
        m_pages = PagedReport(m_book, probe).pageCount();
        QVERIFY2(m_pages >= 2000, qPrintable(QString::number(m_pages)));
    }

    void shouldShowTheFirstPageBeforeTheBookIsLaidOut()
    {
        ReportPreviewDialog dialog(m_book.layout.title, ReportRenderer::pageLayout(m_book.layout),
                                   [this](const QPaintDevice &device) { return std::make_unique<PagedReport>(m_book, device); });
        // At once: page 1 painted, the rest still being laid out, the count not yet known.
        QCOMPARE(dialog.currentPage(), 0);
        QVERIFY(!dialog.laidOut());
        QVERIFY(dialog.pagesReady() >= 1 && dialog.pagesReady() < m_pages);
        QVERIFY(!blank(dialog.pageImage()));
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lblPaginas"))->text().endsWith(u'…'));
        // The window keeps answering while the rest is laid out, and then shows the count.
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.laidOut(), 60000);
        QCOMPARE(dialog.pagesReady(), m_pages);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lblPaginas"))->text(), QStringLiteral("de %1").arg(m_pages));
    }

    void shouldShowTheLastPageAsPrinted()
    {
        ReportPreviewDialog dialog(m_book.layout.title, ReportRenderer::pageLayout(m_book.layout),
                                   [this](const QPaintDevice &device) { return std::make_unique<PagedReport>(m_book, device); });
        dialog.show();
        // End asks for the last page before it is known: it is shown once laid out.
        QTest::keyClick(&dialog, Qt::Key_End);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.currentPage(), m_pages - 1, 60000);
        const QImage last = dialog.pageImage();
        QVERIFY(!blank(last));
        QTest::keyClick(&dialog, Qt::Key_PageUp);
        QCOMPARE(dialog.currentPage(), m_pages - 2);
        QVERIFY(dialog.pageImage() != last);
        QTest::keyClick(&dialog, Qt::Key_Home);
        QCOMPARE(dialog.currentPage(), 0);
        // The page on screen is the page printed: same layout, same picture as painted for print.
        QCOMPARE(dialog.renderPage(m_pages - 1, last.width()), last);
        // and the printed book's first and last pages hold what they should.
        const QString pdf = m_dir.filePath(QStringLiteral("livro.pdf"));
        QCOMPARE(renderReportPdf(m_book, pdf), m_pages);
        const QString first = pdfPageText(pdf, 1);
        QVERIFY(first.contains(QStringLiteral("Página 1 de %1").arg(m_pages)));
        QVERIFY(first.contains(QStringLiteral("Lançamento 1 ")));
        const QString end = pdfPageText(pdf, m_pages);
        QVERIFY(end.contains(QStringLiteral("Página %1 de %1").arg(m_pages)));
        QVERIFY(end.contains(QStringLiteral("Lançamento 110000")));
        QVERIFY(end.contains(QStringLiteral("Saldo final do caixa")));
        QVERIFY(end.contains(QStringLiteral("Transporte")));
    }

    void shouldLeaveNoFileWhenAPdfIsCancelled()
    {
        const ReportDocument book = bigBook(2000);
        const QString pdf = m_dir.filePath(QStringLiteral("cancelado.pdf"));
        RenderOptions options;
        int painted = 0;
        options.progress = [&](int done, int) { painted = done; };
        options.cancelled = [&] { return painted >= 3; };
        QCOMPARE(renderReportPdf(book, pdf, options), -1);
        QCOMPARE(painted, 3);
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("cancelado*")}, QDir::Files | QDir::Hidden), QStringList());
        // An older file of that name stays as it was.
        {
            QFile old(pdf);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("anterior");
        }
        painted = 0;
        QCOMPARE(renderReportPdf(book, pdf, options), -1);
        QFile kept(pdf);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("anterior"));
    }

    void shouldRunWorkBehindAProgressDialogUntilCancelled()
    {
        // Given work that reports pages and stops when asked
        std::atomic<int> done{0};
        std::atomic<bool> stoppedByCancel{false};
        const auto work = [&](WorkProgress &progress) {
            for (int page = 1; page <= 1000000; ++page) {
                if (progress.cancelled()) {
                    stoppedByCancel = true;
                    return;
                }
                progress.report(page, 1000000);
                done = page;
                QThread::msleep(1);
            }
        };
        // When the person presses Cancelar once the dialog shows pages (looked for from a timer:
        // the dialog shows only when the work takes more than a moment)
        QString label;
        QString name;
        int cursor = -1;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->labelText().startsWith(QStringLiteral("Página ")))
                return;
            label = dialog->labelText();
            name = dialog->objectName();
            cursor = QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1;
            look.stop();
            dialog->findChild<QPushButton *>()->click();
        });
        look.start();
        const bool finished = runWithProgressDialog(nullptr, QStringLiteral("Livro Caixa"), work);
        // Then the work stopped and the call says it was cancelled
        QVERIFY(!finished);
        QVERIFY(stoppedByCancel);
        QCOMPARE(name, QStringLiteral("dlgProgresso"));
        QVERIFY2(label.contains(QStringLiteral(" de 1000000")), qPrintable(label));
        QVERIFY(done > 5);
        // with the busy cursor while it ran, and the cursor as it was once it is over
        QCOMPARE(cursor, int(Qt::BusyCursor));
        QVERIFY(!QApplication::overrideCursor());
        // and work that ends on its own is reported finished, its failure thrown here
        QVERIFY(runWithProgressDialog(nullptr, QStringLiteral("Livro Caixa"), [](WorkProgress &p) { p.report(1, 1); }));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 runWithProgressDialog(nullptr, QStringLiteral("Livro Caixa"),
                                                       [](WorkProgress &) { throw std::runtime_error("falhou"); }));
    }

    void shouldKeepTheWindowThatStartedTheWorkOpenUntilItIsDone()
    {
        // Given the window whose command started the work, freed when it closes
        auto *window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QPointer<QWidget> alive(window);
        // When something closes it while the work still runs (a timer, the window manager)
        std::atomic<bool> tried{false};
        bool closed = true;
        QTimer::singleShot(0, window, [&] {
            closed = window->close();
            tried = true;
        });
        QVERIFY(runWithProgressDialog(window, QStringLiteral("Livro Caixa"), [&](WorkProgress &p) {
            while (!tried)
                QThread::msleep(1);
            p.report(1, 1);
        }));
        // Then it stayed open (the command on it is still running), and closes once it is over
        QVERIFY(!closed);
        QVERIFY(alive);
        QVERIFY(window->close());
        QTRY_VERIFY(!alive);
    }

private:
    ReportDocument m_book;
    QTemporaryDir m_dir;
    int m_pages = 0;
};

QTEST_MAIN(tst_reportpreview)
#include "tst_reportpreview.moc"
