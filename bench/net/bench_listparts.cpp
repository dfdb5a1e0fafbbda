// A list answer in one frame (what a client that asks for no parts gets) against the same list
// in parts, on an SQLite database of generated postings, the real server in its own process:
//   bench_listparts [ROWS] [postgres]   (100000 by default; 1000000 for the long list;
//                                        postgres: on GESTAO_TEST_PG_URL instead of SQLite)
// Prints, for each way, the time to the first byte and to the last, the time into a client
// dataset, and the client's peak memory above what it held before the call; then their ratios.
#include "host/data/clientdataset.h"
#include "host/data/packetloader.h"
#include "host/net/netconnection.h"
#include "host/session.h"
#include "core/framing.h"
#include "core/packetstream.h"
#include "core/rpcmessage.h"
#include "core/wirevalue.h"
#include "support/serverprocess.h"
#include "support/testdatabase.h"
#include "support/wireclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The period asked for. The generated postings run from 2024-01-01 to 2026-09-26 (999 days later),
// so all of them fall inside it.
const QDate kFrom(2024, 1, 1);
const QDate kTo(2026, 12, 31);

// Reads one figure, in kB, from the kernel's status text. The key includes its colon: for "VmRSS:
// 51200 kB" the key is cut off, the rest trimmed, and the first word gives 51200. Returns -1 when
// the file can't be opened or no line starts with the key.
qint64 statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Starts a new peak: the kernel's high-water mark goes back to what is resident now.
void resetPeak()
{
    // Freed heap goes back to the system first, so the new peak starts from memory really in use
    // and not from leftovers of the previous round.
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The same seven values, in the same order, that load() hands to AppServerCallPacket. Change both
// together, or the two ways no longer fetch the same list.
QCborArray wireArgs()
{
    QCborArray args;
    for (const QVariant &v : QVariantList{QDateTime(kFrom, QTime(0, 0)), QDateTime(kTo, QTime(0, 0)), -0.001, 0.001,
                                          QStringLiteral("T"), QStringLiteral("T"), QString()})
        args.append(core::variantToWire(v));
    return args;
}

struct Times
{
    // Both count from just before the request is encoded and sent; the connection is already open
    // by then.
    double firstByteMs = 0;
    double lastByteMs = 0;
};

// The bare exchange: one request, every frame of the answer read (not decoded).
Times exchange(const ServerProcess &server, bool parts)
{
    WireClient c;
    if (!c.connectTo(server.host(), server.port()))
        qFatal("connect failed");
    core::RpcRequest r{1000, QStringLiteral("QVR56200.rdmLancDesp"), QStringLiteral("GetLancamentos"), wireArgs()};
    r.parts = parts;
    // Collects the raw bytes and hands out whole frame bodies. The loop asks it first and turns to
    // the socket only when no complete frame is left in it.
    core::FrameReader frames;
    QElapsedTimer t;
    t.start();
    c.sendRaw(core::encodeFrame(r.toCbor()));
    Times out;
    // Marks that nothing has arrived yet; the first wait on the socket replaces it.
    out.firstByteMs = -1;
    while (true) {
        QByteArray body;
        const auto status = frames.nextBody(&body);
        if (status == core::FrameReader::Status::Error)
            qFatal("frame error");
        if (status == core::FrameReader::Status::Item) {
            // 0x64 is the CBOR head of a four-byte text, so this looks for the key "part". It
            // counts only within the first 16 bytes, since the same bytes further in could belong
            // to the content. A frame without it ends the answer, which in the one-frame way is
            // the very first.
            if (!body.contains(QByteArrayLiteral("\x64part")) || body.indexOf(QByteArrayLiteral("\x64part")) > 16)
                break;
            // One read may have brought several frames, so the reader is asked again before
            // waiting for bytes that may already be here.
            continue;
        }
        c.socket().waitForReadyRead(30000);
        if (out.firstByteMs < 0)
            out.firstByteMs = t.nsecsElapsed() / 1e6;
        frames.append(c.socket().readAll());
    }
    out.lastByteMs = t.nsecsElapsed() / 1e6;
    return out;
}

struct Load
{
    // Covers more than the exchange: the clock starts before the connection is made and stops once
    // the rows are in the dataset and the connection objects are gone.
    double ms = 0;
    double peakMb = 0;
    double keptMb = 0;
    int rows = 0;
};

// Into a client dataset. One frame: the bytes received whole, then decoded (what the
// workstation did before it read parts); in parts: the workstation's own call.
Load load(const ServerProcess &server, bool parts)
{
    // Must come before the baseline is read: it trims the heap, and both memory figures are
    // differences from that trimmed state.
    resetPeak();
    const qint64 before = statusKb("VmRSS:");
    Load out;
    // Lives outside both branches, so the loaded rows are still held when the kept memory is
    // measured, while the connection, the loader and the answer are not.
    ClientDataSet cds;
    QElapsedTimer t;
    t.start();
    if (parts) {
        TNetConnection net;
        net.ServerName = QStringLiteral("QVR56200.rdmLancDesp");
        net.SetHost(server.host());
        net.SetPort(server.port());
        PacketLoader loader(cds);
        auto packet = net.AppServerCallPacket(QStringLiteral("GetLancamentos"),
                                              {QDateTime(kFrom, QTime(0, 0)), QDateTime(kTo, QTime(0, 0)), -0.001,
                                               0.001, QStringLiteral("T"), QStringLiteral("T"), QString()},
                                              &loader);
        if (!packet)
            qFatal("GetLancamentos: %s", qPrintable(packet.error()));
        loader.finish(std::move(packet).value());
    } else {
        WireClient c;
        if (!c.connectTo(server.host(), server.port()))
            qFatal("connect failed");
        core::RpcRequest r{1000, QStringLiteral("QVR56200.rdmLancDesp"), QStringLiteral("GetLancamentos"), wireArgs()};
        core::FrameReader frames;
        c.sendRaw(core::encodeFrame(r.toCbor()));
        QByteArray body;
        // The whole body has to be in memory before decoding starts, so this way's peak holds the
        // received bytes and the decoded rows together.
        while (frames.nextBody(&body) != core::FrameReader::Status::Item) {
            c.socket().waitForReadyRead(30000);
            frames.append(c.socket().readAll());
        }
        PacketLoader loader(cds);
        auto response = core::decodePacketResponse(body, &loader);
        // Lets go of the received bytes before finish, so that they don't add to whatever finish
        // needs.
        body = QByteArray();
        if (!response || response->failed)
            qFatal("GetLancamentos: %s", qPrintable(response ? response->error : response.error()));
        loader.finish(std::move(response).value().packet);
    }
    out.ms = t.nsecsElapsed() / 1e6;
    out.rows = cds.RecordCount();
    // Read before the trim and converted from kB to MiB: a baseline of 40960 and a peak of 143360
    // give 100.0.
    out.peakMb = (statusKb("VmHWM:") - before) / 1024.0;
    // Without this, heap that was freed but not yet returned would count as kept by the dataset.
    malloc_trim(0);
    out.keptMb = (statusKb("VmRSS:") - before) / 1024.0;
    return out;
}

// Sorts its own copy, leaving the caller's order alone. The vector must not be empty. Five values
// give the third; an even count gives the upper of the two middle ones.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const bool postgres = argc > 2 && QByteArray(argv[2]) == "postgres";
    TestDatabase db = postgres ? TestDatabase::postgres() : TestDatabase::sqlite();
    if (!db.available())
        qFatal("%s", qPrintable(db.skipReason()));
    // The answer limit is left at its default; a one-frame list above 64 MiB is refused.
    ServerProcess server(db.address(), true);
    if (!server.start())
        qFatal("server: %s", qPrintable(server.error()));
    // Set before the first request, as neither exchange() nor load() passes a token of its own.
    Session::instance().sessionToken = server.sessionToken();
    {
        QSqlDatabase sql = db.open();
        QSqlQuery q(sql);
        const QString insert = QStringLiteral(
            " INSERT INTO LANCDESP (NRSEQLANCDESP, CDTIPODESP, DSLANCDESP, CDEMPRESA, CDFILIAL, CDCENTCUST,"
            " DTLANCDESP, VRLANCDESP, NRLANCCONT, DTINCLUSAO, CDOPERADOR)");
        // For I = 7: number 1007, type 8, date 2024-01-08, value 359, accounting number
        // 000000005007. In the SQLite text arg() is applied to the WITH part alone, before
        // joining, so the '%012d' further on is not taken for a place marker.
        const bool ok = postgres
            ? q.exec(insert + QStringLiteral(
                         " SELECT 1000 + I, 1 + I % 8, 'Despesa de teste número ' || I || ' com descrição de tamanho médio',"
                         " '01', '0001', '0001', DATE '2024-01-01' + (I % 1000), 100 + (I * 37) % 100000,"
                         " lpad((5000 + I)::text, 12, '0'), TIMESTAMP '2026-01-01 09:00:00', 'BENCH'"
                         " FROM generate_series(1, %1) AS N(I)")
                                  .arg(rows - 38))
            : q.exec(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1)").arg(rows - 38)
                     + insert
                     + QStringLiteral(
                         " SELECT 1000 + I, 1 + I % 8, 'Despesa de teste número ' || I || ' com descrição de tamanho médio',"
                         " '01', '0001', '0001', date('2024-01-01', '+' || (I % 1000) || ' days'), 100 + (I * 37) % 100000,"
                         " printf('%012d', 5000 + I), '2026-01-01 09:00:00', 'BENCH' FROM N"));
        if (!ok)
            qFatal("insert failed: %s", qPrintable(q.lastError().text()));
        // Gives the planner statistics that include the rows just inserted.
        if (postgres)
            q.exec(QStringLiteral("ANALYZE LANCDESP"));
        // Copies SQLite's write-ahead log into the database file and empties it, so the measured
        // reads don't have to go through the log.
        if (!postgres)
            q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        // The statement is released before the connections are closed.
        q.finish();
        db.closeConnections();
    }
    std::printf("%d postings, %s\n", rows, postgres ? "PostgreSQL" : "SQLite");
    // Decided from the row count alone, without asking the server. At 1000000 rows the one-frame
    // way is left out and only the parts are measured.
    const bool oneFrameFits = rows <= 250000;
    for (bool parts : {false, true}) {
        if (!parts && !oneFrameFits) {
            std::printf("one frame: refused (over 64 MiB)\n");
            continue;
        }
        std::vector<double> first, last, total;
        Load l;
        // The bare exchange and the full load alternate, each on a new connection. Times are
        // medians of the five rounds, whereas l is overwritten, so rows, peak and kept memory are
        // those of the last round.
        for (int i = 0; i < 5; ++i) {
            const Times t = exchange(server, parts);
            first.push_back(t.firstByteMs);
            last.push_back(t.lastByteMs);
            l = load(server, parts);
            total.push_back(l.ms);
        }
        std::printf("%-9s first byte %8.1f ms  last byte %8.1f ms  into the dataset %8.1f ms  rows %d  "
                    "peak +%.1f MiB  kept +%.1f MiB\n",
                    parts ? "parts" : "one frame", median(first), median(last), median(total), l.rows, l.peakMb,
                    l.keptMb);
    }
    server.stop();
    return 0;
}
