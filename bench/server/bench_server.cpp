// Server benchmarks. Each prints its ratio against a baseline measured in the same run.
//  - List load: GetLancamentos over 100,000 postings, end to end into a ClientDataSet, against
//    the same SELECT run by the sqlite3 command-line tool into /dev/null (goal: at most 1.5x),
//    and the client memory of the loaded list against the size of its data packet (goal: 3x).
//  - Saving: 16 connections each doing getPrxSeqLancDesp + SetLancDesp, postings per second,
//    against the same saves run in-process by 16 threads the way the server runs them (on
//    SQLite through the group-commit writer) (goal: at least 70%), and the p99 latency of the
//    pair (goal: at most 20 ms). SQLite always, PostgreSQL with GESTAO_TEST_PG_URL.
//    GESTAO_BENCH_CONNECTIONS changes the number of connections.
#include "core/changepacket.h"
#include "core/framing.h"
#include "core/rpcmessage.h"
#include "core/serverresult.h"
#include "host/session.h"
#include "core/wirevalue.h"
#include "host/data/clientdataset.h"
#include "../listfields.h"
#include "host/data/packetloader.h"
#include "host/net/netconnection.h"
#include "server/app/log.h"
#include "server/dispatch/sessioninfo.h"
#include "server/rules/listingrules.h"
#include "server/rules/postingrules.h"
#include "server/storage/connectionprovider.h"
#include "server/storage/database.h"
#include "server/storage/groupcommitwriter.h"
#include "server/storage/numbering.h"
#include "support/serverprocess.h"
#include "support/testcertificates.h"
#include "support/testdatabase.h"
#include "support/wireclient.h"

#include <benchmark/benchmark.h>

#include <QCborMap>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QSqlQuery>
#include <QtEndian>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

namespace {

constexpr int kListRows = 100000;
const int kSaveConnections = qEnvironmentVariableIsSet("GESTAO_BENCH_CONNECTIONS")
                                 ? qEnvironmentVariableIntValue("GESTAO_BENCH_CONNECTIONS")
                                 : 16;
constexpr int kSavesEach = 400;

std::map<std::string, double> g_results;

QDate day0() { return QDate::currentDate().addDays(-3); }

// This machine's speed wanders from one second to the next (other guests, memory reclaim), so
// each side of a ratio keeps its fastest and its median run; the ratio of the fastest runs is
// what the code can do, the ratio of the medians what a typical run saw.
void recordTimes(const std::string &key, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    g_results[key + "_min_ms"] = times.front();
    g_results[key + "_median_ms"] = times[times.size() / 2];
}

QString listSql(const QDate &from, const QDate &to)
{
    return QStringLiteral(
               "SELECT L.CDTIPODESP, L.DSLANCDESP, L.CDEMPRESA, E.NMEMPRESA, L.DTLANCDESP,"
               " COALESCE(L.NRLANCCONT, ''), L.CDFILIAL, F.NMFILIAL, L.CDCENTCUST, C.NMCENTCUST,"
               " L.VRLANCDESP, T.NMDESPESA, L.NRSEQLANCDESP"
               " FROM LANCDESP L"
               " LEFT JOIN EMPRESA E ON E.CDEMPRESA = L.CDEMPRESA"
               " LEFT JOIN FILIAL F ON F.CDFILIAL = L.CDFILIAL"
               " LEFT JOIN CENTCUST C ON C.CDCENTCUST = L.CDCENTCUST"
               " LEFT JOIN TIPODESP T ON T.CDTIPODESP = L.CDTIPODESP"
               " WHERE L.DTLANCDESP >= '%1' AND L.DTLANCDESP <= '%2'"
               " ORDER BY L.DTLANCDESP, L.NRSEQLANCDESP;")
        .arg(from.toString(u"yyyy-MM-dd"), to.toString(u"yyyy-MM-dd"));
}

// A demo database grown to 100,000 postings (plain rows: the list does not read accounting).
struct ListFixture
{
    TestDatabase db = TestDatabase::sqlite();
    std::unique_ptr<ServerProcess> server;
    QDate from = day0().addDays(-400);
    QDate to = day0().addDays(30);

