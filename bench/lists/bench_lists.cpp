// Not a test: the expense list at 10,000, 100,000 and (with --with-1m) 1,000,000 postings, end
// to end into the client dataset (GetLancamentos through TNetConnection and PacketLoader,
// against the real server), each figure a ratio from one run:
//  - whether the list loads at all (the longest list that loads);
//  - list on SQLite / the sqlite3 tool running the server's own SELECT (goal <= 1.2);
//  - list on PostgreSQL / psql running the same SELECT (goal <= 1.3), with --pg URL or
//    GESTAO_TEST_PG_URL;
//  - client memory of the loaded list / its packet: RSS growth once the answer is gone (goal
//    <= 2.0) and the peak while answer and dataset coexist (goal <= 2.5).
// Each side of a time ratio runs several times, alternating; the ratio of the fastest runs is
// what the code can do, the ratio of the medians what a typical run saw.
// --split adds where the time goes: the server's reading, its encoding and the client's
// decoding, each alone in this process.
//   bench_lists [--with-1m] [--pg URL] [--runs N] [--sizes 10000,100000] [--split]
#include "core/packetencoder.h"
#include "host/data/clientdataset.h"
#include "../listfields.h"
#include "host/data/packetloader.h"
#include "host/net/netconnection.h"
#include "host/session.h"
#include "core/databaseaddress.h"
#include "core/listanswer.h"
#include "core/packetstream.h"
#include "server/rules/listingrules.h"
#include "server/storage/connectionprovider.h"
#include "server/storage/database.h"
#include "server/storage/dialect.h"
#include "server/storage/postinglistreader.h"
#include "support/serverprocess.h"
#include "support/testdatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using core::FieldType;

namespace {

// Spread over three and a half years of days, as years of postings are.
constexpr int kDays = 1280;

struct Options
{
    std::vector<int> sizes{10000, 100000};
    QString pgUrl;
    int runs = 5;
    bool split = false;
};

struct Times
{
    double min = 0;
    double median = 0;
};

Times summary(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

// Resident memory, and its peak since the last reset (the kernel's high-water mark).
qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}
qint64 peakResidentBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// The database of one run: the demo data, the server on it and n postings in all.
class ListDatabase
{
public:
    ListDatabase(TestDatabase database, int postings) : m_db(std::move(database)), m_postings(postings)
    {
        m_to = QDate::currentDate().addDays(30);
        m_from = m_to.addDays(-kDays - 60);
        m_server = std::make_unique<ServerProcess>(m_db.address(), true);
        if (!m_server->start(120000))
            qFatal("servidor: %s", qPrintable(m_server->error()));
        fill();
    }

    bool isPostgres() const { return m_db.isPostgres(); }
    const ServerProcess &server() const { return *m_server; }
    QDate from() const { return m_from; }
    QDate to() const { return m_to; }

    // The SELECT the server runs for the list of the whole period, with its values in place.
    QString serverSelect() const
    {
        server::PostingListReader::Filter filter;
        filter.from = m_from;
        filter.to = m_to;
        QVariantList values;
        const QString marked = server::Dialect(isPostgres()).sql(server::PostingListReader::sqlText(filter, &values));
        QString sql;
        int next = 0;
        for (const QChar c : marked) {
            if (c == u'?')
                sql += u'\'' + values.value(next++).toString() + u'\''; // the bench's own dates
            else
                sql += c;
        }
        return sql + u';';
    }

    // The same SELECT by the database's own command-line tool, its rows written to /dev/null.
    double toolMs() const
    {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        if (isPostgres())
            p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                                             QStringLiteral("-t"), QStringLiteral("-d"), m_db.address(),
                                             QStringLiteral("-c"), serverSelect()});
        else
            p.start(QStringLiteral("sqlite3"), {m_db.address(), serverSelect()});
        p.waitForFinished(-1);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            qFatal("%s falhou: %s", isPostgres() ? "psql" : "sqlite3", p.readAllStandardError().constData());
        return t.nsecsElapsed() / 1e6;
    }

