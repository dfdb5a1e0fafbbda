// Cash book over a generated year of about 100,000 movements (SQLite): the layout's query alone,
// the query with grouping and balances, and the whole report rendered to a PDF file.
#include "support/cashbookfixture.h"

#include "host/report/reportengine.h"
#include "host/report/reportquery.h"
#include "server/storage/database.h"
#include "core/databaseaddress.h"
#include "server/storage/migrations.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

struct Setup
{
    QTemporaryDir dir;
    std::unique_ptr<server::Database> db;
    ReportLayout layout;
    ReportParams params;
    QDate first{2025, 1, 1};
    QDate last{2025, 12, 31};
    int movements = 0;
};

Setup *g_setup = nullptr;
std::map<std::string, double> g_seconds; // mean seconds per run, by benchmark

void fillParams(ReportParams &p)
{
    p.ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(QStringLiteral("T"));
    p.ParamByName(QStringLiteral("P_CDCENTCUST")).SetAsString(QStringLiteral("T"));
    p.ParamByName(QStringLiteral("P_DTINICIAL")).SetAsDateTime(QDateTime(g_setup->first, QTime(0, 0)));
    p.ParamByName(QStringLiteral("P_DTFINAL")).SetAsDateTime(QDateTime(g_setup->last, QTime(0, 0)));
}

ReportEngine engine()
{
    ReportEngine e{ReportStore(QStringLiteral(GESTAO_REPORTS_DIR))};
    e.setDatabase(g_setup->db->handle());
    e.setBeforeGetQueryParams(fillParams);
    return e;
}

template <class F>
void timed(benchmark::State &state, const char *name, F &&work)
{
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        work(state);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    g_seconds[name] = runs ? total / runs : 0;
}

void BM_CashBookQuery(benchmark::State &state)
{
    timed(state, "query", [](benchmark::State &s) {
        const ReportTable t = runReportQuery(g_setup->db->handle(), g_setup->layout, g_setup->params);
        s.counters["rows"] = double(t.rows.size());
        benchmark::DoNotOptimize(t.rows.data());
    });
}

void BM_CashBookDocument(benchmark::State &state)
{
    const ReportEngine e = engine();
    timed(state, "document", [&](benchmark::State &s) {
        const ReportDocument doc = e.run(g_setup->layout);
        s.counters["movements"] = doc.movementCount;
        benchmark::DoNotOptimize(doc.bands.data());
    });
}

void BM_CashBookPdf(benchmark::State &state)
{
    const ReportEngine e = engine();
    const QString pdf = g_setup->dir.filePath(QStringLiteral("livro-caixa.pdf"));
    timed(state, "pdf", [&](benchmark::State &s) {
        const int pages = e.exportPdf(g_setup->layout, pdf);
        s.counters["pages"] = pages;
        s.counters["MB"] = double(QFileInfo(pdf).size()) / 1e6;
    });
}

BENCHMARK(BM_CashBookQuery)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CashBookDocument)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CashBookPdf)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    benchmark::Initialize(&argc, argv);

    Setup setup;
    g_setup = &setup;
    const auto address = core::DatabaseAddress::parse(setup.dir.filePath(QStringLiteral("bench.db")));
    if (!address) {
        std::fprintf(stderr, "%s\n", qPrintable(address.error()));
        return 1;
    }
    setup.db = std::make_unique<server::Database>(address.value(), QStringLiteral("bench"));
    server::Migrations::upgrade(*setup.db);

    cashbook::GenerateOptions o;
    o.companies = 2;
    o.branchesPerCompany = 5;
    o.centresPerBranch = 5;
    o.first = setup.first;
    o.last = setup.last;
    o.postingsPerDay = 5.45;
    o.allotmentFactor = 25;
    const cashbook::Generated g = cashbook::generate(setup.db->handle(), o);
    setup.movements = g.allotments + g.postings;
    QSqlQuery(setup.db->handle()).exec(QStringLiteral("ANALYZE"));

    setup.layout = ReportStore(QStringLiteral(GESTAO_REPORTS_DIR)).loadByTitle(QStringLiteral("QVR562"), QStringLiteral("Livro Caixa"));
    setup.params = setup.layout.makeParams();
    fillParams(setup.params);
    std::printf("movimentos: %d (%d suprimentos, %d lançamentos) em %d filiais x %d centros de custo, %s a %s\n",
                setup.movements, g.allotments, g.postings, int(g.branches.size()), int(g.centres.size()),
                qPrintable(setup.first.toString(Qt::ISODate)), qPrintable(setup.last.toString(Qt::ISODate)));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double q = g_seconds["query"];
    const double d = g_seconds["document"];
    const double p = g_seconds["pdf"];
    if (q > 0)
        std::printf("consulta: %.3f s · consulta + agrupamento: %.3f s · relatório em PDF: %.3f s · PDF / consulta = %.1fx\n",
                    q, d, p, p / q);
    setup.db.reset();
    return 0;
}
