// Confirming a posting typed from the keyboard on the expense screen, against the real server on
// a demo database: what is saved, and where each check stops with which message and focus.
#include "support/entrydriver.h"
#include "support/expensescreentest.h"

#include "host/messages.h"
#include "host/ui/tpagecontrol.h"

#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

class TestLancDespConfirm : public ExpenseScreenTest
{
    Q_OBJECT

private slots:
    // The refusals run first: saving the posting equal to the balance of 0002/0004 uses it up.
    void shouldStopAtTheFirstFailedCheck_data();
    void shouldStopAtTheFirstFailedCheck();
    void shouldSaveAPostingTypedFromTheKeyboard_data();
    void shouldSaveAPostingTypedFromTheKeyboard();
    void shouldAskForThePeriodWithTheCompanyBoxAndTheWholeDay();

private:
    static inline const QDate kToday = QDate::currentDate();
};

void TestLancDespConfirm::shouldSaveAPostingTypedFromTheKeyboard_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("costCentre");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("storedBranch");
    QTest::addColumn<QString>("storedCostCentre");
    QTest::addColumn<QString>("storedCompany");
    QTest::addColumn<qint64>("storedCents");

    // Branch 0003 belongs to company 02: the company saved comes from the branch.
    QTest::newRow("short codes, company of the branch")
        << QStringLiteral("Cartuchos para a impressora da recepção") << QStringLiteral("3") << QStringLiteral("5")
        << QStringLiteral("1234,56") << QStringLiteral("0003") << QStringLiteral("0005") << QStringLiteral("02")
        << qint64(123456);
    // Branch 0002 / cost centre 0004 has exactly R$ 150,00 left.
    QTest::newRow("value equal to the balance")
        << QStringLiteral("Troca do vidro da porta") << QStringLiteral("2") << QStringLiteral("4")
        << QStringLiteral("150,00") << QStringLiteral("0002") << QStringLiteral("0004") << QStringLiteral("01")
        << qint64(15000);
}

void TestLancDespConfirm::shouldSaveAPostingTypedFromTheKeyboard()
{
    QFETCH(QString, description);
    QFETCH(QString, branch);
    QFETCH(QString, costCentre);
    QFETCH(QString, value);
    QFETCH(QString, storedBranch);
    QFETCH(QString, storedCostCentre);
    QFETCH(QString, storedCompany);
    QFETCH(qint64, storedCents);
    EntryDriver d(f);

    // Given a new posting typed box by box, codes short, Tab after each box, without the mouse
    d.newPostingByKeyboard();
    QCOMPARE(d.focusedBox(), QStringLiteral("depDataMov"));
    QString why;
    QVERIFY2(d.fill({kToday.toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("1"), description, branch,
                     costCentre, value},
                    {}, &why),
             qPrintable(why));
    QVERIFY2(fx.ui.messages().isEmpty(), qPrintable(fx.ui.messageTexts().join(u'|')));
    QCOMPARE(f->medFilial->Text(), storedBranch);
    QCOMPARE(f->edtCdEmpresa->Text(), storedCompany);
    QCOMPARE(f->edtDsTipoLanc->Text(), QStringLiteral("Material de escritório"));
    QVERIFY(d.focusOutsideGroup());

    // When the person confirms with the keyboard
    d.confirmByKeyboard();

    // Then nothing was refused, the list page shows the reloaded list holding the new posting,
    // the entry boxes are off and no busy indication is left running
    QVERIFY2(fx.ui.messages().isEmpty(), qPrintable(fx.ui.messageTexts().join(u'|')));
    QCOMPARE(f->pgcPadrao->currentWidget(), f->tshFolhaDados);
    QCOMPARE(f->cdsLancamentos->GetState(), ClientDataSet::State::Browse);
    QVERIFY(f->cdsLancamentos->Locate(QStringLiteral("DSLANCDESP"), description));
    QCOMPARE(f->cdsLancamentosCDFILIAL->AsString(), storedBranch);
    QCOMPARE(f->cdsLancamentosCDEMPRESA->AsString(), storedCompany);
    QVERIFY(!f->depDataMov->isEnabled());
    QVERIFY(!f->medFilial->isEnabled());
    QVERIFY(!f->nedLancamento->isEnabled());
    QVERIFY(!fx.ui.busy());
    QCOMPARE(f->lblUltMov->text(), QLocale().toString(kProcessingDate, QLocale::ShortFormat));
    QVERIFY(methods().contains(QStringLiteral("SetLancDesp")));

    // And the server holds it with four-character codes and the company of the branch
    QSqlDatabase db = fx.database()->open();
    QSqlQuery q(db);
    QVERIFY(q.prepare(QStringLiteral("SELECT CDFILIAL, CDCENTCUST, CDEMPRESA, CDTIPODESP, VRLANCDESP, DTLANCDESP"
                                     " FROM LANCDESP WHERE DSLANCDESP = ?")));
    q.addBindValue(description);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), storedBranch);
    QCOMPARE(q.value(1).toString(), storedCostCentre);
    QCOMPARE(q.value(2).toString(), storedCompany);
    QCOMPARE(q.value(3).toInt(), 1);
    QCOMPARE(q.value(4).toLongLong(), storedCents);
    QVERIFY(q.value(5).toString().startsWith(kToday.toString(Qt::ISODate)));
    QVERIFY(!q.next());
}

