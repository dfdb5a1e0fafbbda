#include "host/report/reportengine.h"

#include "host/db/dbgeral.h"
#include "host/report/layouteditordialog.h"
#include "host/report/reporterror.h"
#include "host/report/reportquery.h"
#include "host/report/reportsheets.h"
#include "host/ui/uiservices.h"

#include <QApplication>
#include <QPagedPaintDevice>
#include <QPrinter>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

#include <memory>

namespace {

// Busy indication while the query runs and the pages are laid out; harmless without services.
class BusyScope
{
public:
    BusyScope()
    {
        if (UiServices::installed()) {
            UiServices::instance().busyStart(QApplication::activeWindow());
            m_active = true;
        }
    }
    ~BusyScope()
    {
        if (m_active)
            UiServices::instance().busyStop();
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool m_active = false;
};

// The connection to use on the calling thread: the one given when it belongs to this thread,
// otherwise a copy of it opened here (a connection serves only the thread that opened it).
class ThreadDatabase
{
public:
    explicit ThreadDatabase(const QSqlDatabase &db)
    {
        const QSqlDriver *driver = db.driver();
        if (!db.isValid() || !driver || driver->thread() == QThread::currentThread()) {
            m_db = db;
            return;
        }
        m_name = QStringLiteral("report_%1_%2").arg(quintptr(QThread::currentThreadId()), 0, 16).arg(quintptr(this), 0, 16);
        m_db = QSqlDatabase::cloneDatabase(db.connectionName(), m_name);
        if (!m_db.open())
            throw EReportError({ReportError::Kind::Query,
                                QStringLiteral("Não foi possível abrir o banco de dados para o relatório: %1")
                                    .arg(m_db.lastError().text())});
    }
    ~ThreadDatabase()
    {
        if (m_name.isEmpty())
            return;
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    ThreadDatabase(const ThreadDatabase &) = delete;
    ThreadDatabase &operator=(const ThreadDatabase &) = delete;

    const QSqlDatabase &connection() const { return m_db; }

private:
    QSqlDatabase m_db;
    QString m_name;
};

} // namespace

ReportEngine::ReportEngine() = default;

ReportEngine::ReportEngine(ReportStore store) : m_store(std::move(store)) {}

void ReportEngine::setDatabase(const QSqlDatabase &db)
{
    m_database = [db] { return db; };
}

QSqlDatabase ReportEngine::database() const
{
    if (m_database)
        return m_database();
    return TdtmDBGeral::instance().adcGeral();
}

QStringList ReportEngine::layoutTitles(const QString &reportCode) const
{
    QStringList titles;
    for (const ReportStore::Entry &e : m_store.list(reportCode))
        titles.append(e.title);
    return titles;
}

ReportLayout ReportEngine::loadLayout(const QString &reportCode, const QString &title) const
{
    return m_store.loadByTitle(reportCode, title);
}

ReportDocument ReportEngine::run(const ReportLayout &layout) const
{
    ReportParams params = layout.makeParams();
    if (m_beforeGetQueryParams)
        m_beforeGetQueryParams(params);
    BusyScope busy;
    ReportTable table = runReportQuery(database(), layout, params);
    return buildReportDocument(layout, std::move(params), std::move(table));
}

namespace {

// The rendering told to the person's progress (pages done of the total) and stopped by Cancel.
RenderOptions withProgress(RenderOptions options, WorkProgress &progress)
{
    const auto earlier = options.progress;
    options.progress = [earlier, &progress](int done, int total) {
        progress.report(done, total);
        if (earlier)
            earlier(done, total);
    };
    const auto cancelledBefore = options.cancelled;
    options.cancelled = [cancelledBefore, &progress] {
        return progress.cancelled() || (cancelledBefore && cancelledBefore());
    };
    return options;
}

} // namespace

int ReportEngine::exportPdf(const ReportLayout &layout, const QString &path, const RenderOptions &options) const
{
    ReportParams params = layout.makeParams();
    if (m_beforeGetQueryParams)
        m_beforeGetQueryParams(params);
    if (!UiServices::installed()) { // no one to show the progress to (a batch run)
        BusyScope busy;
        return streamReportPdf(database(), layout, params, path, options);
    }
    // The query runs where the pages are written, on the progress's thread, through a
    // connection of that thread.
    int pages = -1;
    UiServices::instance().runWithProgress(layout.title, [&](WorkProgress &progress) {
        const ThreadDatabase db(database());
        pages = streamReportPdf(db.connection(), layout, params, path, withProgress(options, progress));
    });
    return pages;
}

spreadsheet::Outcome ReportEngine::exportSpreadsheet(const ReportLayout &layout, const QString &path) const
{
    const ReportDocument doc = run(layout);
    const ReportSheets sheets(doc);
    return spreadsheet::writeWorkbookShowingProgress(sheets.workbook(), path,
                                                     QStringLiteral("Exportando \"%1\"...").arg(layout.title));
}

void ReportEngine::preview(const ReportLayout &layout) const
{
    ReportParams params = layout.makeParams();
    if (m_beforeGetQueryParams)
        m_beforeGetQueryParams(params);
    // The rows are read as the preview lays its pages out: page 1 shows without waiting for the
    // rest of the query.
    std::shared_ptr<ReportStream> stream;
    {
        BusyScope busy;
        stream = std::make_shared<ReportStream>(database(), layout, params);
    }
    UiServices::instance().previewPages(layout.title, ReportRenderer::pageLayout(layout),
                                        [stream](const QPaintDevice &device) {
                                            return std::make_unique<PagedReport>(stream, device);
                                        });
}

bool ReportEngine::print(const ReportLayout &layout) const
{
    ReportParams params = layout.makeParams();
    if (m_beforeGetQueryParams)
        m_beforeGetQueryParams(params);
    const QString title = layout.title;
    // Once the person has chosen the printer, the query runs and the pages go to it on the
    // progress's thread (pages done of the total, Cancelar), the window painting meanwhile.
    return UiServices::instance().printReport(title, [&](QPagedPaintDevice &device) {
        UiServices::instance().runWithProgress(title, [&](WorkProgress &progress) {
            const ThreadDatabase db(database());
            const ReportDocument doc = buildReportDocument(layout, params, runReportQuery(db.connection(), layout, params));
            if (ReportRenderer(doc).render(device, withProgress({}, progress)) < 0) {
                if (auto *printer = dynamic_cast<QPrinter *>(&device))
                    printer->abort(); // nothing of a cancelled job goes to the printer
            }
        });
    });
}

std::optional<ReportLayout> ReportEngine::editLayout(const ReportLayout &layout, QWidget *parent) const
{
    LayoutEditorDialog dialog(layout, parent);
    if (UiServices::instance().execModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    // The dialog accepts only a definition that validates; check again what reaches the file.
    if (!dialog.validate().isEmpty())
        return std::nullopt;
    ReportLayout edited = dialog.layout();
    edited.filePath = layout.filePath;
    edited.filePath = m_store.save(edited);
    return edited;
}

std::optional<ReportLayout> ReportEngine::saveLayoutAs(const ReportLayout &layout, const QString &caption,
                                                       const QString &prompt) const
{
    const std::optional<QString> title = UiServices::instance().askText(caption, prompt, layout.title);
    if (!title)
        return std::nullopt;
    return m_store.saveAs(layout, *title);
}
