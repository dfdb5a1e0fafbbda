#pragma once

#include "host/hostexport.h"
#include "host/export/spreadsheetexport.h"
#include "host/report/reportdocument.h"
#include "host/report/reportlayout.h"
#include "host/report/reportparams.h"
#include "host/report/reportrenderer.h"
#include "host/report/reportstore.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The report engine behind the report-parameter forms: finds the layouts of a report code,
// asks the form for the query's parameters, runs the query on the shared database and renders
// the result for preview, printing or a PDF file; edits and copies layouts.
// Failures are thrown as EReportError (Portuguese text; the kind tells a missing layout file).
class GESTAO_HOST_EXPORT ReportEngine
{
public:
    // Fills the parameter values of the layout's query (the form's BeforeGetQueryParams).
    using ParamsCallback = std::function<void(ReportParams &)>;
    using DatabaseProvider = std::function<QSqlDatabase()>;

    ReportEngine();
    explicit ReportEngine(ReportStore store);

    void setStore(ReportStore store) { m_store = std::move(store); }
    const ReportStore &store() const { return m_store; }

    // Where the queries run: by default the host's shared database connection of the calling
    // thread. Tests give a connection of their own.
    void setDatabase(const QSqlDatabase &db);
    void setDatabaseProvider(DatabaseProvider provider) { m_database = std::move(provider); }
    QSqlDatabase database() const;

    void setBeforeGetQueryParams(ParamsCallback callback) { m_beforeGetQueryParams = std::move(callback); }

    // Layouts of a report code (titles for the layout list, in the same order as layouts()).
    QList<ReportStore::Entry> layouts(const QString &reportCode) const { return m_store.list(reportCode); }
    QStringList layoutTitles(const QString &reportCode) const;
    // MissingLayout when the code has no layout of that title (or none at all).
    ReportLayout loadLayout(const QString &reportCode, const QString &title) const;

    // Asks for the parameters (BeforeGetQueryParams), checks the required ones, runs the query
    // with every value bound and builds the document. A busy indication is shown meanwhile.
    ReportDocument run(const ReportLayout &layout) const;
    // run() and the document written as a PDF file; returns the page count.
    int exportPdf(const ReportLayout &layout, const QString &path, const RenderOptions &options = {}) const;

    // run() and the document written as a spreadsheet (XLSX or CSV by the path's suffix), with
    // a progress indication; the file is replaced only when complete.
    spreadsheet::Outcome exportSpreadsheet(const ReportLayout &layout, const QString &path) const;

    // The commands of the report forms, through the UI services.
    void preview(const ReportLayout &layout) const;
    bool print(const ReportLayout &layout) const; // false when the print dialog was cancelled
    // Opens the layout's definition in the editor, which checks it before it is saved over the
    // layout's file. Returns the saved layout, nullopt when the person cancelled.
    std::optional<ReportLayout> editLayout(const ReportLayout &layout, QWidget *parent = nullptr) const;
    // Asks the new title and stores a copy of the layout under it in the reports folder.
    // nullopt when the person cancelled.
    std::optional<ReportLayout> saveLayoutAs(const ReportLayout &layout,
                                             const QString &caption = QStringLiteral("Título do Relatório"),
                                             const QString &prompt = QStringLiteral("Informe o título do relatório:")) const;

private:
    ReportStore m_store;
    DatabaseProvider m_database;
    ParamsCallback m_beforeGetQueryParams;
};
