#pragma once

#include "serverprocess.h"
#include "testdatabase.h"
#include "wireclient.h"

#include <QTest>

#include <memory>

// A database of the given kind ("sqlite" or "postgres") with the real server on it. The
// database outlives the server.
struct DemoServer
{
    TestDatabase db;
    std::unique_ptr<ServerProcess> server;

    explicit DemoServer(const QString &kind) : db(TestDatabase::create(kind)) {}
    ~DemoServer() { server.reset(); }

    bool start(bool demo = true)
    {
        server = std::make_unique<ServerProcess>(db.address(), demo);
        return server->start();
    }
    bool connect(WireClient &client) const { return client.connectTo(server->host(), server->port()); }
};

// In a test function: skips when the kind is not available, fails when the server does not
// start. Declares `name` (a DemoServer) in the calling scope.
#define GESTAO_DEMO_SERVER(name, kind)                                                            \
    DemoServer name(kind);                                                                        \
    if (!name.db.available())                                                                     \
        QSKIP(qPrintable(name.db.skipReason()));                                                  \
    QVERIFY2(name.start(), qPrintable(name.server->error()))

// Adds the rows "sqlite" and, always, "postgres" (skipped at run time without
// GESTAO_TEST_PG_URL) to a _data() function with a "kind" column. Use it after QTest::addColumn
// of any other columns.
inline void addDatabaseKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}
