// Typing a posting into the boxes of the expense screen, box by box from the keyboard, against
// the real server on a demo database: what leaving each box checks and looks up, what the value
// box takes, the three lookup buttons, and where the focus goes when something fails.
#include "support/entrydriver.h"
#include "support/expensescreentest.h"

#include "host/db/adoibquery.h"
#include "host/ui/tbtnpesquisa.h"

#include <QtTest>

class TestLancDespEntry : public ExpenseScreenTest
{
    Q_OBJECT

private slots:
    void shouldCallNothingWhenEmptyBoxesAreLeft();
    void shouldKeepAnUnknownTypeNumberAndEmptyItsName();
    void shouldAdjustTheBranchCodeBeforeAskingAndTakeTheCompanyOfTheBranch_data();
    void shouldAdjustTheBranchCodeBeforeAskingAndTakeTheCompanyOfTheBranch();
    void shouldCheckTheCostCentreAgainstTheBranchBox_data();
    void shouldCheckTheCostCentreAgainstTheBranchBox();
    void shouldRefuseDatesThatDoNotExist_data();
    void shouldRefuseDatesThatDoNotExist();
    void shouldLimitWhatTheValueBoxTakes_data();
    void shouldLimitWhatTheValueBoxTakes();
    void shouldLeaveTheValueBoxForAPlaceOutsideThePostingGroup();
    void shouldFillThePostingFromTheThreeLookups();
    void shouldCopyNothingFromTheBranchLookupWhileBrowsing();
    void shouldPutTheFocusBackIntoTheCodeBoxWhenItsSourceIsGone_data();
    void shouldPutTheFocusBackIntoTheCodeBoxWhenItsSourceIsGone();

private:
    static QString today() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }
};

void TestLancDespEntry::shouldCallNothingWhenEmptyBoxesAreLeft()
{
    EntryDriver d(f);

    // Given a new posting whose date is cleared
    d.newPosting();

    // When the person tabs through every box without typing
    QString why;
    QVERIFY2(d.fill({}, {}, &why), qPrintable(why));

    // Then nothing was asked of the server or the database, nothing was shown, and the name
    // boxes stay empty
    QCOMPARE(methods(), QStringList());
    QVERIFY(!f->qryCentCustFil->Active());
    QCOMPARE(fx.ui.messageTexts(), QStringList());
    QCOMPARE(f->edtDsTipoLanc->Text(), QString());
    QCOMPARE(f->edtNmFilial->Text(), QString());
    QCOMPARE(f->edtCdEmpresa->Text(), QString());
    QCOMPARE(f->edtCentCust->Text(), QString());
    QVERIFY(d.focusOutsideGroup());
}

void TestLancDespEntry::shouldKeepAnUnknownTypeNumberAndEmptyItsName()
{
    EntryDriver d(f);

    // Given a posting whose type 1 was found
    d.newPosting();
    d.tab();
    d.type(QStringLiteral("1"));
    d.tab();
    QCOMPARE(f->edtDsTipoLanc->Text(), QStringLiteral("Material de escritório"));
    QCOMPARE(d.focusedBox(), QStringLiteral("edtDsLancamento"));

    // When the person goes back and types a type the server does not know
    d.backTab();
    QCOMPARE(d.focusedBox(), QStringLiteral("medTpLanc"));
    d.retype(QStringLiteral("77"));
    d.tab();

    // Then the message is shown, the focus is back in the type box, the number stays in the
    // posting and the name is gone
    QCOMPARE(fx.ui.messageTexts(), QStringList{QStringLiteral("Tipo de despesa não cadastrado.")});
    QTRY_COMPARE_WITH_TIMEOUT(d.focusedBox(), QStringLiteral("medTpLanc"), 10000);
    QCOMPARE(f->cdsLancamentosCDTIPODESP->AsFloat(), 77.0);
    QCOMPARE(f->medTpLanc->Text(), QStringLiteral("77"));
    QCOMPARE(f->edtDsTipoLanc->Text(), QString());
    QVERIFY(f->cdsLancamentosNMDESPESA->AsString().isEmpty());
    QCOMPARE(argsOf(QStringLiteral("GetTpDesp")).value(0).toDouble(), 1.0);
}

