#include "core/databaseaddress.h"

#include <QtTest>

using core::DatabaseAddress;

// The addresses the workstation (its shared database) and the application server (--database)
// are given, read by the one parser both use: stored configurations, the README's examples and
// the systemd default must keep reading as they do here.
class tst_DatabaseAddress : public QObject
{
    Q_OBJECT

private slots:
    void shouldReadTheAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("sqlitePath");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("redacted");

        QTest::newRow("sqlite path") << "/var/lib/gestao-appserver/gestao.db" << false
                                     << "/var/lib/gestao-appserver/gestao.db" << "" << 0 << "" << "" << ""
                                     << "" << "/var/lib/gestao-appserver/gestao.db";
        QTest::newRow("sqlite relative path") << "dados/demo.db" << false << "dados/demo.db" << "" << 0 << ""
                                              << "" << "" << "" << "dados/demo.db";
        QTest::newRow("sqlite path with spaces") << "  /home/maria/meus dados/demo.db " << false
                                                 << "/home/maria/meus dados/demo.db" << "" << 0 << "" << ""
                                                 << "" << "" << "/home/maria/meus dados/demo.db";
        QTest::newRow("sqlite: prefix") << "sqlite:/srv/gestao.db" << false << "/srv/gestao.db" << "" << 0 << ""
                                        << "" << "" << "" << "/srv/gestao.db";
        QTest::newRow("sqlite in memory") << ":memory:" << false << ":memory:" << "" << 0 << "" << "" << ""
                                          << "" << ":memory:";
        QTest::newRow("url") << "postgresql://gestao@127.0.0.1:5432/gestao" << true << "" << "127.0.0.1" << 5432
                             << "gestao" << "gestao" << "" << ""
                             << "postgresql://gestao@127.0.0.1:5432/gestao";
        QTest::newRow("url with password and option")
            << "postgresql://gestor:s3gr%40do@db.local:5433/empresa?sslmode=require" << true << ""
            << "db.local" << 5433 << "empresa" << "gestor" << "s3gr@do" << "sslmode=require"
            << "postgresql://gestor:***@db.local:5433/empresa";
        QTest::newRow("postgres scheme") << "postgres://u@h/db" << true << "" << "h" << 0 << "db" << "u" << ""
                                         << "" << "postgresql://u@h/db";
        QTest::newRow("host and port in the query")
            << "postgresql:///gestao?host=db.local&port=6432&user=gestao" << true << "" << "db.local" << 6432
            << "gestao" << "gestao" << "" << "" << "postgresql://gestao@db.local:6432/gestao";
        QTest::newRow("socket directory") << "postgresql://gestao@/gestao?host=/var/run/postgresql" << true << ""
                                          << "/var/run/postgresql" << 0 << "gestao" << "gestao" << "" << ""
                                          << "postgresql://gestao@/gestao?host=/var/run/postgresql";
        QTest::newRow("password in the query")
            << "postgresql://db/gestao?user=gestao&password=segredo&connect_timeout=5" << true << "" << "db" << 0
            << "gestao" << "gestao" << "segredo" << "connect_timeout=5" << "postgresql://gestao:***@db/gestao";
        QTest::newRow("no database: the user's") << "postgresql://maria@db" << true << "" << "db" << 0 << "maria"
                                                 << "maria" << "" << "" << "postgresql://maria@db/maria";
        QTest::newRow("no database, no user") << "postgresql://db" << true << "" << "db" << 0 << "postgres" << ""
                                              << "" << "" << "postgresql://db/postgres";
        QTest::newRow("two options") << "postgresql://db/g?sslmode=verify-full&sslrootcert=/etc/ca.pem" << true
                                     << "" << "db" << 0 << "g" << "" << "" << "sslmode=verify-full;sslrootcert=/etc/ca.pem"
                                     << "postgresql://db/g";
    }
    void shouldReadTheAddress()
    {
        QFETCH(QString, text);
        const auto a = DatabaseAddress::parse(text);
        QVERIFY2(a.ok(), qPrintable(a.error()));
        QFETCH(bool, postgres);
        QCOMPARE(a->isPostgres(), postgres);
        QCOMPARE(a->dialect(), postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite"));
        QTEST(a->sqlitePath, "sqlitePath");
        QTEST(a->host, "host");
        QTEST(a->port, "port");
        QTEST(a->database, "database");
        QTEST(a->user, "user");
        QTEST(a->password, "password");
        QTEST(a->connectOptions, "options");
        QTEST(a->redacted(), "redacted");
        QTEST(DatabaseAddress::redact(text), "redacted");
    }

    void shouldRefuseTheAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << "" << "endereço do banco de dados vazio";
        QTest::newRow("blank") << "   " << "endereço do banco de dados vazio";
        QTest::newRow("sqlite: alone") << "sqlite:" << "caminho do arquivo SQLite vazio";
        QTest::newRow("other scheme") << "mysql://x:segredo@y/z"
                                      << "endereço de banco de dados não suportado: mysql://x:***@y/z";
        QTest::newRow("unknown option") << "postgresql://h/db?options=-c%20x"
                                        << "opção desconhecida na URL do PostgreSQL: options";
        QTest::newRow("option smuggling a setting") << "postgresql://h/db?sslmode=a;b"
                                                    << "opção sslmode inválida na URL do PostgreSQL";
        QTest::newRow("port not a number") << "postgresql://h/db?port=abc"
                                           << "porta inválida na URL do PostgreSQL";
        QTest::newRow("port out of range") << "postgresql://h/db?port=70000"
                                           << "porta inválida na URL do PostgreSQL";
        QTest::newRow("broken url") << "postgresql://u:segredo@h:porta/db"
                                    << "URL do PostgreSQL inválida";
    }
    void shouldRefuseTheAddress()
    {
        QFETCH(QString, text);
        const auto a = DatabaseAddress::parse(text);
        QVERIFY(!a.ok());
        QTEST(a.error(), "error");
        QVERIFY(!a.error().contains(QStringLiteral("segredo")));
        QVERIFY(!DatabaseAddress::redact(text).contains(QStringLiteral("segredo")));
    }
};

QTEST_GUILESS_MAIN(tst_DatabaseAddress)
#include "tst_databaseaddress.moc"
