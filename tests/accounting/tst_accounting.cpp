#include "core/datapacket.h"
#include "host/loader.h"
#include "host/session.h"
#include "support/scriptedui.h"
#include "support/serverprocess.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QCborArray>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <optional>

using core::FieldDef;
using core::FieldType;

namespace {

FieldDef str(const char *name, int size) { return {QString::fromLatin1(name), FieldType::String, size}; }
FieldDef flt(const char *name) { return {QString::fromLatin1(name), FieldType::Float}; }
FieldDef dtm(const char *name) { return {QString::fromLatin1(name), FieldType::DateTime}; }

// The three result packets as the expense screen hands them over (fields of its result datasets).
core::DataPacket linesPacket()
{
    return {{str("CDEMPRESA", 2), str("CDCONTREDU", 20), str("NMCONTCTBL", 40), str("NRLANCCTBTEMP", 20),
             str("NRSEQCTBTEMP", 6), str("CDCONTCTBL", 20), str("CDHISTPADR", 4), str("DSHISTCTB", 200),
             dtm("DTLANCCTBTEMP"), flt("VRLANCCTBTEMP"), str("IDLANCCTBCOME", 1), str("CDLANCCTBCOME", 21),
             str("NMEMPRESA", 40), str("CDDOCUCONT", 40)},
            {}};
}

core::DataPacket apportionmentPacket()
{
    return {{str("CDFILIAL", 4), str("NMFILIAL", 30), str("CDCENTCUST", 4), str("NMCENTCUST", 40),
             flt("VRLANCCUST"), str("NRSEQCTBTEMP", 6), str("NRLANCCTBTEMP", 12), dtm("DTCOMPCTBTEMP"),
             str("CDEMPRESA", 2), str("NRSEQRATTEMP", 5)},
            {}};
}

core::DataPacket errorsPacket()
{
    return {{str("CDERROTEMP", 3), str("NRSEQCTBTEMP", 5)}, {}};
}

QCborArray params(const QString &company, const QString &entry, const QCborValue &lines,
                  const QCborValue &apportionment, const QCborValue &errors)
{
    return QCborArray{company, entry, lines, apportionment, errors};
}

} // namespace

// Runs once on SQLite and, when GESTAO_TEST_PG_URL names a cluster, once on PostgreSQL.
class tst_Accounting : public QObject
{
    Q_OBJECT

public:
    explicit tst_Accounting(TestDatabase::Kind kind) : m_kind(kind) {}

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        qputenv("GESTAO_MODULES_DIR", GESTAO_MODULES_DIR);
        m_db.emplace(TestDatabase::create(m_kind));
        if (!m_db->available())
            QSKIP(qPrintable(m_db->skipReason()));
        // The server creates the schema, the error table and the demo data.
        ServerProcess server(m_db->address(), true);
        QVERIFY2(server.start(), qPrintable(server.error()));
        QVERIFY(server.stop());
        Session::instance().databaseAddress = m_db->address();

        m_company = m_db->scalar(QStringLiteral("SELECT MIN(CDEMPRESA) FROM EMPRESA")).toString();
        m_branch = m_db->scalar(QStringLiteral("SELECT MIN(CDFILIAL) FROM FILIAL WHERE CDEMPRESA = ?"), {m_company}).toString();
        m_costCentre = m_db->scalar(QStringLiteral("SELECT MIN(CDCENTCUST) FROM CENTCUSTFIL WHERE CDFILIAL = ?"), {m_branch}).toString();
        QVERIFY(!m_company.isEmpty() && !m_branch.isEmpty() && !m_costCentre.isEmpty());

