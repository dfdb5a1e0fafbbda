// The list grid of a maintenance screen over 100,000 postings (offscreen): showing it the
// first time, moving the current row to the end and back, and reloading the whole list with
// the grid attached. The grid reads the dataset in place, so each should cost what the visible
// rows cost, not what the list holds.
#include "host/data/clientdataset.h"
#include "host/data/datasource.h"
#include "host/ui/tdbgrid.h"

#include <QApplication>
#include <QCborValue>
#include <QLocale>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
constexpr int kRows = 100000;

std::unique_ptr<ClientDataSet> postings()
{
    auto ds = std::make_unique<ClientDataSet>();
    ds->AddField("DTLANCDESP", core::FieldType::DateTime, 0, "Data");
    ds->AddField("NMDESPESA", core::FieldType::String, 60, "Despesa");
    ds->AddField("DSLANCDESP", core::FieldType::String, 200, "Descrição");
    ds->AddField("VRLANCDESP", core::FieldType::Float, 0, "Valor", true, "#,##0.00");
    ds->CreateDataSet();
    ds->DisableControls();
    for (int i = 0; i < kRows; ++i) {
        ds->Append();
        ds->FieldByName("DTLANCDESP").SetAsDateTime(QDateTime(QDate(2026, 1, 1).addDays(i % 365), QTime(0, 0)));
        ds->FieldByName("NMDESPESA").SetAsString(i % 2 ? QStringLiteral("Energia elétrica") : QStringLiteral("Aluguel"));
        ds->FieldByName("DSLANCDESP").SetAsString(QStringLiteral("Lançamento %1").arg(i));
        ds->FieldByName("VRLANCDESP").SetAsFloat(10 + i * 0.37);
        ds->Post();
    }
    ds->EnableControls();
    ds->First();
    return ds;
}

void BM_GridFirstShow(benchmark::State &state)
{
    auto ds = postings();
    DataSource source(ds.get(), nullptr);
    for (auto _ : state) {
        TDBGrid grid;
        grid.resize(900, 600);
        grid.SetDataSource(&source);
        grid.show();
        grid.repaint();
        benchmark::DoNotOptimize(grid.model()->rowCount());
    }
}
BENCHMARK(BM_GridFirstShow)->Unit(benchmark::kMillisecond);

void BM_GridFollowsLastAndFirst(benchmark::State &state)
{
    auto ds = postings();
    DataSource source(ds.get(), nullptr);
    TDBGrid grid;
    grid.resize(900, 600);
    grid.SetDataSource(&source);
    grid.show();
    for (auto _ : state) {
        ds->Last();
        grid.repaint();
        ds->First();
        grid.repaint();
    }
}
BENCHMARK(BM_GridFollowsLastAndFirst)->Unit(benchmark::kMillisecond);

void BM_GridReloadWholeList(benchmark::State &state)
{
    auto ds = postings();
    const QCborValue packet = ds->GetData();
    DataSource source(ds.get(), nullptr);
    TDBGrid grid;
    grid.resize(900, 600);
    grid.SetDataSource(&source);
    grid.show();
    for (auto _ : state) {
        ds->SetData(packet);
        grid.repaint();
    }
}
BENCHMARK(BM_GridReloadWholeList)->Unit(benchmark::kMillisecond);

// The same reload without a grid: what the dataset itself costs, for comparison.
void BM_ReloadWithoutGrid(benchmark::State &state)
{
    auto ds = postings();
    const QCborValue packet = ds->GetData();
    for (auto _ : state)
        ds->SetData(packet);
}
BENCHMARK(BM_ReloadWithoutGrid)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