void TestLancDespEntry::shouldAdjustTheBranchCodeBeforeAskingAndTakeTheCompanyOfTheBranch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("companyName");
    QTest::addColumn<QString>("branchName");

    QTest::newRow("short code of a branch of company 01")
        << QStringLiteral("2") << QString() << QStringLiteral("medCentCust") << QStringLiteral("01")
        << QStringLiteral("Comercial Horizonte Ltda.") << QStringLiteral("Filial Contagem");
    QTest::newRow("short code of a branch of company 02")
        << QStringLiteral("04") << QString() << QStringLiteral("medCentCust") << QStringLiteral("02")
        << QStringLiteral("Distribuidora Vale Verde S.A.") << QStringLiteral("Filial Ribeirão Preto");
    QTest::newRow("unknown code stays in its box, adjusted")
        << QStringLiteral("99") << QStringLiteral("Filial não cadastrada para empresa informada.")
        << QStringLiteral("medFilial") << QString() << QString() << QString();
}

void TestLancDespEntry::shouldAdjustTheBranchCodeBeforeAskingAndTakeTheCompanyOfTheBranch()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QString, company);
    QFETCH(QString, companyName);
    QFETCH(QString, branchName);
    EntryDriver d(f);
    const QString adjusted = QString(typed).rightJustified(4, u'0');

    // Given a new posting with a short branch code typed
    d.newPosting();
    QString why;
    QVERIFY2(d.fill({today(), {}, {}, typed, {}, {}}, QStringLiteral("medFilial"), &why), qPrintable(why));

    // When the branch box is left
    d.tab();

    // Then the server was asked for the four-character code, and the posting holds the branch
    // and its company as the server gave them
    QCOMPARE(methods(), QStringList{QStringLiteral("getFilial")});
    QCOMPARE(argsOf(QStringLiteral("getFilial")).value(0).toString(), adjusted);
    QCOMPARE(fx.ui.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    QTRY_COMPARE_WITH_TIMEOUT(d.focusedBox(), focus, 10000);
    QCOMPARE(f->medFilial->Text(), adjusted);
    if (message.isEmpty()) {
        QCOMPARE(f->cdsLancamentosCDFILIAL->AsString(), adjusted);
        QCOMPARE(f->cdsLancamentosCDEMPRESA->AsString(), company);
        QCOMPARE(f->cdsLancamentosNMEMPRESA->AsString(), companyName);
        QCOMPARE(f->edtNmFilial->Text(), branchName);
        QCOMPARE(f->edtCdEmpresa->Text(), company);
        QCOMPARE(f->edtNmEmpresa->Text(), companyName);
    } else {
        QCOMPARE(f->edtCdEmpresa->Text(), QString());
        QCOMPARE(f->edtNmFilial->Text(), QString());
    }
}

void TestLancDespEntry::shouldCheckTheCostCentreAgainstTheBranchBox_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("costCentre");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("name");

    QTest::newRow("empty branch box") << QString() << QStringLiteral("1") << false << QString();
    QTest::newRow("cost centre of another branch") << QStringLiteral("1") << QStringLiteral("4") << false << QString();
    QTest::newRow("cost centre of the branch") << QStringLiteral("2") << QStringLiteral("4") << true
                                               << QStringLiteral("Manutenção");
}