private:
    void fill()
    {
        const int existing = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP")).toInt();
        const int n = m_postings - existing;
        const QString from = m_from.addDays(30).toString(u"yyyy-MM-dd");
        const QString columns = QStringLiteral(
            "INSERT INTO LANCDESP (NRSEQLANCDESP, CDTIPODESP, DSLANCDESP, CDEMPRESA, CDFILIAL, CDCENTCUST,"
            " DTLANCDESP, VRLANCDESP, NRLANCCONT, DTINCLUSAO, CDOPERADOR) ");
        QString sql;
        if (isPostgres())
            sql = columns + QStringLiteral(
                      "SELECT 100000 + i, 1 + i % 8, 'Despesa de teste número ' || i || ' com descrição de tamanho médio',"
                      " '01', '0001', '0001', DATE '%1' + (i % %2), 100 + (i::bigint * 37) % 100000,"
                      " lpad((5000 + i)::text, 12, '0'), TIMESTAMP '2026-01-01 09:00:00', 'BENCH'"
                      " FROM generate_series(1, %3) AS i")
                      .arg(from).arg(kDays).arg(n);
        else
            sql = QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) ").arg(n)
                + columns
                + QStringLiteral(
                      "SELECT 100000 + i, 1 + i % 8, 'Despesa de teste número ' || i || ' com descrição de tamanho médio',"
                      " '01', '0001', '0001', date('%1', '+' || (i % %2) || ' days'), 100 + (i * 37) % 100000,"
                      " substr('000000000000' || (5000 + i), -12), '2026-01-01 09:00:00', 'BENCH' FROM s")
                      .arg(from).arg(kDays);
        QString error;
        if (n > 0 && !m_db.exec(sql, {}, &error))
            qFatal("gerar lançamentos: %s", qPrintable(error));
        // Read from a database at rest, as on a working day: SQLite's log copied back and
        // emptied, PostgreSQL's statistics and visibility map up to date.
        if (isPostgres()) {
            m_db.exec(QStringLiteral("VACUUM ANALYZE LANCDESP"));
        } else if (!m_db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, &error)) {
            qFatal("checkpoint: %s", qPrintable(error));
        }
        m_db.closeConnections();
    }

    TestDatabase m_db;
    int m_postings;
    QDate m_from, m_to;
    std::unique_ptr<ServerProcess> m_server;
};

// The workstation's side: GetLancamentos of the whole period into a dataset.
class ListClient
{
public:
    explicit ListClient(const ListDatabase &db) : m_db(db)
    {
        Session::instance().sessionToken = db.server().sessionToken();
        m_net.ServerName = QStringLiteral("QVR56200.rdmLancDesp");
        m_net.SetHost(db.server().host());
        m_net.SetPort(db.server().port());
        m_net.SetConnected(true);
    }

