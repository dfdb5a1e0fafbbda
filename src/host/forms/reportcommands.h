#pragma once

#include "host/hostexport.h"
#include "host/export/spreadsheetexport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class ReportEngine;
class ReportParams;

// What the report-parameter form asks of the report machinery. The form knows a report code
// and a layout title; the commands find the layout, ask the form for the query's parameters
// (fillParams, the form's BeforeGetQueryParams) and run it. Failures are exceptions with a
// Portuguese text (the form's action guard shows them).
class GESTAO_HOST_EXPORT ReportCommands
{
public:
    using FillParams = std::function<void(ReportParams &)>;

    virtual ~ReportCommands();

    virtual QStringList LayoutTitles(const QString &reportCode) = 0;
    virtual void Preview(const QString &reportCode, const QString &title, const FillParams &fillParams) = 0;
    // False when the person cancelled the print dialog.
    virtual bool Print(const QString &reportCode, const QString &title, const FillParams &fillParams) = 0;
    // The title of the layout after editing; nullopt when the person cancelled.
    virtual std::optional<QString> EditLayout(const QString &reportCode, const QString &title, QWidget *parent) = 0;
    // Asks the new title (caption and prompt) and stores a copy; its title, or nullopt.
    virtual std::optional<QString> SaveLayoutAs(const QString &reportCode, const QString &title,
                                                const QString &caption, const QString &prompt) = 0;
    // Runs the layout and writes it as a spreadsheet at path (XLSX or CSV by the suffix).
    // By default there is no export: a Portuguese error says so.
    virtual spreadsheet::Outcome Export(const QString &reportCode, const QString &title, const FillParams &fillParams,
                                        const QString &path);
};

// The host's report engine behind those commands (layouts from the reports folder, queries on
// the shared database).
class GESTAO_HOST_EXPORT EngineReportCommands : public ReportCommands
{
public:
    EngineReportCommands();
    explicit EngineReportCommands(std::shared_ptr<ReportEngine> engine);
    ~EngineReportCommands() override;

    ReportEngine &Engine() { return *m_engine; }

    QStringList LayoutTitles(const QString &reportCode) override;
    void Preview(const QString &reportCode, const QString &title, const FillParams &fillParams) override;
    bool Print(const QString &reportCode, const QString &title, const FillParams &fillParams) override;
    std::optional<QString> EditLayout(const QString &reportCode, const QString &title, QWidget *parent) override;
    std::optional<QString> SaveLayoutAs(const QString &reportCode, const QString &title, const QString &caption,
                                        const QString &prompt) override;
    spreadsheet::Outcome Export(const QString &reportCode, const QString &title, const FillParams &fillParams,
                                const QString &path) override;

private:
    std::shared_ptr<ReportEngine> m_engine;
};