        // A stored entry of 150,00 spread over two accounts on the debit side.
        QString error;
        QVERIFY2(m_db->exec(QStringLiteral("INSERT INTO LANCCONT (NRLANCCONT, CDEMPRESA, DTLANCCONT, NRSEQLANCDESP)"
                                           " VALUES (?, ?, ?, NULL)"),
                            {m_entry, m_company, QStringLiteral("2026-12-18")}, &error),
                 qPrintable(error));
        const QVariantList items[] = {
            {m_entry, 1, QStringLiteral("3.1.01.001"), QStringLiteral("D"), 10000, QString(), QStringLiteral("Material de escritório")},
            {m_entry, 2, QStringLiteral("3.1.01.002"), QStringLiteral("D"), 5000, QString(), QStringLiteral("Material de limpeza")},
            {m_entry, 3, QStringLiteral("1.1.01.001"), QStringLiteral("C"), 15000, QString(), QStringLiteral("Saída de caixa")},
        };
        for (const QVariantList &item : items)
            QVERIFY2(m_db->exec(QStringLiteral("INSERT INTO LANCCONTITEM (NRLANCCONT, NRSEQCTB, CDCONTCTBL, IDDEBCRED,"
                                               " VRLANCCTB, CDHISTPADR, DSHISTCTB) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                item, &error),
                     qPrintable(error));
        QVERIFY2(m_db->exec(QStringLiteral("INSERT INTO RATEIO (NRLANCCONT, NRSEQCTB, NRSEQRAT, CDFILIAL, CDCENTCUST,"
                                           " VRRATEIO) VALUES (?, 1, 1, ?, ?, 10000), (?, 2, 1, ?, ?, 5000)"),
                            {m_entry, m_branch, m_costCentre, m_entry, m_branch, m_costCentre}, &error),
                 qPrintable(error));
    }

    void cleanupTestCase()
    {
        Session::instance().databaseAddress.clear();
        if (m_db)
            m_db->closeConnections();
    }

    void shouldShowHandedOverAccountingWithErrorTextsFromTheErrorTable()
    {
        // Given the result of a save whose accounting has an error
        core::DataPacket lines = linesPacket();
        const QDateTime day(QDate(2026, 12, 18), QTime(0, 0));
        lines.rows.append({m_company, QString(), QString(), QStringLiteral("1"), QStringLiteral("1"), QString(),
                           QString(), QStringLiteral("Despesa sem conta"), day, 25.5, QStringLiteral("D"),
                           QString(), QStringLiteral("Empresa Teste"), QString()});
        core::DataPacket apportionment = apportionmentPacket();
        apportionment.rows.append({m_branch, QStringLiteral("Filial"), m_costCentre, QStringLiteral("Centro"), 25.5,
                                   QStringLiteral("1"), QStringLiteral("1"), day, m_company, QStringLiteral("1")});
        core::DataPacket errors = errorsPacket();
        errors.rows.append({QStringLiteral("001"), QStringLiteral("1")});

        // When the accounting module is opened with it
        ScriptedUiServices ui;
        bool inspected = false;
        ui.queueModal([&](QDialog &dialog) {
            inspected = true;
            // Then the window shows the company, the line, the apportionment and the error text
            [&] {
                QCOMPARE(dialog.windowTitle(), QStringLiteral("Contabilização"));
                QVERIFY(dialog.findChild<QLineEdit *>("edtEmpresa")->text().startsWith(m_company));
                QCOMPARE(dialog.findChild<QLineEdit *>("edtNrLancCont")->text(), QString());
                auto *grid = dialog.findChild<QTableWidget *>("grdLancamentos");
                QCOMPARE(grid->rowCount(), 1);
                QCOMPARE(grid->item(0, 6)->text(), QStringLiteral("25,50"));
                QCOMPARE(dialog.findChild<QTableWidget *>("grdRateio")->rowCount(), 1);
                auto *grdErros = dialog.findChild<QTableWidget *>("grdErros");
                QCOMPARE(grdErros->rowCount(), 1);
                QCOMPARE(grdErros->item(0, 0)->text(), QStringLiteral("001"));
                QCOMPARE(grdErros->item(0, 2)->text(), QStringLiteral("Tipo de despesa sem conta contábil."));
                QCOMPARE(dialog.findChild<QTabWidget *>("pgcContab")->currentWidget(), grdErros);
            }();
            return int(QDialog::Rejected);
        });
        LoadBPL(QStringLiteral("ZLD10200"),
                params(m_company, QString(), lines.toCbor(), apportionment.toCbor(), errors.toCbor()));

        // And LoadBPL returned once the window was closed
        QVERIFY(inspected);
        QCOMPARE(ui.dialogs(), QStringList({QStringLiteral("modal: Contabilização")}));
    }

    void shouldReadStoredEntryFromTheDatabase_data()
    {
        QTest::addColumn<QCborValue>("lines");
        QTest::addColumn<QCborValue>("apportionment");
        QTest::addColumn<QCborValue>("errors");
        // Before any save the expense screen hands over no packets; after one, empty packets.
        QTest::newRow("null packets") << QCborValue() << QCborValue() << QCborValue();
        QTest::newRow("empty packets") << linesPacket().toCbor() << apportionmentPacket().toCbor()
                                       << errorsPacket().toCbor();
    }

    void shouldReadStoredEntryFromTheDatabase()
    {
        QFETCH(QCborValue, lines);
        QFETCH(QCborValue, apportionment);
        QFETCH(QCborValue, errors);

        ScriptedUiServices ui;
        ui.queueModal([&](QDialog &dialog) {
            [&] {
                QCOMPARE(dialog.findChild<QLineEdit *>("edtNrLancCont")->text(), m_entry);
                QCOMPARE(dialog.findChild<QLineEdit *>("edtData")->text(), QStringLiteral("18/12/2026"));
                auto *grid = dialog.findChild<QTableWidget *>("grdLancamentos");
                QCOMPARE(grid->rowCount(), 3);
                QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("3.1.01.001"));
                QCOMPARE(grid->item(0, 6)->text(), QStringLiteral("100,00")); // debit column
                QCOMPARE(grid->item(0, 7)->text(), QString());
                QCOMPARE(grid->item(2, 6)->text(), QString());
                QCOMPARE(grid->item(2, 7)->text(), QStringLiteral("150,00")); // credit column
                QCOMPARE(dialog.findChild<QLabel *>("lblTotalDebito")->text(), QStringLiteral("Total débito: 150,00"));
                QCOMPARE(dialog.findChild<QLabel *>("lblTotalCredito")->text(), QStringLiteral("Total crédito: 150,00"));
                QCOMPARE(dialog.findChild<QLabel *>("lblSituacao")->text(), QStringLiteral("Lançamento balanceado."));
                auto *rateio = dialog.findChild<QTableWidget *>("grdRateio");
                QCOMPARE(rateio->rowCount(), 2);
                QCOMPARE(rateio->item(1, 1)->text(), m_branch);
                QCOMPARE(rateio->item(1, 5)->text(), QStringLiteral("50,00"));
                QCOMPARE(dialog.findChild<QTableWidget *>("grdErros")->rowCount(), 0);
            }();
            saveScreenshot(dialog, QStringLiteral("contabilizacao-lancamento-gravado.png"));
            return int(QDialog::Rejected);
        });
        LoadBPL(QStringLiteral("ZLD10200"), params(m_company, m_entry, lines, apportionment, errors));
        QCOMPARE(ui.pendingAnswers(), 0);
    }