    ListFixture()
    {
        server = std::make_unique<ServerProcess>(db.address(), true);
        if (!server->start())
            qFatal("server: %s", qPrintable(server->error()));
        QSqlDatabase sql = db.open();
        QSqlQuery q(sql);
        sql.transaction();
        q.prepare(QStringLiteral("INSERT INTO LANCDESP (NRSEQLANCDESP, CDTIPODESP, DSLANCDESP, CDEMPRESA, CDFILIAL,"
                                 " CDCENTCUST, DTLANCDESP, VRLANCDESP, NRLANCCONT, DTINCLUSAO, CDOPERADOR)"
                                 " VALUES (?, ?, ?, '01', '0001', '0001', ?, ?, ?, '2026-01-01 09:00:00', 'BENCH')"));
        const int existing = 38;
        for (int i = 1; i <= kListRows - existing; ++i) {
            q.addBindValue(1000 + i);
            q.addBindValue(1 + i % 8);
            q.addBindValue(QStringLiteral("Despesa de teste número %1 com descrição de tamanho médio").arg(i));
            q.addBindValue(from.addDays(i % 400).toString(u"yyyy-MM-dd"));
            q.addBindValue(100 + (i * 37) % 100000);
            q.addBindValue(QString::number(5000 + i).rightJustified(12, u'0'));
            if (!q.exec())
                qFatal("insert failed");
        }
        sql.commit();
        // The list is read from a database at rest, as on a working day: its log copied back
        // and emptied, so neither side of the ratio reads pages out of a log of 100,000 inserts.
        QSqlQuery checkpoint(sql);
        if (!checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
            qFatal("checkpoint failed");
        checkpoint.finish();
        db.closeConnections();
    }
};

ListFixture &listFixture()
{
    static ListFixture f;
    return f;
}


void BM_ListLoad_ServerIntoClientDataSet(benchmark::State &state)
{
    ListFixture &f = listFixture();
    Session::instance().sessionToken = f.server->sessionToken();
    TNetConnection net;
    net.ServerName = QStringLiteral("QVR56200.rdmLancDesp");
    net.SetHost(f.server->host());
    net.SetPort(f.server->port());
    net.SetConnected(true);
    const QVariantList args{QDateTime(f.from, QTime(0, 0)), QDateTime(f.to, QTime(0, 0)), -0.001, 0.001,
                            QStringLiteral("T"), QStringLiteral("T"), QString()};
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        ClientDataSet cds;
        addListFields(cds);
        PacketLoader loader(cds);
        auto packet = net.AppServerCallPacket(QStringLiteral("GetLancamentos"), args, &loader);
        if (!packet)
            qFatal("GetLancamentos: %s", qPrintable(packet.error()));
        loader.finish(std::move(packet).value());
        if (cds.RecordCount() != kListRows)
            state.SkipWithError("wrong row count");
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    recordTimes("list_server", times);
    {
        // Where the time goes, once; the general path (a QCborValue tree, then SetData) for comparison.
        QElapsedTimer t;
        t.start();
        const QCborValue answer = net.AppServerCall(QStringLiteral("GetLancamentos"), args);
        const double callMs = t.nsecsElapsed() / 1e6;
        t.restart();
        const QCborValue packet = core::ServerResult::fromCbor(answer)->data;
        const double unwrapMs = t.nsecsElapsed() / 1e6;
        t.restart();
        ClientDataSet cds;
        addListFields(cds);
        cds.SetData(packet);
        const double setDataMs = t.nsecsElapsed() / 1e6;
        g_results["list_call_ms"] = callMs;
        g_results["list_tree_path_ms"] = callMs + unwrapMs + setDataMs;
        t.restart();
        auto streamed = net.AppServerCallPacket(QStringLiteral("GetLancamentos"), args);
        g_results["list_stream_call_ms"] = t.nsecsElapsed() / 1e6;
        t.restart();
        ClientDataSet cds2;
        addListFields(cds2);
        cds2.SetData(std::move(streamed).value());
        g_results["list_stream_setdata_ms"] = t.nsecsElapsed() / 1e6;
        // the call without the client's decoding: bytes received, then decoded
        WireClient raw;
        raw.connectTo(f.server->host(), f.server->port());
        QCborArray wireArgs;
        for (const QVariant &v : args)
            wireArgs.append(core::variantToWire(v));
        const QByteArray frame = core::encodeFrame(
            core::RpcRequest{1, QStringLiteral("QVR56200.rdmLancDesp"), QStringLiteral("GetLancamentos"), wireArgs}.toCbor());
        t.restart();
        raw.sendRaw(frame);
        QByteArray received;
        double firstByteMs = -1;
        while (received.size() < 4 || received.size() < 4 + qFromBigEndian<quint32>(received.constData())) {
            raw.socket().waitForReadyRead(10000);
            if (firstByteMs < 0)
                firstByteMs = t.nsecsElapsed() / 1e6;
            received += raw.socket().readAll();
        }
        g_results["list_receive_ms"] = t.nsecsElapsed() / 1e6;
        g_results["list_first_byte_ms"] = firstByteMs;
        t.restart();
        QCborValue decoded;
        QString error;
        core::decodeSingleItem(received.mid(4), &decoded, &error);
        g_results["list_decode_ms"] = t.nsecsElapsed() / 1e6;
        g_results["list_setdata_ms"] = setDataMs + unwrapMs;
    }

    // Memory of the loaded list against the size of its packet.
    ClientDataSet kept;
    addListFields(kept);
    qint64 packetBytes = 0;
    {
        const QCborValue answer = net.AppServerCall(QStringLiteral("GetLancamentos"), args);
        packetBytes = core::ServerResult::fromCbor(answer)->data.toCbor().size();
    }
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    {
        PacketLoader loader(kept);
        auto packet = net.AppServerCallPacket(QStringLiteral("GetLancamentos"), args, &loader);
        loader.finish(std::move(packet).value());
    }
    // The answer and its decoded tree are gone; what is left is the dataset.
    malloc_trim(0);
    const size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
    g_results["list_packet_mb"] = packetBytes / 1048576.0;
    g_results["list_dataset_mb"] = double(after - before) / 1048576.0;
    state.counters["packet_MiB"] = packetBytes / 1048576.0;
    state.counters["dataset_MiB"] = double(after - before) / 1048576.0;
}

// The server's part alone, in-process: the query and the encoding of the answer.
void BM_ListLoad_InProcessQueryAndEncode(benchmark::State &state)
{
    ListFixture &f = listFixture();
    server::ConnectionProvider provider(*core::DatabaseAddress::parse(f.db.address()), QStringLiteral("bench-list"));
    server::ListingRules::Criteria c;
    c.from = f.from;
    c.to = f.to;
    c.branches = QStringLiteral("T");
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray encoded = server::ListingRules(provider.get(), server::BranchAccess::everything()).list(c);
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded.constData());
    }
    state.counters["MiB"] = bytes / 1048576.0;
}

