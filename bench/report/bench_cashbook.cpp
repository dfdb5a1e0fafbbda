// Cash book over a generated year (SQLite) at 10,000 and 100,000 movements, and 1,000,000 with
// --million: the layout's query alone (every row read), the report written to a PDF file as the
// rows arrive, their peak memory, and the preview's first page on screen. Each figure is one run,
// printed as a ratio to the query's.
//   bench_cashbook [--million] [--only=N] [--keep=folder]
#include "support/cashbookfixture.h"

#include "host/report/reportengine.h"
#include "host/report/reportquery.h"
#include "host/ui/reportpreviewdialog.h"
#include "server/storage/database.h"
#include "core/databaseaddress.h"
#include "server/storage/migrations.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

const QString kCode = QStringLiteral("QVR562");

// Resident memory of the process now and at its peak since the last reset, in bytes (Linux).
qint64 statusField(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// The peak of the work's own memory: resident size at its highest during the work, less before.
template <class F>
qint64 peakGrowth(F &&work)
{
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5"); // the peak starts again from now
    reset.close();
    const qint64 before = statusField("VmRSS:");
    work();
    return statusField("VmHWM:") - before;
}

template <class F>
double seconds(F &&work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e9;
}

struct Book
{
    QTemporaryDir dir;
    std::unique_ptr<server::Database> db;
    ReportLayout layout;
    QDate first{2025, 1, 1};
    QDate last{2025, 12, 31};
    int movements = 0;

    void fill(ReportParams &p) const
    {
        p.ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(QStringLiteral("T"));
        p.ParamByName(QStringLiteral("P_CDCENTCUST")).SetAsString(QStringLiteral("T"));
        p.ParamByName(QStringLiteral("P_DTINICIAL")).SetAsDateTime(QDateTime(first, QTime(0, 0)));
        p.ParamByName(QStringLiteral("P_DTFINAL")).SetAsDateTime(QDateTime(last, QTime(0, 0)));
    }
    ReportEngine engine() const
    {
        ReportEngine e{ReportStore(QStringLiteral(GESTAO_REPORTS_DIR))};
        e.setDatabase(db->handle());
        e.setBeforeGetQueryParams([this](ReportParams &p) { fill(p); });
        return e;
    }
};

bool makeBook(Book &book, int movements)
{
    const auto address = core::DatabaseAddress::parse(book.dir.filePath(QStringLiteral("bench.db")));
    if (!address) {
        std::fprintf(stderr, "%s\n", qPrintable(address.error()));
        return false;
    }
    book.db = std::make_unique<server::Database>(address.value(), QStringLiteral("bench%1").arg(movements));
    server::Migrations::upgrade(*book.db);
    cashbook::GenerateOptions o;
    o.companies = 2;
    o.branchesPerCompany = 5;
    o.centresPerBranch = 5;
    o.first = book.first;
    o.last = book.last;
    // 10 branches x 5 cost centres x 365 days: 5.45 postings a day make about 100,000.
    o.postingsPerDay = 5.45 * movements / 100000.0;
    o.allotmentFactor = std::max(1, int(25.0 * movements / 100000.0));
    const cashbook::Generated g = cashbook::generate(book.db->handle(), o);
    book.movements = g.allotments + g.postings;
    QSqlQuery(book.db->handle()).exec(QStringLiteral("ANALYZE"));
    book.layout = ReportStore(QStringLiteral(GESTAO_REPORTS_DIR)).loadByTitle(kCode, QStringLiteral("Livro Caixa"));
    return true;
}

void measure(int movements, const QString &keep)
{
    Book book;
    if (!makeBook(book, movements))
        return;
    ReportParams params = book.layout.makeParams();
    book.fill(params);
    const ReportEngine engine = book.engine();
    const QString pdf = book.dir.filePath(QStringLiteral("livro-caixa.pdf"));

    size_t rows = 0;
    double query = 0;
    const qint64 queryMemory = peakGrowth([&] {
        query = seconds([&] {
            const ReportTable t = runReportQuery(book.db->handle(), book.layout, params);
            rows = t.rows.size();
        });
    });
    int pages = 0;
    double toPdf = 0;
    const qint64 pdfMemory = peakGrowth([&] { toPdf = seconds([&] { pages = engine.exportPdf(book.layout, pdf); }); });
    const double megabytes = double(QFileInfo(pdf).size()) / 1e6;
    if (!keep.isEmpty())
        QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("livro-caixa-%1.pdf").arg(movements)));

    // The preview as the person opens it: the query run, the first page laid out and painted.
    double firstPage = 0;
    {
        std::unique_ptr<ReportPreviewDialog> dialog;
        std::shared_ptr<const ReportDocument> doc;
        firstPage = seconds([&] {
            doc = std::make_shared<const ReportDocument>(engine.run(book.layout));
            dialog = std::make_unique<ReportPreviewDialog>(
                book.layout.title, ReportRenderer::pageLayout(book.layout),
                [doc](const QPaintDevice &device) { return std::make_unique<PagedReport>(*doc, device); });
        });
        if (dialog->pageImage().isNull())
            std::printf("  (a prévia não mostrou a primeira página)\n");
    }

    std::printf("%d movimentos (%zu linhas da consulta), %d páginas, %.1f MB\n", book.movements, rows, pages, megabytes);
    std::printf("  consulta: %.3f s, %.0f MB no pico\n", query, double(queryMemory) / 1e6);
    std::printf("  livro caixa em PDF: %.3f s, %.0f MB no pico\n", toPdf, double(pdfMemory) / 1e6);
    std::printf("  PDF / consulta = %.2f (meta <= 2,0); memória do PDF / da consulta = %.2f (meta <= 1,2)\n",
                toPdf / query, double(pdfMemory) / double(std::max<qint64>(queryMemory, 1)));
    std::printf("  prévia: primeira página na tela em %.3f s (meta <= 1 s)\n", firstPage);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    bool million = false;
    int only = 0;
    QString keep;
    for (const QString &arg : app.arguments().mid(1)) {
        if (arg == u"--million")
            million = true;
        else if (arg.startsWith(u"--only="))
            only = arg.mid(7).toInt();
        else if (arg.startsWith(u"--keep="))
            keep = arg.mid(7);
    }
    QList<int> sizes{10000, 100000};
    if (million)
        sizes.append(1000000);
    if (only > 0)
        sizes = {only};
    for (int movements : sizes)
        measure(movements, keep);
    return 0;
}
