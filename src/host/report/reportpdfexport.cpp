// The report written to a PDF file by the report's own PDF writer: from a whole document, or
// straight from the query's rows as they arrive.
#include "host/report/reportrenderer.h"

#include "host/report/reportbandbuilder.h"
#include "host/report/reporterror.h"
#include "host/report/reportpagecomposer.h"
#include "host/report/reportpagination.h"
#include "host/report/reportpdfwriter.h"
#include "host/report/reportquery.h"
#include "host/report/reportrowbatch.h"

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

#ifdef __linux__
#include <pthread.h>
#endif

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

// Names a stage's thread for the profilers and debuggers.
void nameThread(const char *name)
{
#ifdef __linux__
    pthread_setname_np(pthread_self(), name);
#else
    Q_UNUSED(name);
#endif
}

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

// Batches on their way from one thread to the next: a few at most, so memory stays flat. What
// the receiving side is done with comes back the same way, to be reused or freed by the thread
// that made it: freed on the receiving thread, every string went back to the maker's heap
// under that heap's lock, and the two threads kept waiting on each other.
template <class Batch, class Item>
class HandOff
{
public:
    explicit HandOff(size_t maxBatches) : m_maxBatches(maxBatches) {}

    // False when the sender should stop (the other side gave up or was cancelled). The items
    // given back since the last call are added to `returned`.
    bool put(Batch batch, std::vector<Item> &returned)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_batches.size() < m_maxBatches || m_closed; });
        if (m_closed)
            return false;
        m_batches.push_back(std::move(batch));
        m_changed.notify_all();
        moveAll(m_spent, returned);
        return true;
    }
    void giveBack(std::vector<Item> &items)
    {
        std::lock_guard lock(m_mutex);
        moveAll(items, m_spent);
    }
    // Waits for the next batch; nullopt once the sender failed or the hand-off is closed (the
    // batches already sent still come first).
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
    // Every item of `from` to the end of `to`; `from` is left empty.
    static void moveAll(std::vector<Item> &from, std::vector<Item> &to)
    {
        if (to.empty()) {
            to.swap(from);
        } else {
            for (Item &i : from)
                to.push_back(std::move(i));
        }
        from.clear();
    }

    const size_t m_maxBatches;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_batches;
    std::vector<Item> m_spent;
    bool m_closed = false;
};

struct RowBatch
{
    ReportRowBatch rows;
    bool last = false;
};
using RowHandOff = HandOff<RowBatch, ReportRowBatch>; // the batches come back to be filled again

struct BandBatch
{
    std::vector<ReportBand> items;
    std::vector<ReportPageContext> contexts; // made since the last batch
    bool last = false;
};
using BandHandOff = HandOff<BandBatch, ReportBand>;

// Rows read at a time: a handful of batches in flight keeps under a thousand rows alive.
constexpr size_t kRowsAtATime = 128;

} // namespace

int streamReportPdf(const QSqlDatabase &db, const ReportLayout &layout, const ReportParams &params, const QString &path,
                    const RenderOptions &options)
{
    ReportQueryCursor cursor(db, layout, params);
    const QStringList columns = cursor.columns();

    // Three threads, each a stage: this one reads the rows (the connection belongs to it), the
    // next makes the bands, the last lays out and writes the pages (compressed on the pool).
    RowHandOff rowHandOff(4);
    BandHandOff bandHandOff(8);
    int pages = -1;
    std::exception_ptr buildFailure;
    std::exception_ptr writeFailure;

    std::thread writer([&] {
        nameThread("pdf-pages");
        ReportBandQueue bands;
        std::vector<ReportPageContext> contexts;
        BandFeed feed;
        feed.bandAt = [&bands](size_t i) -> const ReportBand & { return bands.at(i); };
        feed.more = [&] {
            std::optional<BandBatch> batch = bandHandOff.take();
            if (!batch)
                throw EReportError({ReportError::Kind::Query, {}}); // an earlier stage failed: its error is thrown
            for (ReportBand &b : batch->items)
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
                bandHandOff.giveBack(spent);
        };
        try {
            pages = writePdf(layout, contexts, feed, path, options);
        } catch (...) {
            writeFailure = std::current_exception();
        }
        bandHandOff.close();
    });

    std::thread builder([&] {
        nameThread("pdf-bands");
        try {
            ReportBandQueue bands;
            std::vector<ReportPageContext> contexts;
            std::vector<ReportGroupSummary> groups; // a few per branch
            ReportBandBuilder build(layout, params, columns, bands, contexts, groups);
            size_t contextsSent = 0;
            std::vector<ReportBand> written; // freed here, where they were made
            const auto send = [&](bool last) {
                BandBatch batch;
                const size_t settled = last ? bands.end() : build.settledBands();
                batch.items.reserve(settled - bands.first());
                for (size_t i = bands.first(); i < settled; ++i)
                    batch.items.push_back(std::move(bands.at(i)));
                bands.dropBefore(settled);
                for (; contextsSent < contexts.size(); ++contextsSent)
                    batch.contexts.push_back(contexts[contextsSent]);
                batch.last = last;
                const bool open = bandHandOff.put(std::move(batch), written);
                written.clear();
                return open;
            };
            int index = 0;
            QVariantList row; // values of this thread's own, replaced row after row
            std::vector<ReportRowBatch> done;
            for (;;) {
                std::optional<RowBatch> batch = rowHandOff.take();
                if (!batch)
                    break; // the reader failed
                for (size_t i = 0; i < batch->rows.size(); ++i) {
                    batch->rows.unpack(i, row);
                    build.addRow(row, index++);
                }
                const bool last = batch->last;
                if (last)
                    build.finish();
                done.push_back(std::move(batch->rows));
                rowHandOff.giveBack(done); // for the reader to fill again
                if (!send(last) || last)
                    break;
            }
        } catch (...) {
            buildFailure = std::current_exception();
        }
        rowHandOff.close();
        bandHandOff.close();
    });

    std::exception_ptr readFailure;
    try {
        std::vector<ReportRowBatch> spare; // batches the builder is done with, filled again
        QVariantList row;                  // its values stay on this thread
        bool open = true;
        while (open) {
            RowBatch batch;
            if (!spare.empty()) {
                batch.rows = std::move(spare.back());
                spare.pop_back();
                batch.rows.clear();
            }
            while (batch.rows.size() < kRowsAtATime) {
                if (!cursor.next(row)) {
                    batch.last = true;
                    open = false;
                    break;
                }
                batch.rows.append(row);
            }
            if (!rowHandOff.put(std::move(batch), spare))
                break; // a later stage stopped
        }
    } catch (...) {
        readFailure = std::current_exception();
    }
    rowHandOff.close();
    builder.join();
    writer.join();
    if (readFailure)
        std::rethrow_exception(readFailure);
    if (buildFailure)
        std::rethrow_exception(buildFailure);
    if (writeFailure)
        std::rethrow_exception(writeFailure);
    return pages;
}
