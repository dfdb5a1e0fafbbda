// Whole requests against the dispatcher on an in-memory demo database: argument decoding,
// selection strings, change packets and the rules behind them must answer every input with a
// result or a fault, never a crash.
#include "core/framing.h"
#include "server/app/log.h"
#include "server/dispatch/dispatcher.h"
#include "server/net/connectionlimits.h"
#include "server/seed/demooperators.h"
#include "server/seed/demoseed.h"
#include "server/storage/connectionprovider.h"
#include "server/storage/database.h"
#include "server/storage/migrations.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdlib>
#include <memory>

namespace {

server::ConnectionProvider *g_connection = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Kept until the process ends, never destroyed: libFuzzer exits from inside its loop, after
    // Qt's own statics may be gone.
    new QCoreApplication(*argc, *argv);
    server::setLogEnabled(false);
    auto address = core::DatabaseAddress::parse(QStringLiteral(":memory:"));
    g_connection = new server::ConnectionProvider(*address, QStringLiteral("fuzz"));
    server::Database &db = g_connection->get();
    server::Migrations::upgrade(db);
    server::DemoSeed::seedIfEmpty(db, QDate::currentDate());
    server::DemoOperators::seedIfNone(db);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // As a connection reads a request: its shape is checked before it is decoded.
    QCborValue item;
    QString error;
    if (!core::checkItemShape(bytes, server::ConnectionLimits().requestShape, &error))
        return 0;
    if (!core::decodeSingleItem(bytes, &item, &error))
        return 0;
    // Each input starts signed in as the demo's operator for every branch, so the methods
    // themselves are reached.
    server::SessionInfo session;
    session.signedIn = true;
    session.operatorName = QStringLiteral("maria");
    server::Dispatcher dispatcher(*g_connection, session);
    const server::Reply reply = dispatcher.handleItem(item);
    // The answer must itself be one valid frame holding a response.
    core::FrameReader reader;
    reader.append(reply.frame());
    QCborValue back;
    if (reader.next(&back) != core::FrameReader::Status::Item || !core::RpcResponse::fromCbor(back).ok())
        std::abort();
    return 0;
}
