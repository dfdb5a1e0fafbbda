/*
 * Turns a report code and layout title into calls on the report engine. Each operation loads the
 * layout afresh, so nothing about a chosen layout is kept between calls; runs also hand the engine
 * the caller's parameter filler first. The base class supplies only a refusal for export, for
 * command sets that do not override it.
 */
#include "host/forms/reportcommands.h"

#include "host/report/reportengine.h"

ReportCommands::~ReportCommands() = default;

// Does no work and writes no file; only the error text is set, and the status stays as Outcome
// initialises it.
spreadsheet::Outcome ReportCommands::Export(const QString &, const QString &title, const FillParams &, const QString &)
{
    spreadsheet::Outcome outcome;
    outcome.error = QStringLiteral("O relatório \"%1\" não pode ser exportado para planilha.").arg(title);
    return outcome;
}

EngineReportCommands::EngineReportCommands()
    : m_engine(std::make_shared<ReportEngine>())
{
}

// The engine is shared with whoever passed it, including the filler set by the methods below. It
// must not be null, as they use it unchecked.
EngineReportCommands::EngineReportCommands(std::shared_ptr<ReportEngine> engine)
    : m_engine(std::move(engine))
{
}

EngineReportCommands::~EngineReportCommands() = default;

QStringList EngineReportCommands::LayoutTitles(const QString &reportCode)
{
    return m_engine->layoutTitles(reportCode);
}

void EngineReportCommands::Preview(const QString &reportCode, const QString &title, const FillParams &fillParams)
{
    const ReportLayout layout = m_engine->loadLayout(reportCode, title);
    // Set before each run, so that the queries get this caller's parameters and not those of an
    // earlier call.
    m_engine->setBeforeGetQueryParams(fillParams);
    m_engine->preview(layout);
}

bool EngineReportCommands::Print(const QString &reportCode, const QString &title, const FillParams &fillParams)
{
    const ReportLayout layout = m_engine->loadLayout(reportCode, title);
    m_engine->setBeforeGetQueryParams(fillParams);
    return m_engine->print(layout);
}

std::optional<QString> EngineReportCommands::EditLayout(const QString &reportCode, const QString &title,
                                                        QWidget *parent)
{
    const ReportLayout layout = m_engine->loadLayout(reportCode, title);
    const std::optional<ReportLayout> saved = m_engine->editLayout(layout, parent);
    // Cancelling is passed on as nullopt, so the form can tell it from a saved layout and leave
    // its list alone.
    if (!saved)
        return std::nullopt;
    return saved->title;
}

std::optional<QString> EngineReportCommands::SaveLayoutAs(const QString &reportCode, const QString &title,
                                                          const QString &caption, const QString &prompt)
{
    const ReportLayout layout = m_engine->loadLayout(reportCode, title);
    const std::optional<ReportLayout> copy = m_engine->saveLayoutAs(layout, caption, prompt);
    if (!copy)
        return std::nullopt;
    return copy->title;
}

spreadsheet::Outcome EngineReportCommands::Export(const QString &reportCode, const QString &title,
                                                  const FillParams &fillParams, const QString &path)
{
    const ReportLayout layout = m_engine->loadLayout(reportCode, title);
    m_engine->setBeforeGetQueryParams(fillParams);
    return m_engine->exportSpreadsheet(layout, path);
}
