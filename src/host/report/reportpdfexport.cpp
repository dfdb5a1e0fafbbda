// The report written to a PDF file by the report's own PDF writer: from a whole document, or
// straight from the query's rows as they arrive.
#include "host/report/reportrenderer.h"

#include "host/report/reportbandbuilder.h"
#include "host/report/reporterror.h"
#include "host/report/reportpagecomposer.h"
#include "host/report/reportpagination.h"
#include "host/report/reportpdfwriter.h"
#include "host/report/reportquery.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Where the bands come from: a whole document, or a builder fed from the query.
struct BandFeed
{
    std::function<const ReportBand &(size_t)> bandAt;
    // Makes more bands when it can; false once every band is made.
    std::function<bool()> more;
    std::function<size_t()> count;
    std::function<void(size_t)> dropBefore; // bands before this one will not be asked for again
};

[[noreturn]] void cannotWrite(const QString &path)
{
    throw EReportError({ReportError::Kind::Io, QStringLiteral("Não foi possível gravar o arquivo '%1'.").arg(path)});
}

int writePdf(const ReportLayout &layout, const std::vector<ReportPageContext> &contexts, const BandFeed &feed,
             const QString &path, const RenderOptions &options)
{
    if (!QFileInfo(path).absoluteDir().exists())
        throw EReportError({ReportError::Kind::Io, QStringLiteral("A pasta do arquivo '%1' não existe.").arg(path)});
    // Written beside the file and put in its place only when whole: a cancelled or failed
    // rendering leaves no partial file (and an older file of that name as it was).
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(path);

    ReportPageComposer composer(layout, contexts, feed.bandAt, options.generatedAt);
    reportpagination::Paginator paginator(0, [&composer](size_t i) { return composer.box(i); }, composer.geometry());
    ReportPdfWriter writer(file, ReportPageComposer::pageLayout(layout));
    writer.setInfo(layout.title, QStringLiteral("Gestão"));

    // The page count shows on every page: those texts wait in a form of each page until it is known.
    std::vector<std::vector<ReportPageComposer::PageText>> late;
    bool more = true;
    for (;;) {
        if (more)
            more = feed.more();
        paginator.setBandCount(feed.count(), !more);
        paginator.advance(std::numeric_limits<size_t>::max());
        for (const reportpagination::Page &page : paginator.takeCompletePages()) {
            if (options.cancelled && options.cancelled()) {
                file.cancelWriting();
                return -1;
            }
            late.emplace_back();
            writer.beginPage(true);
            composer.paintPage(writer, page, writer.pageCount() + 1, 0, &late.back());
            writer.endPage();
            if (options.progress)
                options.progress(writer.pageCount(), 0);
        }
        const size_t inUse = paginator.firstBandInUse();
        composer.forgetBefore(inUse);
        feed.dropBefore(inUse);
        if (!more && paginator.done())
            break;
    }
    if (writer.pageCount() == 0) { // a report always has a page, even with nothing to show
        late.emplace_back();
        writer.beginPage(true);
        composer.paintPage(writer, reportpagination::Page{}, 1, 0, &late.back());
        writer.endPage();
    }
    const int total = writer.pageCount();
    for (int i = 0; i < total; ++i) {
        writer.beginLateText(i);
        for (const ReportPageComposer::PageText &t : late[size_t(i)])
            composer.paintPageText(writer, t, total);
        writer.endLateText();
    }
    if (options.progress)
        options.progress(total, total);
    if (!writer.finish() || !file.commit())
        cannotWrite(path);
    return total;
}

} // namespace

int renderReportPdf(const ReportDocument &document, const QString &path, const RenderOptions &options)
{
    bool given = false;
    BandFeed feed;
    feed.bandAt = [&document](size_t i) -> const ReportBand & { return document.bands[i]; };
    feed.more = [&given] {
        given = true;
        return false;
    };
    feed.count = [&document, &given] { return given ? document.bands.size() : size_t(0); };
    feed.dropBefore = [](size_t) {};
    return writePdf(document.layout, document.contexts, feed, path, options);
}

namespace {

// Bands on their way from the thread that reads the query (the one its connection belongs to)
// to the thread that writes the pages: a few batches at most, so memory stays flat.
class BandPipe
{
public:
    struct Batch
    {
        std::vector<ReportBand> bands;
        std::vector<ReportPageContext> contexts; // made since the last batch
        bool last = false;
    };