    // Empty when it loaded, else why not.
    QString load(ClientDataSet &cds)
    {
        const QVariantList args{QDateTime(m_db.from(), QTime(0, 0)), QDateTime(m_db.to(), QTime(0, 0)), -0.001, 0.001,
                                QStringLiteral("T"), QStringLiteral("T"), QString()};
        try {
            PacketLoader loader(cds);
            auto packet = m_net.AppServerCallPacket(QStringLiteral("GetLancamentos"), args, &loader);
            if (!packet)
                return packet.error();
            loader.finish(std::move(packet).value());
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

private:
    const ListDatabase &m_db;
    TNetConnection m_net;
};

// The bytes of the list's packet as the server writes them: its encoder over the same rows.
qint64 packetBytes(const ClientDataSet &cds)
{
    core::FieldList fields;
    for (int c = 0; c < cds.FieldCount(); ++c)
        fields.append(cds.FieldAt(c).Def());
    core::PacketEncoder out(fields);
    for (int r = 0; r < cds.RecordCount(); ++r) {
        out.beginRow(cds.FieldCount());
        for (int c = 0; c < cds.FieldCount(); ++c) {
            RowStore::CellView cell;
            if (!cds.ViewAt(r, c, cell)) {
                out.null();
                continue;
            }
            switch (fields[c].type) {
            case FieldType::String: out.utf8Text(QByteArrayView(cell.text.data(), qsizetype(cell.text.size()))); break;
            case FieldType::DateTime: out.day(QDate::fromJulianDay(cell.julianDay)); break;
            case FieldType::Integer: out.number(double(cell.integer)); break;
            default: out.number(cell.number); break;
            }
        }
        out.endRow();
    }
    return out.finish().size();
}

struct Result
{
    QString engine;
    int postings = 0;
    QString failure; // empty: loaded
    Times list, tool;
    double packetMiB = 0, growthMiB = 0, peakMiB = 0;
    // Where the time goes, each part alone in this process (fastest runs): the server's reading
    // of the rows, its reading with the encoding of the answer in parts, the client's decoding
    // of those parts.
    double readMs = 0, encodeMs = 0, decodeMs = 0;
};

// The parts of a list load one by one, in-process, on the same database.
void split(const ListDatabase &db, const QString &address, int runs, Result &r)
{
    server::ConnectionProvider provider(*core::DatabaseAddress::parse(address), QStringLiteral("bench-lists"));
    server::PostingListReader::Filter filter;
    filter.from = db.from();
    filter.to = db.to();
    server::ListingRules::Criteria criteria;
    criteria.from = db.from();
    criteria.to = db.to();
    criteria.branches = QStringLiteral("T");
    std::vector<double> read, encode, decode;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        {
            auto reader = server::PostingListReader::open(provider.get(), filter);
            qint64 bytes = 0;
            while (reader->next()) {
                for (const auto c : {server::PostingListReader::Description, server::PostingListReader::Company,
                                     server::PostingListReader::AccountingNumber, server::PostingListReader::Branch,
                                     server::PostingListReader::Centre})
                    bytes += reader->utf8(c).size();
                bytes += reader->integer(server::PostingListReader::Cents) + reader->day(server::PostingListReader::Day).day();
            }
            if (bytes == 0)
                qFatal("nenhuma linha lida");
        }
        read.push_back(t.nsecsElapsed() / 1e6);
        // The answer in parts, as the server makes it for the workstation.
        std::vector<QByteArray> frames;
        t.restart();
        const QByteArray closing = server::ListingRules(provider.get(), server::BranchAccess::everything(), {},
                                                        [&](const QByteArray &packet) {
                                                            frames.push_back(core::encodedPartPrefix(7) + packet);
                                                            return true;
                                                        })
                                       .list(criteria);
        encode.push_back(t.nsecsElapsed() / 1e6);
        frames.push_back(core::encodedResponsePrefix(7) + closing);
        t.restart();
        {
            ClientDataSet cds;
            addListFields(cds);
            PacketLoader loader(cds);
            core::ListAnswerReader answer(7, &loader);
            for (const QByteArray &frame : frames) {
                if (answer.take(frame) == core::ListAnswerReader::Step::Malformed)
                    qFatal("resposta malformada: %s", qPrintable(answer.error()));
            }
            if (answer.response().failed || !answer.response().rowsInSink)
                qFatal("resposta não decodificada direto no conjunto de dados");
            loader.finish(std::move(answer.response().packet));
            if (cds.RecordCount() != r.postings)
                qFatal("%d linhas decodificadas", cds.RecordCount());
        }
        decode.push_back(t.nsecsElapsed() / 1e6);
    }
    r.readMs = summary(read).min;
    r.encodeMs = summary(encode).min;
    r.decodeMs = summary(decode).min;
}

Result measure(TestDatabase database, int postings, int runs, bool withSplit)
{
    Result r;
    r.engine = database.isPostgres() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
    r.postings = postings;
    std::fprintf(stderr, "%s, %d postings: generating...\n", qPrintable(r.engine), postings);
    const QString address = database.address();
    ListDatabase db(std::move(database), postings);
    ListClient client(db);
    {
        // Once for the caches on both sides, and to see whether it loads at all.
        ClientDataSet cds;
        addListFields(cds);
        r.failure = client.load(cds);
        if (r.failure.isEmpty() && cds.RecordCount() != postings)
            r.failure = QStringLiteral("%1 rows arrived").arg(cds.RecordCount());
        if (!r.failure.isEmpty())
            return r;
    }
    db.toolMs();
    std::vector<double> list, tool;
    for (int i = 0; i < runs; ++i) {
        tool.push_back(db.toolMs());
        QElapsedTimer t;
        t.start();
        {
            ClientDataSet cds;
            addListFields(cds);
            const QString failure = client.load(cds);
            if (!failure.isEmpty())
                qFatal("%s", qPrintable(failure));
        }
        list.push_back(t.nsecsElapsed() / 1e6);
    }
    r.list = summary(list);
    r.tool = summary(tool);

    // Memory: the resident set before, at its peak during the load, and once the answer is gone.
    ClientDataSet kept;
    addListFields(kept);
    malloc_trim(0);
    const qint64 before = residentBytes();
    const bool peakKnown = resetPeak();
    if (!client.load(kept).isEmpty())
        qFatal("a carga falhou");
    const qint64 peak = peakResidentBytes();
    malloc_trim(0);
    const qint64 after = residentBytes();
    r.growthMiB = double(after - before) / 1048576.0;
    r.peakMiB = peakKnown ? double(peak - before) / 1048576.0 : 0;
    r.packetMiB = double(packetBytes(kept)) / 1048576.0;
    if (withSplit)
        split(db, address, runs, r);
    return r;
}

void print(const Result &r)
{
    const QString size = QLocale(QLocale::English).toString(r.postings);
    if (!r.failure.isEmpty()) {
        std::printf("%-10s list of %9s postings: does NOT load: %s\n", qPrintable(r.engine), qPrintable(size),
                    qPrintable(r.failure));
        return;
    }
    const bool pg = r.engine == u"PostgreSQL";
    std::printf("%-10s list of %9s postings: %8.1f ms into the dataset, %s %8.1f ms (fastest runs): ratio %.2f"
                " (goal <= %s); medians %.1f / %.1f ms: ratio %.2f\n",
                qPrintable(r.engine), qPrintable(size), r.list.min, pg ? "psql   " : "sqlite3", r.tool.min,
                r.list.min / r.tool.min, pg ? "1.3" : "1.2", r.list.median, r.tool.median, r.list.median / r.tool.median);
    std::printf("%-10s list of %9s postings: client memory %.1f MiB for a packet of %.1f MiB: ratio %.2f (goal <= 2.0);"
                " peak %.1f MiB: ratio %.2f (goal <= 2.5)\n",
                qPrintable(r.engine), qPrintable(size), r.growthMiB, r.packetMiB, r.growthMiB / r.packetMiB, r.peakMiB,
                r.peakMiB / r.packetMiB);
    if (r.encodeMs > 0)
        std::printf("%-10s list of %9s postings, in-process: server reads the rows in %.1f ms, reads and encodes"
                    " the answer in %.1f ms; client decodes it into the dataset in %.1f ms\n",
                    qPrintable(r.engine), qPrintable(size), r.readMs, r.encodeMs, r.decodeMs);
}

Options parse(const QStringList &args)
{
    Options o;
    o.pgUrl = qEnvironmentVariable("GESTAO_TEST_PG_URL");
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--with-1m") {
            o.sizes.push_back(1000000);
        } else if (a == u"--split") {
            o.split = true;
        } else if (a == u"--pg" && i + 1 < args.size()) {
            o.pgUrl = args[++i];
        } else if (a == u"--runs" && i + 1 < args.size()) {
            o.runs = std::max(1, args[++i].toInt());
        } else if (a == u"--sizes" && i + 1 < args.size()) {
            o.sizes.clear();
            for (const QString &s : args[++i].split(u',', Qt::SkipEmptyParts))
                o.sizes.push_back(s.toInt());
        } else {
            std::fprintf(stderr, "uso: bench_lists [--with-1m] [--pg URL] [--runs N] [--sizes 10000,100000] [--split]\n");
            std::exit(2);
        }
    }
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const Options options = parse(app.arguments());
    if (!options.pgUrl.isEmpty())
        qputenv("GESTAO_TEST_PG_URL", options.pgUrl.toUtf8());

    std::vector<Result> results;
    for (const bool postgres : {false, true}) {
        if (postgres && options.pgUrl.isEmpty()) {
            std::printf("PostgreSQL: skipped (give --pg URL or set GESTAO_TEST_PG_URL)\n");
            continue;
        }
        for (const int n : options.sizes) {
            TestDatabase db = postgres ? TestDatabase::postgres() : TestDatabase::sqlite();
            if (!db.available())
                qFatal("%s", qPrintable(db.skipReason()));
            // Every size as many times: at 1M a run takes a second or two, while generating the
            // postings takes minutes, and a busy machine spoils single runs.
            results.push_back(measure(std::move(db), n, options.runs, options.split));
            print(results.back());
            std::fflush(stdout);
        }
    }
    std::printf("\n");
    for (const QString &engine : {QStringLiteral("SQLite"), QStringLiteral("PostgreSQL")}) {
        int longest = 0;
        bool any = false;
        for (const Result &r : results) {
            if (r.engine != engine)
                continue;
            any = true;
            if (r.failure.isEmpty())
                longest = std::max(longest, r.postings);
        }
        if (any)
            std::printf("%-10s longest list that loads, of those tried: %s postings%s\n", qPrintable(engine),
                        qPrintable(QLocale(QLocale::English).toString(longest)),
                        longest >= 1000000 ? " (1,000,000 loads)" : "");
    }
    return 0;
}
