// Not a test: how long writing the expense list of 100,000 postings as XLSX and as CSV takes,
// next to loading that list into the screen's dataset from the server's answer (the bytes of
// the answer decoded into rows: what the workstation does once the answer has arrived).
// Goals: XLSX at most twice the load, CSV at most half of it. Prints one line per figure.
//   bench_export [rows] [folder]   (the files are kept in folder when one is given)
#include "core/datapacket.h"
#include "core/packetstream.h"
#include "host/data/clientdataset.h"
#include "host/data/packetloader.h"
#include "host/export/datasetsheet.h"
#include "host/export/spreadsheetexport.h"

#include <QCborMap>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using core::FieldType;

namespace {

// The persistent fields of the screen's list, in its order.
void declare(ClientDataSet &ds)
{
    // Names, types and sizes match the packet that answer() builds, field for field and in the
    // same order. A field added or renamed here has to change there as well, and in the column
    // list in main if it is to be exported.
    ds.AddField("CDTIPODESP", FieldType::Float, 0, "Código Despesa");
    ds.AddField("DSLANCDESP", FieldType::String, 200, "Descrição");
    ds.AddField("CDEMPRESA", FieldType::String, 2, "", false);
    ds.AddField("NMEMPRESA", FieldType::String, 40, "", false);
    ds.AddField("DTLANCDESP", FieldType::DateTime, 0, "Data");
    ds.AddField("NRLANCCONT", FieldType::String, 12, "", false);
    ds.AddField("CDFILIAL", FieldType::String, 4, "Filial");
    ds.AddField("NMFILIAL", FieldType::String, 30, "", false);
    ds.AddField("CDCENTCUST", FieldType::String, 4, "", false);
    ds.AddField("NMCENTCUST", FieldType::String, 40, "", false);
    ds.AddField("VRLANCDESP", FieldType::Float, 0, "Valor", true, "#,##0.00");
    ds.AddField("NMDESPESA", FieldType::String, 4000, "", false);
    ds.AddField("NRSEQLANCDESP", FieldType::Float, 0, "", false);
}

// Builds the same bytes on each run, because a row's values depend only on its index. The result
// is therefore comparable between runs and builds for an equal row count.
QByteArray answer(int rows)
{
    core::DataPacket p;
    // The rows below carry no names: the nth value of a row belongs to the nth field here, so the
    // two lists must keep one order.
    p.fields = {{"CDTIPODESP", FieldType::Float},   {"DSLANCDESP", FieldType::String, 200},
                {"CDEMPRESA", FieldType::String, 2}, {"NMEMPRESA", FieldType::String, 40},
                {"DTLANCDESP", FieldType::DateTime}, {"NRLANCCONT", FieldType::String, 12},
                {"CDFILIAL", FieldType::String, 4},  {"NMFILIAL", FieldType::String, 30},
                {"CDCENTCUST", FieldType::String, 4}, {"NMCENTCUST", FieldType::String, 40},
                {"VRLANCDESP", FieldType::Float},    {"NMDESPESA", FieldType::String, 4000},
                {"NRSEQLANCDESP", FieldType::Float}};
    const QString types[] = {QStringLiteral("Material de escritório"), QStringLiteral("Combustível e lubrificantes"),
                             QStringLiteral("Alimentação e refeições"), QStringLiteral("Manutenção predial")};
    const QString branches[] = {QStringLiteral("Matriz Belo Horizonte"), QStringLiteral("Filial Contagem"),
                                QStringLiteral("Matriz Campinas"), QStringLiteral("Filial Ribeirão Preto")};
    p.rows.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        // b picks the branch, and the company follows from it: b / 2 is 0 for the first two
        // branches and 1 for the others, giving companies 01 and 02.
        const int b = i % 4;
        // For i = 5: type 2, company 01, date 2024-01-06, accounting number 500005, branch 0002
        // (Filial Contagem), cost centre 0003, value (1000 + 185) / 100 = 11.85, sequence 6.
        // Values stay between 10.00 and 2509.99, and dates repeat every 1000 rows.
        p.rows.append(core::Row{double(1 + i % 4), QStringLiteral("Lançamento nº %1 — reposição do caixa").arg(i),
                                QStringLiteral("0%1").arg(1 + b / 2), QStringLiteral("Comercial Horizonte Ltda."),
                                QDateTime(QDate(2024, 1, 1).addDays(i % 1000), QTime(0, 0), Qt::UTC),
                                QString::number(500000 + i), QStringLiteral("000%1").arg(1 + b), branches[b],
                                QStringLiteral("000%1").arg(1 + i % 3), QStringLiteral("Administração"),
                                double(1000 + (i * 37) % 250000) / 100.0, types[i % 4], double(i + 1)});
    }
    // The frame body of the server's answer to GetLancamentos: {"id", "result": {"data": packet}}.
    QCborMap result;
    result.insert(QStringLiteral("data"), p.toCbor());
    QCborMap response;
    response.insert(QStringLiteral("id"), 1);
    response.insert(QStringLiteral("result"), result);
    return QCborValue(response).toCbor();
}

