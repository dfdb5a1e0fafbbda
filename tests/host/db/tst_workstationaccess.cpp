#include "core/databaseaddress.h"
#include "host/data/edatabaseerror.h"
#include "host/db/adoibquery.h"
#include "host/db/dbgeral.h"
#include "host/session.h"
#include "support/demoserver.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// The workstation reads the shared database and can never write it: the SQLite file is opened
// read-only (also while the server has it in WAL mode), and on PostgreSQL the workstation's
// role of scripts/workstation-role.sql may read what the screens read and nothing else.
class tst_workstationaccess : public QObject
{
    Q_OBJECT

    // The statements of the role script, as psql would run them.
    static QStringList roleScript()
    {
        QFile f(QStringLiteral(GESTAO_SOURCE_DIR "/scripts/workstation-role.sql"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList statements;
        QString current;
        bool inBody = false;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
            if (line.trimmed().startsWith(QStringLiteral("--")) && current.isEmpty())
                continue;
            current += line + u'\n';
            if (line.count(QStringLiteral("$$")) % 2 == 1)
                inBody = !inBody;
            if (!inBody && line.trimmed().endsWith(u';')) {
                statements << current.trimmed();
                current.clear();
            }
        }
        return statements;
    }

    static bool canWrite(QString *error)
    {
        QSqlQuery q(TdtmDBGeral::instance().adcGeral());
        const bool ok = q.exec(QStringLiteral("UPDATE FILIAL SET DTPROC = NULL"));
        *error = q.lastError().text();
        return ok;
    }

    static bool reads(const QString &table)
    {
        QSqlQuery q(TdtmDBGeral::instance().adcGeral());
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) && q.next();
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void cleanup()
    {
        TdtmDBGeral::instance().closeConnection();
        Session::instance().reset();
    }

    void shouldReadTheSqliteFileInWalModeAndNeverWriteIt()
    {
        // Given the server running on its SQLite file (WAL: the -wal and -shm files beside it)
        GESTAO_DEMO_SERVER(s, QStringLiteral("sqlite"));
        QVERIFY(QFile::exists(s.db.address() + QStringLiteral("-wal")));
        Session::instance().databaseAddress = s.db.address();
        // Then the workstation reads its processing dates and the screens' tables
        QCOMPARE(DataProc(QStringLiteral("0001")), QDate::currentDate().addDays(-3));
        QVERIFY(reads(QStringLiteral("CENTCUSTFIL")));
        // and cannot write
        QString error;
        QVERIFY(!canWrite(&error));
        QVERIFY2(error.contains(QStringLiteral("readonly"), Qt::CaseInsensitive), qPrintable(error));
        QVERIFY(!s.db.scalar(QStringLiteral("SELECT DTPROC FROM FILIAL WHERE CDFILIAL = '0001'")).isNull());
    }

    void shouldReadPostgresWithTheWorkstationRoleOnly()
    {
        GESTAO_DEMO_SERVER(s, QStringLiteral("postgres"));
        // Given the workstation role made by the script, with a password
        const QStringList statements = roleScript();
        QVERIFY(statements.size() >= 4);
        {
            QSqlDatabase ownerDb = s.db.open();
            QSqlQuery q(ownerDb);
            for (const QString &sql : statements)
                QVERIFY2(q.exec(sql), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
            QVERIFY(q.exec(QStringLiteral("ALTER ROLE gestao_estacao PASSWORD 'senha-da-estacao'")));
        }
        s.db.closeConnections();
        auto owner = core::DatabaseAddress::parse(s.db.address());
        QVERIFY(owner.ok());
        core::DatabaseAddress workstation = *owner;
        workstation.user = QStringLiteral("gestao_estacao");
        workstation.password = QStringLiteral("senha-da-estacao");
        Session::instance().databaseAddress = QStringLiteral("postgresql://gestao_estacao:senha-da-estacao@%1:%2/%3")
                                                  .arg(workstation.host)
                                                  .arg(workstation.port)
                                                  .arg(workstation.database);
        // Then it reads what the screens and the cash book read
        QCOMPARE(DataProc(QStringLiteral("0001")), QDate::currentDate().addDays(-3));
        for (const char *table : {"EMPRESA", "FILIAL", "CENTCUST", "CENTCUSTFIL", "TIPODESP", "SUPRCAIXA", "LANCDESP",
                                  "LANCCONT", "LANCCONTITEM", "RATEIO", "CONTCTBL"})
            QVERIFY2(reads(QString::fromLatin1(table)), table);
        // but neither the operators, their hashes or sessions, nor any write
        QVERIFY(!reads(QStringLiteral("OPERADOR")));
        QVERIFY(!reads(QStringLiteral("SESSAO")));
        QString error;
        QVERIFY(!canWrite(&error));
        QVERIFY2(error.contains(QStringLiteral("permission denied"), Qt::CaseInsensitive)
                     || error.contains(QStringLiteral("permissão negada"), Qt::CaseInsensitive),
                 qPrintable(error));
        TdtmDBGeral::instance().closeConnection();
    }
};

QTEST_GUILESS_MAIN(tst_workstationaccess)
#include "tst_workstationaccess.moc"