void BM_ListLoad_Sqlite3Tool(benchmark::State &state)
{
    ListFixture &f = listFixture();
    const QString sql = listSql(f.from, f.to);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("sqlite3"), {f.db.address(), sql});
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            state.SkipWithError("sqlite3 failed");
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    recordTimes("list_sqlite3", times);
}

// ---- saving ----

// The demo data's branch and cost-centre links: the sixteen connections are sixteen
// workstations spread over the branches.
struct Link
{
    const char *company;
    const char *branch;
    const char *centre;
};
const Link kLinks[] = {{"01", "0001", "0001"}, {"01", "0001", "0002"}, {"01", "0001", "0003"}, {"01", "0002", "0001"},
                       {"01", "0002", "0002"}, {"01", "0002", "0004"}, {"02", "0003", "0001"}, {"02", "0003", "0005"},
                       {"02", "0003", "0006"}, {"02", "0004", "0002"}, {"02", "0004", "0003"}, {"02", "0004", "0005"}};

struct SaveFixture
{
    TestDatabase db;
    std::unique_ptr<ServerProcess> server;

    explicit SaveFixture(TestDatabase database, QStringList serverArgs = {}) : db(std::move(database))
    {
        server = std::make_unique<ServerProcess>(db.address(), true, serverArgs);
        if (!server->start())
            qFatal("server: %s", qPrintable(server->error()));
        // Money enough for every save of the run, on every link of branch and cost centre.
        int n = 0;
        for (const Link &l : kLinks)
            db.exec(QStringLiteral("INSERT INTO SUPRCAIXA (NRSEQSUPR, CDFILIAL, CDCENTCUST, DTSUPR, DSSUPR, VRSUPR)"
                                   " VALUES (?, ?, ?, ?, 'Bench', 100000000000)"),
                    {QVariant(qint64(900000 + ++n)), QString::fromLatin1(l.branch), QString::fromLatin1(l.centre),
                     db.isPostgres() ? QVariant(day0().addDays(-60)) : QVariant(day0().addDays(-60).toString(u"yyyy-MM-dd"))});
        db.closeConnections();
    }
};