// Runs the work the given number of times and returns the fastest run in milliseconds, since other
// activity on the machine can only make a run slower. It needs at least one run; with zero the
// start value itself comes back.
double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        work();
        best = qMin(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    // Built once, ahead of the clock, so that generating and encoding the rows is not counted as
    // loading.
    const QByteArray bytes = answer(rows);

    ClientDataSet ds;
    declare(ds);
    // As the filter loads it: the answer decoded straight into the dataset's rows.
    const double load = bestOf(3, [&] {
        // A fresh loader for each run, created inside the timed work. All runs fill the same
        // dataset, and what the last one leaves there is what gets exported.
        PacketLoader loader(ds);
        auto answer = core::decodePacketResponse(bytes, &loader);
        if (!answer.ok() || answer->failed || answer->isFault)
            qFatal("resposta: %s", qPrintable(answer.error()));
        // Part of the measured load: the rows went to the loader during decoding, and finish takes
        // over the rest of the packet.
        loader.finish(std::move(answer.value().packet));
    });
    // Checked before anything is exported, as a short list would make the exports look fast. After
    // three loads into one dataset, an equal count also shows that a load replaces the earlier
    // rows instead of adding to them.
    if (ds.RecordCount() != rows)
        qFatal("a carga deu %d linhas", ds.RecordCount());

    // The sheet has its own column order and headings, tied to the dataset by field name. The
    // number of columns is also written out in the first line printed below.
    const QList<spreadsheet::DataSetSheetRows::FieldColumn> columns = {
        {"NRSEQLANCDESP", "Nº do lançamento"}, {"DTLANCDESP", "Data"}, {"CDTIPODESP", "Código da despesa"},
        {"NMDESPESA", "Despesa"}, {"DSLANCDESP", "Descrição"}, {"VRLANCDESP", "Valor"}, {"CDFILIAL", "Filial"},
        {"NMFILIAL", "Nome da filial"}, {"CDCENTCUST", "Centro de custo"}, {"NMCENTCUST", "Nome do centro de custo"},
        {"CDEMPRESA", "Empresa"}, {"NMEMPRESA", "Nome da empresa"}, {"NRLANCCONT", "Lançamento contábil"}};
    const spreadsheet::DataSetSheetRows sheetRows(ds, columns);
    spreadsheet::Workbook book;
    // The book receives the address of sheetRows, which in turn was built on ds, so both must
    // outlive the writes.
    book.sheets.append({QStringLiteral("Lançamentos"), {}, sheetRows.columns(), &sheetRows});
    // Its folder is deleted with the files when main returns; files written to a folder given as
    // argument stay.
    QTemporaryDir temporary;
    const QDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path());
    qint64 progressCalls = 0;
    // Shared by both formats: the file name is the only thing that differs between the two calls.
    // The callback ignores its two numbers, counts the call and returns true. Reading the file
    // size also falls inside the measured time.
    const auto write = [&](const QString &name) {
        const QString path = dir.filePath(name);
        const spreadsheet::Outcome o = spreadsheet::writeWorkbook(book, path, [&](qint64, qint64) {
            ++progressCalls;
            return true;
        });
        if (!o.written())
            qFatal("%s", qPrintable(o.error));
        return QFileInfo(path).size();
    };
    qint64 xlsxSize = 0;
    qint64 csvSize = 0;
    // Each run writes over the same file, so the size kept is that of the last run.
    const double xlsx = bestOf(3, [&] { xlsxSize = write(QStringLiteral("lista.xlsx")); });
    const double csv = bestOf(3, [&] { csvSize = write(QStringLiteral("lista.csv")); });

    std::printf("lista de %d lançamentos, 13 colunas (melhor de 3 execuções)\n", rows);
    std::printf("carga da lista (resposta decodificada no dataset): %8.1f ms\n", load);
    // The ratio is compared before rounding: 2.004 is shown with two decimals as 2.00 and still
    // gets ACIMA DA META. A missed goal changes only this text, not the exit code.
    std::printf("exportação XLSX: %8.1f ms  %5.2fx a carga (meta <= 2,00)  %6.1f MiB  %s\n", xlsx, xlsx / load,
                xlsxSize / 1048576.0, xlsx / load <= 2.0 ? "ok" : "ACIMA DA META");
    std::printf("exportação CSV:  %8.1f ms  %5.2fx a carga (meta <= 0,50)  %6.1f MiB  %s\n", csv, csv / load,
                csvSize / 1048576.0, csv / load <= 0.5 ? "ok" : "ACIMA DA META");
    // The counter runs over all six exports, three XLSX and three CSV, so this is a whole-number
    // average over both formats.
    std::printf("avisos de progresso por exportação: %lld\n", progressCalls / 6);
    return 0;
}
