// The list to a spreadsheet: what the filter selected, in the order the grid shows it, with the
// grid's columns and the codes and names a spreadsheet needs to sum by branch or cost centre.
#include "expense/tfrmlancdesp.h"

#include "filter/cli_qvr56202.h"
#include "filter/tfrmfiltrolancdesp.h"
#include "host/data/clientdataset.h"
#include "host/data/datasettablemodel.h"
#include "host/export/datasetsheet.h"
#include "host/export/spreadsheetexport.h"
#include "host/messages.h"
#include "host/ui/tdbgrid.h"
#include "host/ui/tflatbutton.h"
#include "host/ui/uiservices.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

using spreadsheet::DataSetSheetRows;

// Pairs each field name of cdsLancamentos with the heading written above its column. The names are
// plain strings, so renaming a dataset field needs the same change here; the compiler will not
// notice it.
QList<DataSetSheetRows::FieldColumn> exportColumns()
{
    return {
        {QStringLiteral("NRSEQLANCDESP"), QStringLiteral("Nº do lançamento")},
        {QStringLiteral("DTLANCDESP"), QStringLiteral("Data")},
        {QStringLiteral("CDTIPODESP"), QStringLiteral("Código da despesa")},
        {QStringLiteral("NMDESPESA"), QStringLiteral("Despesa")},
        {QStringLiteral("DSLANCDESP"), QStringLiteral("Descrição")},
        {QStringLiteral("VRLANCDESP"), QStringLiteral("Valor")},
        {QStringLiteral("CDFILIAL"), QStringLiteral("Filial")},
        {QStringLiteral("NMFILIAL"), QStringLiteral("Nome da filial")},
        {QStringLiteral("CDCENTCUST"), QStringLiteral("Centro de custo")},
        {QStringLiteral("NMCENTCUST"), QStringLiteral("Nome do centro de custo")},
        {QStringLiteral("CDEMPRESA"), QStringLiteral("Empresa")},
        {QStringLiteral("NMEMPRESA"), QStringLiteral("Nome da empresa")},
        {QStringLiteral("NRLANCCONT"), QStringLiteral("Lançamento contábil")},
    };
}

} // namespace

// Suggests a file name built from the period of the filter. With no filter form, both dates reach
// periodFileName as null dates.
QString TfrmLancDesp::NomeArquivoExportacao() const
{
    QDate from;
    QDate to;
    // The pointer is null once FormClose has deleted the filter form, so it is tested before its
    // dates are read.
    if (frmFiltroLancDesp) {
        from = frmFiltroLancDesp->Filtro.DtIni.date();
        to = frmFiltroLancDesp->Filtro.DtFin.date();
    }
    return spreadsheet::periodFileName(QStringLiteral("lancamentos"), from, to);
}

void TfrmLancDesp::sbtExportarClick(QObject *)
{
    // Active() is tested first, so IsEmpty() is not asked of a closed dataset. No return follows
    // the message: stopping here depends on the true passed to MensErro.
    if (!cdsLancamentos->Active() || cdsLancamentos->IsEmpty())
        MensErro(msgGeral->Msg(QStringLiteral("SemReg")), true);
    UiServices &ui = UiServices::instance();
    QString path = ui.chooseSaveFile(QStringLiteral("Exportar lançamentos"), spreadsheet::fileFilter(),
                                     NomeArquivoExportacao());
    // An empty path means no file was chosen, and the handler ends before anything is built or
    // written.
    if (path.isEmpty())
        return;
    // The suffix is settled before the write, so the closing message names the same path the
    // writer was given.
    path = spreadsheet::withSuffix(path);

    // Carries the grid's current row order over to the sheet; it stays empty when the grid has no
    // model.
    std::vector<int> order;
    if (DataSetTableModel *model = dbgPadrao->Model())
        order = model->RowOrder();
    // The sheet below keeps only a pointer to rows, so rows must live until the workbook has been
    // written.
    const DataSetSheetRows rows(*cdsLancamentos, exportColumns(), std::move(order));
    spreadsheet::Workbook book;
    book.sheets.append({QStringLiteral("Lançamentos"), {}, rows.columns(), &rows});

    const spreadsheet::Outcome outcome =
        spreadsheet::writeWorkbookShowingProgress(book, path, QStringLiteral("Exportando os lançamentos..."));
    switch (outcome.status) {
    case spreadsheet::Outcome::Status::Failed: MensErro(outcome.error, true); break;
    case spreadsheet::Outcome::Status::Cancelled:
        ui.showMessage(UiServices::MessageKind::Information,
                       QStringLiteral("Exportação cancelada. Nenhum arquivo foi gravado."));
        break;
    case spreadsheet::Outcome::Status::Written:
        // Both values go into one arg() call, so a "%1" inside the path is not replaced in a
        // second pass.
        ui.showMessage(UiServices::MessageKind::Information,
                       QStringLiteral("%1 lançamento(s) exportado(s) para o arquivo \"%2\".")
                           .arg(QLocale().toString(rows.rowCount()), QDir::toNativeSeparators(path)));
        break;
    }
}

// Goes through click(), which does nothing on a disabled button, so the menu obeys the same
// enabling rule.
void TfrmLancDesp::mnuExportarClick(QObject *)
{
    sbtExportar->click();
}