core::ChangePacket postingPacket(double sequence, int thread, int i)
{
    core::ChangePacket p;
    using core::FieldType;
    p.fields = {{"CDTIPODESP", FieldType::Float},     {"DSLANCDESP", FieldType::String, 200},
                {"CDEMPRESA", FieldType::String, 2},  {"NMEMPRESA", FieldType::String, 40},
                {"DTLANCDESP", FieldType::DateTime},  {"NRLANCCONT", FieldType::String, 12},
                {"CDFILIAL", FieldType::String, 4},   {"NMFILIAL", FieldType::String, 30},
                {"CDCENTCUST", FieldType::String, 4}, {"NMCENTCUST", FieldType::String, 40},
                {"VRLANCDESP", FieldType::Float},     {"NMDESPESA", FieldType::String, 4000},
                {"NRSEQLANCDESP", FieldType::Float}};
    const Link &l = kLinks[size_t(thread) % std::size(kLinks)];
    core::ChangePacket::Change c;
    c.kind = core::ChangeKind::Insert;
    c.values = {double(1 + i % 8), QStringLiteral("Despesa %1.%2").arg(thread).arg(i), QString::fromLatin1(l.company),
                QStringLiteral("Empresa"), QDateTime(day0(), QTime(0, 0)), QString(), QString::fromLatin1(l.branch),
                QStringLiteral("Filial"), QString::fromLatin1(l.centre), QStringLiteral("Centro"),
                1.0 + (i % 50) * 0.37, QStringLiteral("Tipo"), sequence};
    p.changes = {c};
    return p;
}

struct SaveRun
{
    double perSecond = 0;
    double p50 = 0;
    double p99 = 0;
    int failures = 0;
};

