// The filter dialog's criteria: defaults, the date and value checks, the arguments of the list
// query, the modes of its entry and the value boxes' key rule.
#include "filterfixture.h"

#include "host/messages.h"
#include "host/ui/tdateeditplus.h"
#include "host/ui/tflatbutton.h"
#include "host/ui/tnumberedit.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <cmath>

namespace {

// The list query takes date-times, so a plain date from the tests is turned into 00:00 of that day
// before it is compared with an argument.
QDateTime midnight(const QDate &day)
{
    return QDateTime(day, QTime(0, 0));
}

// Compares with an absolute tolerance of 1e-9. The limits are sums such as 50 + 0.001, which need
// not equal the literal 50.001 bit for bit, while a missing 0.001 margin is still a million times
// too large to pass.
bool near(double a, double b)
{
    return std::fabs(a - b) < 1e-9;
}

} // namespace

// Each test starts from a freshly opened expense window with no filter dialog run yet. The tests
// then drive the global frmFiltroLancDesp through two routes: fx.silentRun(), which queries
// without showing the dialog, and CriaFiltroLancDesp with "BOTAO_FILTRO", which shows it modally.
// Results are read from the calls, messages and dialogs that the shared fixture has recorded.
class tst_FiltroCriterios : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(fx.start());
    }
    // Messages are cleared before the window opens, so that a test checking for an empty message
    // list, or for exactly one message, also sees what the opening itself reported.
    void init()
    {
        fx.resetSession();
        fx.env.ui.clearMessages();
        QVERIFY(fx.openExpense());
    }
    void cleanup() { fx.closeAll(); }
    void cleanupTestCase() { fx.closeAll(); fx.env.stop(); }

    // Given a new dialog, when it runs silently, then the list query gets the default range
    // around the processing date, no value range, all branches and all types.
    void silentRunOnNewDialogSendsDefaults()
    {
        const QDate proc = fx.processingDate(QString::fromLatin1(FilterFixture::kBranch));
        QVERIFY(proc.isValid());
        // The expected range is computed from the parameters in the database and not from fixed
        // dates, so the test holds for whatever day counts are stored there.
        const int before = fx.parameter(QStringLiteral("QTDIAANTLANC")).toInt();
        const int after = fx.parameter(QStringLiteral("QTDIAAPOLANC")).toInt();
        // Both day counts must be above zero, or the range would collapse to the processing date
        // and a default that ignores the parameters would pass unnoticed.
        QVERIFY(before > 0 && after > 0);

        QVERIFY(fx.silentRun());

        QVERIFY(frmFiltroLancDesp);
        QCOMPARE(fx.countOf(QStringLiteral("getGeral_qvr")), 1);
        QCOMPARE(fx.countOf(QStringLiteral("GetLancamentos")), 1);
        const QVariantList args = fx.lastArgs(QStringLiteral("GetLancamentos"));
        // The positions checked below are: 0 and 1 the date range, 2 and 3 the value limits, 4 the
        // value flag, 5 the branches, 6 the types. The other tests rely on the same order.
        QCOMPARE(args.size(), 7);
        QCOMPARE(args[0].typeId(), QMetaType::QDateTime);
        QCOMPARE(args[0].toDateTime(), midnight(proc.addDays(-before)));
        QCOMPARE(args[1].toDateTime(), midnight(proc.addDays(after)));
        // With no value range the limits are still sent, as 0 widened by 0.001 on both sides, and
        // the "T" in position 4 marks that no range was given.
        QCOMPARE(args[2].toDouble(), -0.001);
        QCOMPARE(args[3].toDouble(), 0.001);
        QCOMPARE(args[4].toString(), QStringLiteral("T"));
        QCOMPARE(args[5].toString(), QStringLiteral("T"));
        QCOMPARE(args[6].toString(), QString());
        QVERIFY(fx.env.ui.messages().isEmpty());
        QVERIFY(frmLancDesp->cdsLancamentos->Active());
        QVERIFY(frmLancDesp->cdsLancamentos->RecordCount() > 0);
        QVERIFY(!frmFiltroLancDesp->isVisible());
    }

    // The processing date is the one of the session's branch.
    void defaultRangeFollowsTheSessionBranch()
    {
        // Moving branch 0003 back 40 days makes its processing date differ from its former one, so
        // a range built on a date read before the update cannot match.
        const QDate other = fx.processingDate(QStringLiteral("0003")).addDays(-40);
        QVERIFY(fx.exec(QStringLiteral("UPDATE FILIAL SET DTPROC = ? WHERE CDFILIAL = '0003'"),
                        {other.toString(Qt::ISODate)}));
        Session::instance().branch = QStringLiteral("0003");
        // The new date is in the database only. The session has to read it again after the branch
        // is switched and before the dialog computes its defaults.
        Session::instance().refreshProcessingDates();
        const int before = fx.parameter(QStringLiteral("QTDIAANTLANC")).toInt();

        QVERIFY(fx.silentRun());

        const QVariantList args = fx.lastArgs(QStringLiteral("GetLancamentos"));
        // The row is put back before the comparison, because a failing QCOMPARE leaves the
        // function at once and later tests would then see the shifted date.
        QVERIFY(fx.exec(QStringLiteral("UPDATE FILIAL SET DTPROC = (SELECT DTPROC FROM FILIAL WHERE CDFILIAL = '0001')"
                                       " WHERE CDFILIAL = '0003'")));
        QCOMPARE(args.value(0).toDateTime(), midnight(other.addDays(-before)));
    }

    // A parameter row without values gives the processing date as both ends of the range.
    void parameterRowWithoutValuesGivesTheProcessingDateTwice()
    {
        // The stored values are kept so that they can be written back before the comparisons,
        // which may end the function early.
        const QVariant before = fx.parameter(QStringLiteral("QTDIAANTLANC"));
        const QVariant after = fx.parameter(QStringLiteral("QTDIAAPOLANC"));
        QVERIFY(fx.exec(QStringLiteral("UPDATE PARAMGERAL SET QTDIAANTLANC = NULL, QTDIAAPOLANC = NULL")));

        QVERIFY(fx.silentRun());

        QVERIFY(fx.exec(QStringLiteral("UPDATE PARAMGERAL SET QTDIAANTLANC = ?, QTDIAAPOLANC = ?"), {before, after}));
        const QDate proc = fx.processingDate(QString::fromLatin1(FilterFixture::kBranch));
        const QVariantList args = fx.lastArgs(QStringLiteral("GetLancamentos"));
        QCOMPARE(args.value(0).toDateTime(), midnight(proc));
        QCOMPARE(args.value(1).toDateTime(), midnight(proc));
    }

    // Value range: what is sent, or which message stops the confirmation and where the focus goes.
    void valueRange_data()
    {
        QTest::addColumn<double>("initial");
        QTest::addColumn<double>("final");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stValor");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");

        // The limits are the typed values widened by 0.001 on each side, so 10 and 50 become 9.999
        // and 50.001. The flag is "T" only when both values are 0; with 0 and 50 it is empty and
        // the lower limit is -0.001.
        QTest::newRow("0 e 0: sem faixa") << 0.0 << 0.0 << QString() << "T" << -0.001 << 0.001;
        QTest::newRow("0 e 50") << 0.0 << 50.0 << QString() << "" << -0.001 << 50.001;
        QTest::newRow("10 e 50") << 10.0 << 50.0 << QString() << "" << 9.999 << 50.001;
        QTest::newRow("iguais") << 25.5 << 25.5 << QString() << "" << 25.499 << 25.501;
        // An initial value with a final value of 0 counts as a missing final value, not as an
        // inverted range, which has its own message in the next row. The limits in these two rows
        // are placeholders, since the test returns before reading them.
        QTest::newRow("10 e 0") << 10.0 << 0.0 << "Valor final deve ser informado." << "" << 0.0 << 0.0;
        QTest::newRow("final menor") << 50.0 << 10.0
                                     << "Valor final deve ser maior ou igual ao valor inicial." << "" << 0.0
                                     << 0.0;
    }
    void valueRange()
    {
        QFETCH(double, initial);
        QFETCH(double, final);
        QFETCH(QString, message);
        QFETCH(QString, stValor);
        QFETCH(double, lower);
        QFETCH(double, upper);

        QVERIFY(fx.silentRun());
        // The silent run has already made a query of its own, so the later checks compare with
        // this count and not with zero.
        const int queries = fx.countOf(QStringLiteral("GetLancamentos"));
        // The handler returns the dialog's result, while QVERIFY and QCOMPARE return nothing on
        // failure. What it observes is therefore carried out in variables and checked after the
        // call.
        QWidget *focused = nullptr;
        bool stillOpen = false;
        // The handler must be queued before CriaFiltroLancDesp is called, because the modal dialog
        // opens and ends inside that call. The cast to the concrete class relies on this being the
        // dialog that the call shows.
        fx.env.ui.queueModal([&](QDialog &dialog) {
            auto &dlg = static_cast<TfrmFiltroLancDesp &>(dialog);
            dlg.nedValorIni->SetNumber(initial);
            dlg.nedValorFin->SetNumber(final);
            dlg.sbtConfirma->click();
            // Lets pending focus changes take effect before the focused widget is read.
            QApplication::processEvents();
            focused = QApplication::focusWidget();
            stillOpen = dlg.isVisible();
            return dlg.result();
        });
        CriaFiltroLancDesp(frmFiltroLancDesp, nullptr, QStringLiteral("BOTAO_FILTRO"), QString());

        if (!message.isEmpty()) {
            QCOMPARE(fx.env.ui.messageTexts(), QStringList{message});
            // A refused confirmation must stop before the server is asked, so the number of
            // queries is unchanged.
            QCOMPARE(fx.countOf(QStringLiteral("GetLancamentos")), queries);
            QVERIFY(stillOpen);
            QCOMPARE(focused, static_cast<QWidget *>(frmFiltroLancDesp->nedValorFin));
            return;
        }
        QVERIFY2(fx.env.ui.messages().isEmpty(), qPrintable(fx.env.ui.messageTexts().join(u'\n')));
        QVERIFY(!stillOpen);
        QCOMPARE(fx.countOf(QStringLiteral("GetLancamentos")), queries + 1);
        const QVariantList args = fx.lastArgs(QStringLiteral("GetLancamentos"));
        QVERIFY2(near(args.value(2).toDouble(), lower), qPrintable(args.value(2).toString()));
        QVERIFY2(near(args.value(3).toDouble(), upper), qPrintable(args.value(3).toString()));
        QCOMPARE(args.value(4).toString(), stValor);
        // The stored criteria hold the values as typed, without the margin: for 10 and 50 the
        // query gets 9.999 and 50.001, but Filtro keeps 10 and 50.
        QCOMPARE(frmFiltroLancDesp->Filtro.VrIni, initial);
        QCOMPARE(frmFiltroLancDesp->Filtro.VrFin, final);
    }

    // The value range reaches the server: every posting listed lies inside it.
    void valueRangeSelectsPostings()
    {
        QVERIFY(fx.silentRun());
        fx.env.ui.queueModal([&](QDialog &dialog) {
            auto &dlg = static_cast<TfrmFiltroLancDesp &>(dialog);
            dlg.nedValorIni->SetNumber(100);
            dlg.nedValorFin->SetNumber(300);
            dlg.sbtConfirma->click();
            return dlg.result();
        });
        CriaFiltroLancDesp(frmFiltroLancDesp, nullptr, QStringLiteral("BOTAO_FILTRO"), QString());
        const QStringList values = FilterFixture::listColumn(QStringLiteral("VRLANCDESP"));
        // Without this check an empty list would pass, since the loop below would have nothing to
        // test.
        QVERIFY(!values.isEmpty());
        for (const QString &v : values)
            QVERIFY2(v.toDouble() >= 100 && v.toDouble() <= 300, qPrintable(v));
    }

    // Date range: which message stops the confirmation and where the focus goes.
    void dateRange_data()
    {
        QTest::addColumn<QString>("initial"); // typed text; "" leaves the box empty
        QTest::addColumn<QString>("final");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");

        // The initial date is checked first: with both boxes empty the message and the focus
        // belong to depDataIni. Only when it is present is the final date asked for.
        QTest::newRow("só a final") << "" << "10/01/2026" << "Data inicial deve ser informada." << "depDataIni";
        QTest::newRow("nenhuma") << "" << "" << "Data inicial deve ser informada." << "depDataIni";
        QTest::newRow("só a inicial") << "10/01/2026" << "" << "Data final deve ser informada." << "depDataFin";
        QTest::newRow("invertidas") << "10/01/2026" << "09/01/2026"
                                    << "Data final deve ser maior ou igual à data inicial." << "depDataFin";
        // Equal dates are a valid range of one day; the order check refuses only a final date
        // before the initial one.
        QTest::newRow("iguais") << "10/01/2026" << "10/01/2026" << QString() << QString();
        // Text that is no calendar date gets a message quoting it in apostrophes, and the focus
        // goes to the box that holds it, here 31 February in the initial box.
        QTest::newRow("inicial inválida") << "31/02/2026" << "10/03/2026" << "'31/02/2026' não é uma data válida."
                                          << "depDataIni";
        QTest::newRow("final inválida") << "10/01/2026" << "45/01/2026" << "'45/01/2026' não é uma data válida."
                                        << "depDataFin";
    }
    void dateRange()
    {
        QFETCH(QString, initial);
        QFETCH(QString, final);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        QVERIFY(fx.silentRun());
        const int queries = fx.countOf(QStringLiteral("GetLancamentos"));
        QString focusedName;
        fx.env.ui.queueModal([&](QDialog &dialog) {
            auto &dlg = static_cast<TfrmFiltroLancDesp &>(dialog);
            // Setting the text, not a date, lets a row put in an empty string or an impossible day
            // such as 45/01/2026.
            dlg.depDataIni->SetText(initial);
            dlg.depDataFin->SetText(final);
            dlg.sbtConfirma->click();
            QApplication::processEvents();
            if (QWidget *w = QApplication::focusWidget())
                focusedName = w->objectName();
            return dlg.result();
        });
        CriaFiltroLancDesp(frmFiltroLancDesp, nullptr, QStringLiteral("BOTAO_FILTRO"), QString());

        if (!message.isEmpty()) {
            QCOMPARE(fx.env.ui.messageTexts(), QStringList{message});
            QCOMPARE(fx.countOf(QStringLiteral("GetLancamentos")), queries);
            QCOMPARE(focusedName, focus);
            return;
        }
        QVERIFY2(fx.env.ui.messages().isEmpty(), qPrintable(fx.env.ui.messageTexts().join(u'\n')));
        const QVariantList args = fx.lastArgs(QStringLiteral("GetLancamentos"));
        // The typed text is read as day, month, year, so 10/01/2026 is 10 January. Both ends are
        // sent as midnight, the final one included.
        QCOMPARE(args.value(0).toDateTime(), midnight(QDate::fromString(initial, u"dd/MM/yyyy")));
        QCOMPARE(args.value(1).toDateTime(), midnight(QDate::fromString(final, u"dd/MM/yyyy")));
    }

    // Leaving a date box that holds no date shows the apostrophe message and keeps the focus there.
    void leavingAnInvalidDateKeepsTheFocus()
    {
        QVERIFY(fx.silentRun());
        QString focusedName;
        fx.env.ui.queueModal([&](QDialog &dialog) {
            auto &dlg = static_cast<TfrmFiltroLancDesp &>(dialog);
            // The box needs the focus before Tab is pressed, or there would be no leaving to
            // trigger the check.
            dlg.depDataIni->setFocus();
            QApplication::processEvents();
            dlg.depDataIni->SetText(QStringLiteral("30/02/2026"));
            QTest::keyClick(dlg.depDataIni, Qt::Key_Tab);
            // The focus goes back on a later turn of the event loop; run what is queued.
            QTest::qWait(20);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5000);
            if (QWidget *w = QApplication::focusWidget())
                focusedName = w->objectName();
            // The confirm button is never clicked here, so the single message expected below comes
            // from leaving the box alone.
            return dlg.result();
        });
        CriaFiltroLancDesp(frmFiltroLancDesp, nullptr, QStringLiteral("BOTAO_FILTRO"), QString());
        QCOMPARE(fx.env.ui.messageTexts(), QStringList{QStringLiteral("'30/02/2026' não é uma data válida.")});
        QCOMPARE(focusedName, QStringLiteral("depDataIni"));
    }

    // Modes are compared exactly; any other text only creates the dialog. The fourth text
    // leaves its first three characters.
    void modes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("reduced");

        // Each mode differs from a known one by case, a trailing space or its wording. The codes
        // cover longer, shorter and empty text: "12345" gives "123", while "12" and "7" stay
        // whole.
        QTest::newRow("minúsculas") << "botao_filtro" << "12345" << "123";
        QTest::newRow("misturadas") << "Esconde_Filtro" << "12" << "12";
        QTest::newRow("com espaço") << "BOTAO_FILTRO " << "" << "";
        QTest::newRow("vazio") << "" << "abcd" << "abc";
        QTest::newRow("outro") << "FILTRO" << "7" << "7";
    }
    void modes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, code);
        QFETCH(QString, reduced);

        // A start value that no row expects shows that the call really assigns the code, even
        // where the result is empty.
        stCdReduCont = QStringLiteral("xyz");
        const qsizetype dialogs = fx.env.ui.dialogs().size();
        CriaFiltroLancDesp(frmFiltroLancDesp, nullptr, mode, code);

        QVERIFY(frmFiltroLancDesp);
        QCOMPARE(stCdReduCont, reduced);
        // No list query has run in this test, so zero proves that creating the dialog does not
        // load the list. The general parameters are read once, for the defaults.
        QCOMPARE(fx.countOf(QStringLiteral("GetLancamentos")), 0);
        QCOMPARE(fx.countOf(QStringLiteral("getGeral_qvr")), 1);
        QCOMPARE(fx.env.ui.dialogs().size(), dialogs);
        QVERIFY(!frmFiltroLancDesp->isVisible());

        // The dialog is created once.
        TfrmFiltroLancDesp *first = frmFiltroLancDesp;
        // A second call with the same arguments must find the existing dialog: same pointer, and
        // no further read of the general parameters.
        CriaFiltroLancDesp(frmFiltroLancDesp, nullptr, mode, code);
        QCOMPARE(frmFiltroLancDesp, first);
        QCOMPARE(fx.countOf(QStringLiteral("getGeral_qvr")), 1);
    }

    // User mode shows the dialog with the stored criteria; a close without confirming queries
    // nothing and keeps the dialog (hidden) for the next call.
    void closingWithoutConfirmingHidesAndQueriesNothing()
    {
        QVERIFY(fx.silentRun());
        const QVariantList confirmed = fx.lastArgs(QStringLiteral("GetLancamentos"));
        TfrmFiltroLancDesp *dialog = frmFiltroLancDesp;
        const qsizetype dialogs = fx.env.ui.dialogs().size();
        QString shownInitial;
        fx.env.ui.queueModal([&](QDialog &d) {
            auto &dlg = static_cast<TfrmFiltroLancDesp &>(d);
            shownInitial = dlg.depDataIni->Text();
            // Both edits differ from the confirmed criteria, so either one would show up in the
            // next query if closing stored it.
            dlg.depDataIni->SetDate(QDate(2001, 1, 1));
            dlg.nedValorFin->SetNumber(99);
            dlg.close();
            return dlg.result();
        });
        CriaFiltroLancDesp(frmFiltroLancDesp, nullptr, QStringLiteral("BOTAO_FILTRO"), QString());

        // Only entries added since the count was taken are compared, which shows that exactly one
        // dialog was opened, and modally.
        QCOMPARE(fx.env.ui.dialogs().mid(dialogs),
                 QStringList{QStringLiteral("modal: Filtro de Lançamento de Despesas")});
        QCOMPARE(shownInitial, confirmed.value(0).toDateTime().date().toString(u"dd/MM/yyyy"));
        QCOMPARE(frmFiltroLancDesp, dialog);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(fx.countOf(QStringLiteral("GetLancamentos")), 1);

        QVERIFY(fx.silentRun());
        // The whole argument list is compared, so neither the 2001 date nor the value 99 may have
        // reached the stored criteria.
        QCOMPARE(fx.lastArgs(QStringLiteral("GetLancamentos")), confirmed);
    }

    // The value boxes take no minus sign and at most 10 digits and 2 decimals.
    void valueKeys_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");

        // A refused key is dropped and typing goes on: "-12" and "1-2" both give 12.
        QTest::newRow("menos descartado") << "nedValorIni" << "-12" << 12.0;
        QTest::newRow("menos no meio") << "nedValorFin" << "1-2" << 12.0;
        // The eleventh digit is ignored, leaving 1234567890.
        QTest::newRow("dez dígitos") << "nedValorIni" << "12345678901" << 1234567890.0;
        // The comma is the decimal separator. The third decimal is refused as a key and not
        // rounded, so "12,345" gives 12.34.
        QTest::newRow("duas decimais") << "nedValorFin" << "12,345" << 12.34;
    }
    void valueKeys()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(double, value);

        QVERIFY(fx.silentRun());
        // The boxes accept no minus sign, so -1 can only remain if the handler never ran.
        double got = -1;
        fx.env.ui.queueModal([&](QDialog &d) {
            auto *edit = d.findChild<TNumberEdit *>(box);
            edit->setFocus();
            QApplication::processEvents();
            // The box may already show a number from the stored criteria; it is emptied so that
            // the keys are its only content.
            edit->clear();
            QTest::keyClicks(edit, typed);
            got = edit->GetNumber();
            d.close();
            return QDialog::Rejected;
        });
        CriaFiltroLancDesp(frmFiltroLancDesp, nullptr, QStringLiteral("BOTAO_FILTRO"), QString());
        QCOMPARE(got, value);
    }

    // The stored criteria change at the confirmation, also when the query that follows fails.
    void criteriaAreStoredBeforeTheServerIsAsked()
    {
        QVERIFY(fx.silentRun());
        const int rows = frmLancDesp->cdsLancamentos->RecordCount();
        // The server stops only after the silent run has created the dialog and filled the list,
        // so the failure falls on the query made by the confirmation.
        fx.env.stopServer();
        fx.env.ui.queueModal([&](QDialog &d) {
            auto &dlg = static_cast<TfrmFiltroLancDesp &>(d);
            dlg.nedValorIni->SetNumber(1);
            dlg.nedValorFin->SetNumber(2);
            dlg.sbtConfirma->click();
            return dlg.result();
        });
        CriaFiltroLancDesp(frmFiltroLancDesp, nullptr, QStringLiteral("BOTAO_FILTRO"), QString());
        // The server is brought back before the comparisons, so that a failing one does not leave
        // the following tests without it.
        QVERIFY(fx.env.restartServer());
        QCOMPARE(fx.env.ui.messages().size(), 1);
        QCOMPARE(frmFiltroLancDesp->Filtro.VrIni, 1.0);
        QCOMPARE(frmFiltroLancDesp->Filtro.VrFin, 2.0);
        // A failed query leaves the rows of the previous one in the list.
        QCOMPARE(frmLancDesp->cdsLancamentos->RecordCount(), rows);
    }

    // The message list keeps all of its entries, those no check shows included.
    void messageListKeepsItsTwentyEntries()
    {
        QVERIFY(fx.silentRun());
        const TMessages &messages = *frmFiltroLancDesp->msgPadrao;
        QCOMPARE(messages.Count(), 20);
        QCOMPARE(messages.Msg(QStringLiteral("TIPOCRED_N_CAD")), QStringLiteral("Não há tipo de crédito cadastrado."));
        // The text has no subject of its own because the date checks put the typed text, in
        // apostrophes, in front of it.
        QCOMPARE(messages.Msg(QStringLiteral("DATA_INV")), QStringLiteral("não é uma data válida."));
        QCOMPARE(messages.Msg(QStringLiteral("TpDesp")), QStringLiteral("Tipo de Despesa"));
        // The lookup takes the key as a whole: this one yields empty text and does not fall back
        // on the entry for "TpDesp".
        QCOMPARE(messages.Msg(QStringLiteral("TpDesp_N_CAD")), QString());
        QCOMPARE(frmFiltroLancDesp->windowTitle(), QStringLiteral("Filtro de Lançamento de Despesas"));
        QCOMPARE(frmFiltroLancDesp->lblCodTela->text(), QStringLiteral("QVR56202"));
    }

    // Without the general parameters there are no defaults: the error is shown, no dialog is
    // kept, and the next call (server back) creates it with its defaults.
    void failedDefaultsKeepNoDialog()
    {
        // No dialog exists yet at this point, so the silent run has to create it and fails while
        // fetching the defaults.
        fx.env.stopServer();
        QVERIFY(!fx.silentRun());
        QCOMPARE(fx.env.ui.messages().size(), 1);
        // The pointer has to be null after the failure, because a dialog that exists is reused and
        // would never get its defaults.
        QVERIFY(!frmFiltroLancDesp);
        QVERIFY(fx.env.restartServer());
        // Drops the message of the failed call, so that the check after the second run covers that
        // run only.
        fx.env.ui.clearMessages();

        QVERIFY(fx.silentRun());
        QVERIFY(frmFiltroLancDesp);
        QVERIFY2(fx.env.ui.messages().isEmpty(), qPrintable(fx.env.ui.messageTexts().join(u'\n')));
        const QDate proc = fx.processingDate(QString::fromLatin1(FilterFixture::kBranch));
        const int before = fx.parameter(QStringLiteral("QTDIAANTLANC")).toInt();
        QCOMPARE(fx.lastArgs(QStringLiteral("GetLancamentos")).value(0).toDateTime(),
                 midnight(proc.addDays(-before)));
    }

private:
    // One fixture serves all tests of the class. It is started once in initTestCase, and init and
    // cleanup open and close the windows around each test.
    FilterFixture fx;
};

QTEST_MAIN(tst_FiltroCriterios)
#include "tst_filtro_criterios.moc"