void TestLancDespConfirm::shouldStopAtTheFirstFailedCheck_data()
{
    QTest::addColumn<TypedPosting>("posting");
    QTest::addColumn<QString>("stopIn");     // box typed into last and not left
    QTest::addColumn<bool>("lockDate");      // processing date moved past the posting before confirming
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");      // posting box with the focus; "" for outside the group
    QTest::addColumn<bool>("busyShown");

    const QString today = kToday.toString(QStringLiteral("dd/MM/yyyy"));
    const QString desc = QStringLiteral("Despesa de teste");
    const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

    row("unknown branch with the focus in its box, before any emptiness check")
        << TypedPosting{today, {}, {}, QStringLiteral("99"), {}, {}} << QStringLiteral("medFilial") << false
        << QStringLiteral("Filial não cadastrada para empresa informada.") << QStringLiteral("medFilial") << true;
    row("cost centre of another branch with the focus in its box")
        << TypedPosting{today, QStringLiteral("1"), desc, QStringLiteral("1"), QStringLiteral("4"), {}}
        << QStringLiteral("medCentCust") << false << QStringLiteral("Centro de Custo não cadastrado para a filial informada.")
        << QStringLiteral("medCentCust") << true;
    row("neither type nor date stops at the type")
        << TypedPosting{{}, {}, desc, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("10,00")} << QString()
        << false << QStringLiteral("Tipo de despesa não cadastrado.") << QStringLiteral("medTpLanc") << true;
    row("type but neither date nor value stops at the date")
        << TypedPosting{{}, QStringLiteral("1"), desc, QStringLiteral("1"), QStringLiteral("1"), {}} << QString()
        << false << QStringLiteral("Data deve ser informada.") << QStringLiteral("depDataMov") << true;
    row("no value")
        << TypedPosting{today, QStringLiteral("1"), desc, QStringLiteral("1"), QStringLiteral("1"), {}} << QString()
        << false << QStringLiteral("Valor deve ser diferente de zero.") << QStringLiteral("nedLancamento") << true;
    row("zero value")
        << TypedPosting{today, QStringLiteral("1"), desc, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0,00")}
        << QString() << false << QStringLiteral("Valor deve ser diferente de zero.") << QStringLiteral("nedLancamento")
        << true;
    row("no description")
        << TypedPosting{today, QStringLiteral("1"), {}, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("10,00")}
        << QString() << false << QStringLiteral("Descrição deve ser informada.") << QStringLiteral("edtDsLancamento")
        << true;
    row("no branch")
        << TypedPosting{today, QStringLiteral("1"), desc, {}, {}, QStringLiteral("10,00")} << QString() << false
        << QStringLiteral("Filial deve ser informada.") << QStringLiteral("medFilial") << true;
    row("no cost centre")
        << TypedPosting{today, QStringLiteral("1"), desc, QStringLiteral("1"), {}, QStringLiteral("10,00")} << QString()
        << false << QStringLiteral("Centro de Custo deve ser informado.") << QStringLiteral("medCentCust") << true;
    row("locked date, before the busy indication")
        << TypedPosting{today, QStringLiteral("1"), desc, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("10,00")}
        << QString() << true
        << QStringLiteral("Operação bloqueada! Data deve ser maior ou igual a data de processamento.")
        << QStringLiteral("depDataMov") << false;
    row("locked date with the focus still in the value box")
        << TypedPosting{today, QStringLiteral("1"), desc, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("10,00")}
        << QStringLiteral("nedLancamento") << true
        << QStringLiteral("Operação bloqueada! Data deve ser maior ou igual a data de processamento.")
        << QStringLiteral("depDataMov") << false;
    row("date outside the accounting period, after every field check")
        << TypedPosting{kToday.addMonths(4).toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("1"), desc,
                        QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("10,00")}
        << QString() << false << QStringLiteral("Data do lançamento fora do período contábil.") << QString() << true;
    row("one cent above the balance")
        << TypedPosting{today, QStringLiteral("1"), desc, QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("150,01")}
        << QString() << false << QStringLiteral("Filial possui saldo (R$ 150,00) inferior ao valor da despesa.")
        << QString() << true;
}

void TestLancDespConfirm::shouldStopAtTheFirstFailedCheck()
{
    QFETCH(TypedPosting, posting);
    QFETCH(QString, stopIn);
    QFETCH(bool, lockDate);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(bool, busyShown);
    EntryDriver d(f);
    const qint64 stored = fx.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP")).toLongLong();

    // Given a posting typed from the keyboard that passed every box it left
    d.newPosting();
    QString why;
    QVERIFY2(d.fill(posting, stopIn, &why), qPrintable(why));
    QVERIFY2(fx.ui.messages().isEmpty(), qPrintable(fx.ui.messageTexts().join(u'|')));
    if (lockDate)
        setProcessingDate(kToday.addDays(1));
    const int busyBefore = int(fx.ui.busyHistory().size());

    // When the person confirms
    d.confirm();

    // Then exactly that message is shown, the focus is where the check puts it, the busy
    // indication is gone (or never came), and the posting stays open on the form page
    QCOMPARE(fx.ui.messageTexts(), QStringList{message});
    QCOMPARE(fx.ui.messages().first().kind, UiServices::MessageKind::Error);
    QTRY_COMPARE_WITH_TIMEOUT(d.focusedBox(), focus, 10000);
    if (focus.isEmpty())
        QVERIFY(d.focusOutsideGroup());
    QVERIFY(!fx.ui.busy());
    QCOMPARE(fx.ui.busyHistory().size() > busyBefore, busyShown);
    QCOMPARE(f->cdsLancamentos->GetState(), ClientDataSet::State::Insert);
    QCOMPARE(f->pgcPadrao->currentWidget(), f->tshFormulario);
    QVERIFY(f->sbtConfirmar->isEnabled());
    QVERIFY(!methods().contains(QStringLiteral("SetLancDesp")));
    QCOMPARE(fx.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP")).toLongLong(), stored);
    if (stopIn == QLatin1String("medFilial"))
        QCOMPARE(f->medFilial->Text(), QStringLiteral("0099")); // adjusted before the server was asked
}

void TestLancDespConfirm::shouldAskForThePeriodWithTheCompanyBoxAndTheWholeDay()
{
    EntryDriver d(f);
    QList<QVariantList> periodArgs;
    f->netLancDesp->SetCallObserver([&](const QString &method, const QVariantList &args) {
        if (method == QLatin1String("GetVdPeriodoContabil"))
            periodArgs << args;
    });

    // Given a posting of branch 0004 (company 02) typed and left
    d.newPosting();
    QString why;
    QVERIFY2(d.fill({kToday.toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("2"), QStringLiteral("Gasolina"),
                     QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("80,00")},
                    {}, &why),
             qPrintable(why));

    // When it is confirmed
    d.confirm();

    // Then the period was asked for the company in the box and the date at midnight
    QVERIFY2(fx.ui.messages().isEmpty(), qPrintable(fx.ui.messageTexts().join(u'|')));
    QCOMPARE(periodArgs.size(), 1);
    QCOMPARE(periodArgs.first().value(0).toString(), QStringLiteral("02"));
    QCOMPARE(periodArgs.first().value(1).toDateTime(), QDateTime(kToday, QTime(0, 0)));
}

QTEST_MAIN(TestLancDespConfirm)
#include "tst_lancdesp_confirm.moc"