void TestLancDespEntry::shouldCheckTheCostCentreAgainstTheBranchBox()
{
    QFETCH(QString, branch);
    QFETCH(QString, costCentre);
    QFETCH(bool, linked);
    QFETCH(QString, name);
    EntryDriver d(f);

    // Given a posting with the branch box as in the row and a short cost-centre code typed
    d.newPosting();
    QString why;
    QVERIFY2(d.fill({today(), {}, {}, branch, costCentre, {}}, QStringLiteral("medCentCust"), &why), qPrintable(why));
    serverCalls.clear();

    // When the cost-centre box is left
    d.tab();

    // Then the link was checked on the shared database (not on the server), the code is kept in
    // its four-character form, and a cost centre that is not linked is refused in its box
    QVERIFY(!methods().contains(QStringLiteral("getCentCustFilial")));
    QVERIFY(f->qryCentCustFil->Active());
    QCOMPARE(f->medCentCust->Text(), QString(costCentre).rightJustified(4, u'0'));
    if (linked) {
        QCOMPARE(fx.ui.messageTexts(), QStringList());
        QCOMPARE(f->cdsLancamentosCDCENTCUST->AsString(), QString(costCentre).rightJustified(4, u'0'));
        QCOMPARE(f->cdsLancamentosNMCENTCUST->AsString(), name);
        QCOMPARE(f->edtCentCust->Text(), name);
        QCOMPARE(d.focusedBox(), QStringLiteral("nedLancamento"));
    } else {
        QCOMPARE(fx.ui.messageTexts(),
                 QStringList{QStringLiteral("Centro de Custo não cadastrado para a filial informada.")});
        QTRY_COMPARE_WITH_TIMEOUT(d.focusedBox(), QStringLiteral("medCentCust"), 10000);
        QCOMPARE(f->edtCentCust->Text(), QString());
    }
}

void TestLancDespEntry::shouldRefuseDatesThatDoNotExist_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");

    QTest::newRow("29 February of a common year") << QStringLiteral("29/02/2025") << false;
    QTest::newRow("29 February of a leap year") << QStringLiteral("29/02/2028") << true;
    QTest::newRow("31 April") << QStringLiteral("31/04/2026") << false;
    QTest::newRow("month 13") << QStringLiteral("10/13/2026") << false;
    QTest::newRow("the day before the date scale begins") << QStringLiteral("29/12/1899") << false;
    QTest::newRow("long before the date scale") << QStringLiteral("01/01/1500") << false;
    QTest::newRow("the first day of the date scale") << QStringLiteral("30/12/1899") << true;
}

void TestLancDespEntry::shouldRefuseDatesThatDoNotExist()
{
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    EntryDriver d(f);
    // Without a processing date nothing is locked, so only the date itself is judged.
    QVERIFY(fx.database()->exec(QStringLiteral("UPDATE FILIAL SET DTPROC = NULL")));
    Session::instance().refreshProcessingDates();

    // Given a new posting with the date typed into the date box
    d.newPosting();
    d.retype(QString(typed).remove(u'/'));
    QCOMPARE(f->depDataMov->Text(), typed);

    // When the date box is left
    d.tab();

    // Then a date that does not exist is refused with the text as typed, and the focus goes back
    if (valid) {
        QCOMPARE(fx.ui.messageTexts(), QStringList());
        QCOMPARE(d.focusedBox(), QStringLiteral("medTpLanc"));
    } else {
        QCOMPARE(fx.ui.messageTexts(), QStringList{QStringLiteral("'%1' não é uma data válida.").arg(typed)});
        QTRY_COMPARE_WITH_TIMEOUT(d.focusedBox(), QStringLiteral("depDataMov"), 10000);
        QCOMPARE(f->depDataMov->Text(), typed);
    }
}

void TestLancDespEntry::shouldLimitWhatTheValueBoxTakes_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");

    QTest::newRow("minus sign has no effect") << QStringLiteral("-150") << QStringLiteral("150");
    QTest::newRow("minus sign in the middle") << QStringLiteral("12-3") << QStringLiteral("123");
    QTest::newRow("nine digits before the separator") << QStringLiteral("123456789") << QStringLiteral("123456789");
    QTest::newRow("a tenth digit is refused") << QStringLiteral("1234567890") << QStringLiteral("123456789");
    QTest::newRow("two decimals") << QStringLiteral("123456789,99") << QStringLiteral("123456789,99");
    QTest::newRow("a third decimal is refused") << QStringLiteral("12,345") << QStringLiteral("12,34");
}