template <typename OneSave>
SaveRun runSaves(OneSave &&oneSaveFactory)
{
    std::vector<std::vector<double>> latencies(kSaveConnections);
    std::atomic<int> failures{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    QElapsedTimer wall;
    std::atomic<bool> go{false};
    for (int t = 0; t < kSaveConnections; ++t) {
        threads.emplace_back([&, t] {
            auto save = oneSaveFactory(t);
            // A workstation connects once and saves all day: the first save of a connection
            // (the server opens its database connection and prepares its statements) is
            // not part of the steady state being measured.
            if (!save(kSavesEach))
                ++failures;
            ++ready;
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < kSavesEach; ++i) {
                QElapsedTimer one;
                one.start();
                if (!save(i))
                    ++failures;
                latencies[size_t(t)].push_back(one.nsecsElapsed() / 1e6);
            }
        });
    }
    while (ready < kSaveConnections)
        std::this_thread::yield();
    wall.start();
    go = true;
    for (auto &t : threads)
        t.join();
    const double seconds = wall.nsecsElapsed() / 1e9;
    std::vector<double> all;
    for (const auto &l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    SaveRun r;
    r.perSecond = all.size() / seconds;
    r.p50 = all[all.size() / 2];
    r.p99 = all[std::min(all.size() - 1, size_t(all.size() * 0.99))];
    r.failures = failures;
    return r;
}

SaveRun savesOverTheWire(SaveFixture &f)
{
    return runSaves([&](int t) {
        auto client = std::make_shared<WireClient>();
        client->connectTo(f.server->host(), f.server->port());
        return [client, t](int i) {
            const double seq = client->call(QStringLiteral("getPrxSeqLancDesp")).result.toDouble();
            const core::RpcResponse r = client->call(QStringLiteral("SetLancDesp"), {postingPacket(seq, t, i).toCbor()});
            const auto result = core::ServerResult::fromCbor(r.result);
            return !r.isFault && result.ok() && !result->failed;
        };
    });
}

// The workstation's session: the demo operator signed in once, over the same transport.
void signInTheWorkstation(const ServerProcess &server, const QString &caFile)
{
    TNetConnection net;
    net.ServerName = QStringLiteral("session");
    net.SetHost(server.host());
    net.SetPort(server.port());
    net.SetServerTrust(TServerTrust{caFile, {}});
    const auto result = core::ServerResult::fromCbor(
        net.AppServerCall(QStringLiteral("signIn"), {QStringLiteral("maria"), QStringLiteral("demo-maria"),
                                                     QStringLiteral("bench")}));
    if (!result.ok() || result->failed)
        qFatal("sign-in refused");
    Session::instance().sessionToken = result->data.toMap().value(QStringLiteral("token")).toString();
}

// The same saves as a workstation makes them (TNetConnection), in the clear or over TLS.
SaveRun savesThroughTheConnection(SaveFixture &f, const QString &caFile)
{
    signInTheWorkstation(*f.server, caFile);
    return runSaves([&](int t) {
        auto net = std::make_shared<TNetConnection>();
        net->ServerName = QStringLiteral("QVR56200.rdmLancDesp");
        net->SetHost(f.server->host());
        net->SetPort(f.server->port());
        net->SetServerTrust(TServerTrust{caFile, {}});
        return [net, t](int i) {
            try {
                const double seq = net->AppServerCall(QStringLiteral("getPrxSeqLancDesp")).toDouble();
                const auto result = core::ServerResult::fromCbor(
                    net->AppServerCall(QStringLiteral("SetLancDesp"), {QVariant::fromValue(postingPacket(seq, t, i).toCbor())}));
                return result.ok() && !result->failed;
            } catch (const ENetError &) {
                return false;
            }
        };
    });
}

// Saves in the clear and over TLS against the same kind of server in one run, alternating, so
// both see the same machine load.
void BM_Save16_TlsAgainstPlain_Sqlite(benchmark::State &state)
{
    TestCertificates certificates;
    if (!certificates.ok()) {
        state.SkipWithError(qPrintable(certificates.error()));
        for (auto _ : state) {
        }
        return;
    }
    SaveFixture plain(TestDatabase::sqlite());
    SaveFixture tls(TestDatabase::sqlite(), {QStringLiteral("--tls-cert"), certificates.serverCertificate(),
                                            QStringLiteral("--tls-key"), certificates.serverKey()});
    for (auto _ : state) {
        std::vector<SaveRun> plainRuns, tlsRuns;
        for (int round = 0; round < 3; ++round) {
            plainRuns.push_back(savesThroughTheConnection(plain, QString()));
            tlsRuns.push_back(savesThroughTheConnection(tls, certificates.caFile()));
        }
        // The best of three alternating rounds: other work on the machine only ever slows a run down.
        const auto best = [](const std::vector<SaveRun> &runs) {
            return *std::max_element(runs.begin(), runs.end(),
                                     [](const SaveRun &a, const SaveRun &b) { return a.perSecond < b.perSecond; });
        };
        const auto failures = [](const std::vector<SaveRun> &runs) {
            int n = 0;
            for (const SaveRun &r : runs)
                n += r.failures;
            return n;
        };
        g_results["tls_plain_per_s"] = best(plainRuns).perSecond;
        g_results["tls_plain_p99_ms"] = best(plainRuns).p99;
        g_results["tls_tls_per_s"] = best(tlsRuns).perSecond;
        g_results["tls_tls_p99_ms"] = best(tlsRuns).p99;
        g_results["tls_failures"] = failures(plainRuns) + failures(tlsRuns);
        state.counters["plain_saves_per_s"] = g_results["tls_plain_per_s"];
        state.counters["tls_saves_per_s"] = g_results["tls_tls_per_s"];
        for (const SaveRun &r : plainRuns)
            if (r.failures)
                state.SkipWithError("some saves failed");
        for (const SaveRun &r : tlsRuns)
            if (r.failures)
                state.SkipWithError("some saves failed");
    }
}

// The same saves the way the server runs them, without the wire: numbers from each thread's
// own connection, changes through the file's group-commit writer on SQLite and in a
// transaction of the thread's connection on PostgreSQL.
SaveRun savesInProcess(SaveFixture &f)
{
    const auto address = *core::DatabaseAddress::parse(f.db.address());
    std::unique_ptr<server::GroupCommitWriter> writer;
    if (!address.isPostgres())
        writer = std::make_unique<server::GroupCommitWriter>(address);
    return runSaves([&, address](int t) {
        auto provider = std::make_shared<server::ConnectionProvider>(address, QStringLiteral("bench-%1").arg(t));
        auto session = std::make_shared<server::SessionInfo>();
        // The demo's operator for every branch, as a signed-in connection would be.
        session->signedIn = true;
        session->operatorName = QStringLiteral("maria");
        return [provider, session, t, w = writer.get()](int i) {
            server::Database &db = provider->get();
            const double seq = double(server::Numbering(db, w).next(server::Numbering::Counter::Posting));
            const core::ChangePacket packet = postingPacket(seq, t, i);
            core::ServerResult r;
            if (w) {
                server::PostingRules::Outcome outcome;
                w->run([&](server::Database &writerDb) { outcome = server::PostingRules(writerDb, *session).save(packet); });
                r = server::PostingRules::answer(outcome);
            } else {
                r = server::PostingRules(db, *session).apply(packet);
            }
            return !r.failed && r.data.toArray().at(0).toMap().value(QStringLiteral("rows")).toArray().isEmpty();
        };
    });
}

void saveBenchmark(benchmark::State &state, bool postgres)
{
    TestDatabase db = postgres ? TestDatabase::postgres() : TestDatabase::sqlite();
    if (!db.available()) {
        state.SkipWithError(qPrintable(db.skipReason()));
        for (auto _ : state) {
        }
        return;
    }
    SaveFixture f(std::move(db));
    const std::string key = postgres ? "postgres" : "sqlite";
    for (auto _ : state) {
        const SaveRun wire = savesOverTheWire(f);
        const SaveRun local = savesInProcess(f);
        g_results[key + "_wire_per_s"] = wire.perSecond;
        g_results[key + "_wire_p50_ms"] = wire.p50;
        g_results[key + "_wire_p99_ms"] = wire.p99;
        g_results[key + "_local_per_s"] = local.perSecond;
        g_results[key + "_local_p99_ms"] = local.p99;
        state.counters["wire_saves_per_s"] = wire.perSecond;
        state.counters["local_saves_per_s"] = local.perSecond;
        state.counters["wire_p99_ms"] = wire.p99;
        if (wire.failures || local.failures)
            state.SkipWithError("some saves failed");
    }
}

void BM_Save16_Sqlite(benchmark::State &state) { saveBenchmark(state, false); }
void BM_Save16_Postgres(benchmark::State &state) { saveBenchmark(state, true); }

} // namespace