    void shouldShowASavedPostingsEntryBalanced()
    {
        // Given a posting the server saved with its accounting
        const QVariant entry = m_db->scalar(QStringLiteral(
            "SELECT MIN(NRLANCCONT) FROM LANCDESP WHERE NRLANCCONT IS NOT NULL AND NRLANCCONT <> ''"));
        if (entry.isNull())
            QSKIP("a base de demonstração não tem lançamentos contabilizados");
        const QString number = entry.toString();
        const QString company = m_db->scalar(QStringLiteral("SELECT CDEMPRESA FROM LANCCONT WHERE NRLANCCONT = ?"),
                                             {number}).toString();
        const qint64 debit = m_db->scalar(QStringLiteral("SELECT SUM(VRLANCCTB) FROM LANCCONTITEM"
                                                         " WHERE NRLANCCONT = ? AND IDDEBCRED = 'D'"), {number}).toLongLong();
        const int items = m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM LANCCONTITEM WHERE NRLANCCONT = ?"),
                                       {number}).toInt();
        QVERIFY(debit > 0);
        const QString total = QLocale().toString(debit / 100.0, 'f', 2);

        // When the accounting command hands over its number (no packets before any save)
        ScriptedUiServices ui;
        ui.queueModal([&](QDialog &dialog) {
            [&] {
                QCOMPARE(dialog.findChild<QLineEdit *>("edtNrLancCont")->text(), number);
                QCOMPARE(dialog.findChild<QTableWidget *>("grdLancamentos")->rowCount(), items);
                // Then its debits and credits are shown with equal totals
                QCOMPARE(dialog.findChild<QLabel *>("lblTotalDebito")->text(), QStringLiteral("Total débito: ") + total);
                QCOMPARE(dialog.findChild<QLabel *>("lblTotalCredito")->text(), QStringLiteral("Total crédito: ") + total);
                QCOMPARE(dialog.findChild<QLabel *>("lblSituacao")->text(), QStringLiteral("Lançamento balanceado."));
                QVERIFY(dialog.findChild<QTableWidget *>("grdRateio")->rowCount() > 0);
            }();
            saveScreenshot(dialog, QStringLiteral("contabilizacao-lancamento-demo.png"));
            return int(QDialog::Rejected);
        });
        LoadBPL(QStringLiteral("ZLD10200"), params(company, number, QCborValue(), QCborValue(), QCborValue()));
        QCOMPARE(ui.pendingAnswers(), 0);
    }

    void shouldSayWhenTheStoredEntryDoesNotExist()
    {
        ScriptedUiServices ui;
        ui.queueModal([&](QDialog &dialog) {
            [&] {
                auto *notice = dialog.findChild<QLabel *>("lblAviso");
                QVERIFY(!notice->isHidden());
                QCOMPARE(notice->text(), QStringLiteral("Lançamento contábil 999999999999 não encontrado."));
                QCOMPARE(dialog.findChild<QTableWidget *>("grdLancamentos")->rowCount(), 0);
            }();
            return int(QDialog::Rejected);
        });
        LoadBPL(QStringLiteral("ZLD10200"),
                params(m_company, QStringLiteral("999999999999"), QCborValue(), QCborValue(), QCborValue()));
        QCOMPARE(ui.pendingAnswers(), 0);
    }

    void shouldRefuseAnArrayThatIsNotTheAccountingParameters()
    {
        // Given an array of the wrong shape, the module opens no window and reports why
        ScriptedUiServices ui;
        bool threw = false;
        try {
            LoadBPL(QStringLiteral("ZLD10200"), QCborArray{m_company, QString()});
        } catch (const std::exception &e) {
            threw = true;
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("parâmetros inválidos")), e.what());
        }
        QVERIFY(threw);
        QVERIFY(ui.dialogs().isEmpty());
    }

private:
    // Set GESTAO_SCREENSHOT_DIR (and run under Xvfb with QT_QPA_PLATFORM=xcb) to look at it.
    static void saveScreenshot(QWidget &window, const QString &name)
    {
        const QString dir = qEnvironmentVariable("GESTAO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(200);
        window.grab().save(dir + QLatin1Char('/') + name);
    }

    TestDatabase::Kind m_kind;
    std::optional<TestDatabase> m_db;
    QString m_company;
    QString m_branch;
    QString m_costCentre;
    const QString m_entry = QStringLiteral("T00000000001");
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    for (TestDatabase::Kind kind : {TestDatabase::Kind::Sqlite, TestDatabase::Kind::Postgres}) {
        tst_Accounting test(kind);
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}
#include "tst_accounting.moc"