void TestLancDespEntry::shouldLimitWhatTheValueBoxTakes()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    EntryDriver d(f);

    // Given the focus in the value box of a new posting
    d.newPosting();
    QString why;
    QVERIFY2(d.fill({today(), {}, {}, {}, {}, {}}, QStringLiteral("nedLancamento"), &why), qPrintable(why));

    // When the keys are typed
    d.type(keys);

    // Then the box holds only what the limits let in
    QCOMPARE(f->nedLancamento->Text(), shown);
}

void TestLancDespEntry::shouldLeaveTheValueBoxForAPlaceOutsideThePostingGroup()
{
    EntryDriver d(f);

    // Given a value typed into the value box
    d.newPosting();
    QString why;
    QVERIFY2(d.fill({today(), {}, {}, {}, {}, QStringLiteral("25,90")}, QStringLiteral("nedLancamento"), &why),
             qPrintable(why));

    // When the person presses Tab
    d.tab();

    // Then the value is in the posting and the focus is on the form page, outside the group,
    // not back in the date box
    QCOMPARE(f->cdsLancamentosVRLANCDESP->AsFloat(), 25.90);
    QVERIFY(d.focusOutsideGroup());
    QVERIFY(f->tshFormulario->isAncestorOf(EntryDriver::focus()));
    QVERIFY(!f->depDataMov->hasFocus());
    QCOMPARE(fx.ui.messageTexts(), QStringList());
}

void TestLancDespEntry::shouldFillThePostingFromTheThreeLookups()
{
    EntryDriver d(f);
    d.newPosting();
    d.tab();

    // When a type is chosen from the type lookup (F4 in the type box)
    fx.ui.queueChooseRow(1);
    d.lookup();
    // Then all types were asked for and the chosen one is in the posting, focus in its box
    QCOMPARE(methods().join(u','), QStringLiteral("GetTpDesp"));
    QCOMPARE(argsOf(QStringLiteral("GetTpDesp")).value(0).toLongLong(), 0);
    QCOMPARE(f->cdsLancamentosCDTIPODESP->AsFloat(), 2.0);
    QCOMPARE(f->edtDsTipoLanc->Text(), QStringLiteral("Combustível e lubrificantes"));
    QCOMPARE(d.focusedBox(), QStringLiteral("medTpLanc"));
    // and leaving the box looks that one type up again
    d.tab();
    QCOMPARE(methods().join(u','), QStringLiteral("GetTpDesp,GetTpDesp"));
    QCOMPARE(serverCalls.at(1).second.value(0).toDouble(), 2.0);
    QCOMPARE(f->cdsTipoDesp->RecordCount(), 1);

    // When a branch is chosen from the branch lookup
    d.tab();
    QCOMPARE(d.focusedBox(), QStringLiteral("medFilial"));
    serverCalls.clear();
    fx.ui.queueChooseRow(2);
    d.lookup();
    // Then all branches were asked for, then the chosen one again, and its company came along
    QCOMPARE(methods().join(u','), QStringLiteral("getFilial,getFilial"));
    QCOMPARE(serverCalls.at(0).second.value(0).toString(), QString());
    QCOMPARE(serverCalls.at(1).second.value(0).toString(), QStringLiteral("0003"));
    QCOMPARE(f->medFilial->Text(), QStringLiteral("0003"));
    QCOMPARE(f->cdsLancamentosCDFILIAL->AsString(), QStringLiteral("0003"));
    QCOMPARE(f->cdsLancamentosCDEMPRESA->AsString(), QStringLiteral("02"));
    QCOMPARE(f->edtNmFilial->Text(), QStringLiteral("Matriz Campinas"));
    QCOMPARE(f->edtCdEmpresa->Text(), QStringLiteral("02"));

    // When a cost centre is chosen from the cost-centre lookup
    d.tab();
    QCOMPARE(d.focusedBox(), QStringLiteral("medCentCust"));
    serverCalls.clear();
    fx.ui.queueChooseRow(1);
    d.lookup();
    // Then the cost centres of the branch in the box were asked for and the chosen one is shown;
    // it reaches the posting, checked, when the box is left
    QCOMPARE(methods().join(u','), QStringLiteral("getCentCustFilial"));
    QCOMPARE(serverCalls.at(0).second, (QVariantList{QStringLiteral("0003"), QStringLiteral("T")}));
    QCOMPARE(f->medCentCust->Text(), QStringLiteral("0005"));
    QCOMPARE(f->edtCentCust->Text(), QStringLiteral("Financeiro"));
    QCOMPARE(d.focusedBox(), QStringLiteral("medCentCust"));
    d.tab();
    QCOMPARE(f->cdsLancamentosCDCENTCUST->AsString(), QStringLiteral("0005"));
    QCOMPARE(f->cdsLancamentosNMCENTCUST->AsString(), QStringLiteral("Financeiro"));
    QCOMPARE(fx.ui.messageTexts(), QStringList());
}