    // False when the reader should stop (the writer gave up or was cancelled).
    bool put(Batch batch)
    {
        std::vector<ReportBand> spent;
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_batches.size() < kMaxBatches || m_closed; });
        if (m_closed)
            return false;
        m_batches.push_back(std::move(batch));
        m_changed.notify_all();
        spent.swap(m_spent);
        lock.unlock();
        return true; // the bands written are freed here, on the reader's thread, out of the lock
    }
    // The writer's bands once their pages are written, handed back to be freed by the thread
    // that made them: freed on the writer's thread, every string went back to the reader's
    // heap under its lock, and the two threads kept waiting on each other.
    void giveBack(std::vector<ReportBand> &bands)
    {
        std::lock_guard lock(m_mutex);
        if (m_spent.empty()) {
            m_spent.swap(bands);
        } else {
            for (ReportBand &b : bands)
                m_spent.push_back(std::move(b));
        }
        bands.clear();
    }
    // Waits for the next batch; nullopt once the reader failed or the pipe is closed.
    std::optional<Batch> take()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_batches.empty() || m_closed; });
        if (m_batches.empty())
            return std::nullopt;
        Batch b = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return b;
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

private:
    static constexpr size_t kMaxBatches = 8;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_batches;
    std::vector<ReportBand> m_spent;
    bool m_closed = false;
};

} // namespace

int streamReportPdf(const QSqlDatabase &db, const ReportLayout &layout, const ReportParams &params, const QString &path,
                    const RenderOptions &options)
{
    ReportQueryCursor cursor(db, layout, params);

    // The pages are written on a thread of their own while this one reads the rows and makes
    // the bands.
    BandPipe pipe;
    int pages = -1;
    std::exception_ptr writeFailure;
    std::thread writer([&] {
        ReportBandQueue bands;
        std::vector<ReportPageContext> contexts;
        BandFeed feed;
        feed.bandAt = [&bands](size_t i) -> const ReportBand & { return bands.at(i); };
        feed.more = [&] {
            std::optional<BandPipe::Batch> batch = pipe.take();
            if (!batch)
                throw EReportError({ReportError::Kind::Query, {}}); // the reader failed: its error is thrown
            for (ReportBand &b : batch->bands)
                bands.push(std::move(b));
            for (ReportPageContext &c : batch->contexts)
                contexts.push_back(std::move(c));
            return !batch->last;
        };
        feed.count = [&bands] { return bands.end(); };
        std::vector<ReportBand> spent;
        feed.dropBefore = [&](size_t i) {
            bands.takeBefore(i, spent);
            if (!spent.empty())
                pipe.giveBack(spent);
        };
        try {
            pages = writePdf(layout, contexts, feed, path, options);
        } catch (...) {
            writeFailure = std::current_exception();
        }
        pipe.close();
    });

    std::exception_ptr readFailure;
    try {
        ReportBandQueue bands;
        std::vector<ReportPageContext> contexts;
        std::vector<ReportGroupSummary> groups; // a few per branch
        ReportBandBuilder builder(layout, params, cursor.columns(), bands, contexts, groups);
        size_t contextsSent = 0;
        const auto send = [&](bool last) {
            BandPipe::Batch batch;
            const size_t settled = last ? bands.end() : builder.settledBands();
            batch.bands.reserve(settled - bands.first());
            for (size_t i = bands.first(); i < settled; ++i)
                batch.bands.push_back(std::move(bands.at(i)));
            bands.dropBefore(settled);
            for (; contextsSent < contexts.size(); ++contextsSent)
                batch.contexts.push_back(contexts[contextsSent]);
            batch.last = last;
            return pipe.put(std::move(batch));
        };
        constexpr int kRowsAtATime = 512;
        QVariantList row;
        int index = 0;
        bool open = true;
        while (open) {
            for (int n = 0; n < kRowsAtATime; ++n) {
                if (!cursor.next(row)) {
                    builder.finish();
                    send(true);
                    open = false;
                    break;
                }
                builder.addRow(row, index++);
            }
            if (open && !send(false))
                break; // the writer stopped
        }
    } catch (...) {
        readFailure = std::current_exception();
        pipe.close();
    }
    writer.join();
    if (readFailure)
        std::rethrow_exception(readFailure);
    if (writeFailure)
        std::rethrow_exception(writeFailure);
    return pages;
}
