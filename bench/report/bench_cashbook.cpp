// Cash book over a generated year (SQLite) at 10,000 and 100,000 movements, and 1,000,000 with
// --million: the layout's query alone (every row read and kept, as a report reads it), the report
// written to a PDF file as the rows arrive, the peak memory of each (in a process of its own), and
// the preview's first page on screen. Each child runs --runs times (3); the fastest runs give the
// ratios, the medians are printed beside them.
//   bench_cashbook [--million] [--only=N] [--runs=N] [--keep=folder]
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
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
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

// A generated year of the cash book in a SQLite file.
struct Book
{
    QString path;
    std::unique_ptr<server::Database> db;
    ReportLayout layout;
    QDate first{2025, 1, 1};
    QDate last{2025, 12, 31};

    bool open(const QString &file)
    {
        path = file;
        const auto address = core::DatabaseAddress::parse(file);
        if (!address) {
            std::fprintf(stderr, "%s\n", qPrintable(address.error()));
            return false;
        }
        db = std::make_unique<server::Database>(address.value(), QStringLiteral("bench"));
        server::Migrations::upgrade(*db);
        layout = ReportStore(QStringLiteral(GESTAO_REPORTS_DIR)).loadByTitle(kCode, QStringLiteral("Livro Caixa"));
        return true;
    }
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

int generate(const QString &file, int movements)
{
    Book book;
    if (!book.open(file))
        return -1;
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
    QSqlQuery(book.db->handle()).exec(QStringLiteral("ANALYZE"));
    return g.allotments + g.postings;
}

// One measurement in a process of its own, so that its peak memory is its own: prints
// "<seconds> <peak bytes> <count>".
int child(const QString &what, const QString &file, const QString &pdf)
{
    Book book;
    if (!book.open(file))
        return 1;
    ReportParams params = book.layout.makeParams();
    book.fill(params);
    const ReportEngine engine = book.engine();
    qint64 count = 0;
    double firstPage = 0;
    const auto work = [&] {
        if (what == u"query") {
            const ReportTable t = runReportQuery(book.db->handle(), book.layout, params);
            count = qint64(t.rows.size());
        } else if (what == u"pdf") {
            count = engine.exportPdf(book.layout, pdf);
        } else {
            // The preview as the person opens it (as ReportEngine::preview does): the query run,
            // page 1 laid out from the first rows and painted.
            // Timed up to the first page: closing the preview (the rest of the query given up)
            // comes after the look.
            QElapsedTimer t;
            t.start();
            auto stream = std::make_shared<ReportStream>(book.db->handle(), book.layout, params);
            ReportPreviewDialog dialog(book.layout.title, ReportRenderer::pageLayout(book.layout),
                                       [stream](const QPaintDevice &device) { return std::make_unique<PagedReport>(stream, device); });
            count = dialog.pageImage().isNull() ? 0 : 1;
            firstPage = double(t.nsecsElapsed()) / 1e9;
        }
    };
    // The first run gives the peak memory (from a fresh process), the second the time (with the
    // database's pages read once already, as for the person's second look).
    const qint64 peak = peakGrowth(work);
    const double whole = seconds(work);
    const double time = what == u"preview" ? firstPage : whole;
    std::printf("%.6f %lld %lld\n", time, qlonglong(peak), qlonglong(count));
    return 0;
}

struct Figure
{
    double seconds = 0;
    qint64 peak = 0;
    qint64 count = 0;
};

Figure runChild(const QString &what, const QString &file, const QString &pdf)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child=") + what, QStringLiteral("--db=") + file, QStringLiteral("--pdf=") + pdf});
    p.waitForFinished(-1);
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    Figure f;
    if (parts.size() == 3) {
        f.seconds = parts[0].toDouble();
        f.peak = parts[1].toLongLong();
        f.count = parts[2].toLongLong();
    }
    return f;
}

// The fastest of several runs of a child, and the median time: one slow run (another process
// on the machine, a cold cache) says little about either side of a ratio.
struct Runs
{
    Figure fastest;
    double median = 0;
};

Runs runChildren(const QString &what, const QString &file, const QString &pdf, int runs)
{
    Runs r;
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        const Figure f = runChild(what, file, pdf);
        times.append(f.seconds);
        if (i == 0 || f.seconds < r.fastest.seconds)
            r.fastest = f;
    }
    std::sort(times.begin(), times.end());
    r.median = times.isEmpty() ? 0 : times[times.size() / 2];
    return r;
}

void measure(int size, const QString &keep, int runs)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    const QString pdf = dir.filePath(QStringLiteral("livro-caixa.pdf"));
    const int movements = generate(file, size);
    if (movements < 0)
        return;
    const Runs query = runChildren(QStringLiteral("query"), file, pdf, runs);
    const Runs toPdf = runChildren(QStringLiteral("pdf"), file, pdf, runs);
    const Runs preview = runChildren(QStringLiteral("preview"), file, pdf, runs);
    if (!keep.isEmpty())
        QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("livro-caixa-%1.pdf").arg(size)));

    std::printf("%d movimentos (%lld linhas da consulta), %lld páginas, %.1f MB; %d execuções de cada\n", movements,
                qlonglong(query.fastest.count), qlonglong(toPdf.fastest.count), double(QFileInfo(pdf).size()) / 1e6,
                runs);
    std::printf("  consulta: %.3f s (mediana %.3f s), %.0f MB no pico\n", query.fastest.seconds, query.median,
                double(query.fastest.peak) / 1e6);
    std::printf("  livro caixa em PDF: %.3f s (mediana %.3f s), %.0f MB no pico\n", toPdf.fastest.seconds,
                toPdf.median, double(toPdf.fastest.peak) / 1e6);
    std::printf("  PDF / consulta = %.2f (medianas %.2f; meta <= 2,0); memória no pico, PDF / consulta = %.2f "
                "(meta <= 1,2)\n",
                toPdf.fastest.seconds / query.fastest.seconds, toPdf.median / std::max(query.median, 1e-9),
                double(toPdf.fastest.peak) / double(std::max<qint64>(query.fastest.peak, 1)));
    std::printf("  prévia: primeira página na tela em %.3f s (mediana %.3f s; meta <= 1 s)%s\n",
                preview.fastest.seconds, preview.median, preview.fastest.count == 1 ? "" : " - SEM PÁGINA");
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
    int runs = 3;
    QString keep;
    QString what, db, pdf;
    for (const QString &arg : app.arguments().mid(1)) {
        if (arg.startsWith(u"--child="))
            what = arg.mid(8);
        else if (arg.startsWith(u"--db="))
            db = arg.mid(5);
        else if (arg.startsWith(u"--pdf="))
            pdf = arg.mid(6);
        if (arg == u"--million")
            million = true;
        else if (arg.startsWith(u"--only="))
            only = arg.mid(7).toInt();
        else if (arg.startsWith(u"--keep="))
            keep = arg.mid(7);
        else if (arg.startsWith(u"--runs="))
            runs = std::max(1, arg.mid(7).toInt());
    }
    if (what == u"generate") // a book kept for a profiler: --child=generate --db=file --only=N
        return generate(db, only) < 0 ? 1 : 0;
    if (!what.isEmpty())
        return child(what, db, pdf);
    QList<int> sizes{10000, 100000};
    if (million)
        sizes.append(1000000);
    if (only > 0)
        sizes = {only};
    for (int movements : sizes)
        measure(movements, keep, runs);
    return 0;
}