void TestLancDespEntry::shouldCopyNothingFromTheBranchLookupWhileBrowsing()
{
    // Given the list being browsed, with a row chosen in the branch list
    QCOMPARE(f->cdsLancamentos->GetState(), ClientDataSet::State::Browse);
    bool proceed = true;
    f->btnFilialBeforePesq(f->btnFilial, proceed);
    f->cdsFilial->Last();
    const QString branchBefore = f->medFilial->Text();
    const QString fieldBefore = f->cdsLancamentosCDFILIAL->AsString();

    // When the after-search runs
    f->btnFilialAfterPesq(f->btnFilial);

    // Then neither the boxes nor the current posting changed
    QCOMPARE(f->medFilial->Text(), branchBefore);
    QCOMPARE(f->cdsLancamentosCDFILIAL->AsString(), fieldBefore);
    QCOMPARE(methods(), QStringList{QStringLiteral("getFilial")});
}

void TestLancDespEntry::shouldPutTheFocusBackIntoTheCodeBoxWhenItsSourceIsGone_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");

    // The branch is looked up on the server, the cost centre on the shared database.
    QTest::newRow("branch, server gone") << QStringLiteral("medFilial") << QStringLiteral("0001");
    QTest::newRow("cost centre, shared database gone") << QStringLiteral("medCentCust") << QStringLiteral("0001");
}

void TestLancDespEntry::shouldPutTheFocusBackIntoTheCodeBoxWhenItsSourceIsGone()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    EntryDriver d(f);
    const bool branch = box == QLatin1String("medFilial");

    // Given a code typed while what checks it is gone
    d.newPosting();
    QString why;
    QVERIFY2(d.fill({today(), {}, {}, QStringLiteral("1"), QStringLiteral("1"), {}}, box, &why), qPrintable(why));
    const QString address = Session::instance().databaseAddress;
    if (branch)
        fx.stopServer();
    else
        Session::instance().databaseAddress = address + QStringLiteral(".ausente");

    // When the box is left
    d.tab();

    // Then the error is shown and the focus is back in the code box, its code adjusted
    const QStringList shown = fx.ui.messageTexts();
    if (branch)
        QVERIFY(fx.restartServer());
    else
        Session::instance().databaseAddress = address;
    QCOMPARE(shown.size(), 1);
    QCOMPARE(fx.ui.messages().first().kind, UiServices::MessageKind::Error);
    QTRY_COMPARE_WITH_TIMEOUT(d.focusedBox(), box, 10000);
    QCOMPARE(f->findChild<TDBEdit *>(box)->Text(), typed);
}

QTEST_MAIN(TestLancDespEntry)
#include "tst_lancdesp_entry.moc"