BENCHMARK(BM_ListLoad_ServerIntoClientDataSet)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_ListLoad_InProcessQueryAndEncode)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListLoad_Sqlite3Tool)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_Save16_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Save16_Postgres)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Save16_TlsAgainstPlain_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    server::setLogEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto has = [](const char *k) { return g_results.count(k) > 0; };
    std::printf("\n");
    if (has("list_server_min_ms") && has("list_sqlite3_min_ms")) {
        std::printf("list load, 100000 postings, fastest runs: server into ClientDataSet %.1f ms, sqlite3 tool %.1f ms:"
                    " ratio %.2f (goal <= 1.5)\n",
                    g_results["list_server_min_ms"], g_results["list_sqlite3_min_ms"],
                    g_results["list_server_min_ms"] / g_results["list_sqlite3_min_ms"]);
        std::printf("list load, 100000 postings, median runs: server into ClientDataSet %.1f ms, sqlite3 tool %.1f ms:"
                    " ratio %.2f\n",
                    g_results["list_server_median_ms"], g_results["list_sqlite3_median_ms"],
                    g_results["list_server_median_ms"] / g_results["list_sqlite3_median_ms"]);
    }
    if (has("list_call_ms"))
        std::printf("list load split: call %.1f ms (server and transfer %.1f ms, CBOR decoding %.1f ms), SetData %.1f ms\n",
                    g_results["list_call_ms"], g_results["list_receive_ms"], g_results["list_decode_ms"],
                    g_results["list_setdata_ms"]);
    if (has("list_first_byte_ms"))
        std::printf("list load, server and transfer: first byte after %.1f ms, last after %.1f ms\n",
                    g_results["list_first_byte_ms"], g_results["list_receive_ms"]);
    if (has("list_stream_call_ms"))
        std::printf("list load split, streamed packet: call with decoding %.1f ms, SetData %.1f ms;"
                    " the same through a QCborValue tree: %.1f ms\n",
                    g_results["list_stream_call_ms"], g_results["list_stream_setdata_ms"], g_results["list_tree_path_ms"]);
    if (has("list_packet_mb"))
        std::printf("list memory: dataset %.1f MiB, packet %.1f MiB: ratio %.2f (goal <= 3)\n", g_results["list_dataset_mb"],
                    g_results["list_packet_mb"], g_results["list_dataset_mb"] / g_results["list_packet_mb"]);
    for (const char *k : {"sqlite", "postgres"}) {
        const std::string key(k);
        if (!g_results.count(key + "_wire_per_s"))
            continue;
        std::printf("saving on %s, %d connections: %.0f/s over the wire, %.0f/s in-process: ratio %.2f (goal >= 0.70);"
                    " p50 %.2f ms, p99 %.2f ms (goal <= 20); in-process p99 %.2f ms\n",
                    k, kSaveConnections, g_results[key + "_wire_per_s"], g_results[key + "_local_per_s"],
                    g_results[key + "_wire_per_s"] / g_results[key + "_local_per_s"], g_results[key + "_wire_p50_ms"],
                    g_results[key + "_wire_p99_ms"], g_results[key + "_local_p99_ms"]);
    }
    if (has("tls_failures") && g_results["tls_failures"] > 0)
        std::printf("saving through TNetConnection: some saves failed, the TLS figures below do not count\n");
    if (has("tls_plain_per_s"))
        std::printf("saving on sqlite through TNetConnection, %d connections, same run, best of 3: %.0f/s in the clear (p99 %.2f ms),"
                    " %.0f/s over TLS (p99 %.2f ms): TLS costs %.1f%% of the rate (goal <= 10%%)\n",
                    kSaveConnections, g_results["tls_plain_per_s"], g_results["tls_plain_p99_ms"],
                    g_results["tls_tls_per_s"], g_results["tls_tls_p99_ms"],
                    100.0 * (1.0 - g_results["tls_tls_per_s"] / g_results["tls_plain_per_s"]));
    return 0;
}
