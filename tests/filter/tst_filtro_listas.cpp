// The filter dialog's expense-type and branch criteria: the marked lists, their selection
// strings in the list query, the branch-bound session, and what a close without confirming
// leaves for the next reload.
#include "filterfixture.h"

#include "host/routines.h"
#include "host/ui/tbtnpesquisa.h"
#include "host/ui/tnumberedit.h"
#include "host/ui/tflatbutton.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Each test begins with the dialog already created and one list query made, which is why an
// unchanged count is 1 and not 0. fx.userMode shows that same dialog and runs the given steps in
// it, and fx.silentRun reloads with the stored criteria. A lookup's marked list opens inside its
// click, so its answer must be queued beforehand.
class tst_FiltroListas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(fx.start()); }
    void init() { QVERIFY(fx.openWithTheDialogLoaded()); }
    void cleanup() { fx.closeAll(); }
    void cleanupTestCase() { fx.closeAll(); fx.env.stop(); }

    // "Lista" without a selection stops the confirmation with the criterion's message.
    void listWithoutSelection_data()
    {
        QTest::addColumn<bool>("types");
        QTest::addColumn<bool>("branches");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");

        QTest::newRow("tipo") << true << false << "Tipo deve ser informado." << "rbtListaTipo";
        QTest::newRow("filial") << false << true << "Filial deve ser informada." << "rbtListaFili";
        // With both criteria incomplete only one message appears, because the branch check comes
        // first and stops the confirmation.
        QTest::newRow("ambos: filial primeiro") << true << true << "Filial deve ser informada." << "rbtListaFili";
    }
    void listWithoutSelection()
    {
        QFETCH(bool, types);
        QFETCH(bool, branches);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        QString focused;
        // The steps run while the dialog is open, and the focus is noted by name inside them,
        // since it is gone once the dialog closes.
        fx.userMode([&](TfrmFiltroLancDesp &dlg) {
            if (types)
                dlg.rbtListaTipo->click();
            if (branches)
                dlg.rbtListaFili->click();
            dlg.sbtConfirma->click();
            QApplication::processEvents();
            if (QWidget *w = QApplication::focusWidget())
                focused = w->objectName();
        });
        QCOMPARE(fx.env.ui.messageTexts(), QStringList{message});
        QCOMPARE(focused, focus);
        // The one query is that of the setup; the refused confirmation adds none.
        QCOMPARE(fx.countOf(QStringLiteral("GetLancamentos")), 1);
    }

    // "Lista" with nothing marked in the marked list leaves the selection empty.
    void nothingMarkedLeavesTheSelectionEmpty()
    {
        fx.userMode([&](TfrmFiltroLancDesp &dlg) {
            dlg.rbtListaTipo->click();
            // An empty list of rows confirms the marked list with no marks. This differs from
            // cancelling it, which is an empty optional, as in offeredMarks.
            fx.env.ui.queueMarkRows(QList<int>{});
            dlg.sbtListTipo->click();
            dlg.sbtConfirma->click();
        });
        QCOMPARE(frmFiltroLancDesp->stTipo, QString());
        QCOMPARE(fx.env.ui.messageTexts(), QStringList{QStringLiteral("Tipo deve ser informado.")});
    }

    // A confirmed type selection reaches the server and the list holds only those types.
    void typeSelectionReachesTheServer()
    {
        const QStringList codes = {QStringLiteral("2"), QStringLiteral("4")};
        const qsizetype dialogs = fx.env.ui.dialogs().size();
        fx.userMode([&](TfrmFiltroLancDesp &dlg) {
            QVERIFY(!dlg.sbtListTipo->isEnabled());
            dlg.rbtListaTipo->click();
            QVERIFY(dlg.sbtListTipo->isEnabled());
            // The rows are found by their type code when the list opens, so the test does not
            // depend on the order in which the server returns them.
            fx.env.ui.queueMarkRows([&](const QString &, ClientDataSet &list, const QList<int> &) {
                return std::optional<QList<int>>(FilterFixture::rowsWith(list, QStringLiteral("CDTIPODESP"), codes));
            });
            dlg.sbtListTipo->click();
            dlg.sbtConfirma->click();
        });
        QVERIFY2(fx.env.ui.messages().isEmpty(), qPrintable(fx.env.ui.messageTexts().join(u'\n')));
        // The order shows that the marked list opened while the filter dialog was up, and that
        // each of them opened once.
        QCOMPARE(fx.env.ui.dialogs().mid(dialogs),
                 (QStringList{QStringLiteral("modal: Filtro de Lançamento de Despesas"),
                              QStringLiteral("markRows: Tipo de Despesa")}));
        QCOMPARE(fx.lastArgs(QStringLiteral("GetTpDesp")), QVariantList{0});
        const QVariantList args = fx.lastArgs(QStringLiteral("GetLancamentos"));
        // The codes of the marked rows are joined with commas, here "2,4". The branches were not
        // touched and remain "T".
        QCOMPARE(args.value(6).toString(), QStringLiteral("2,4"));
        QCOMPARE(args.value(5).toString(), QStringLiteral("T"));
        const QStringList listed = FilterFixture::listColumn(QStringLiteral("CDTIPODESP"));
        QVERIFY(!listed.isEmpty());
        // Many postings can share a type, so sets are compared. Equality demands both that no
        // other type is listed and that each of the two codes occurs.
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()), QSet<QString>(codes.begin(), codes.end()));
    }

    // A confirmed branch selection reaches the server and the list holds only those branches.
    void branchSelectionReachesTheServer()
    {
        const QStringList codes = {QStringLiteral("0002"), QStringLiteral("0004")};
        const qsizetype dialogs = fx.env.ui.dialogs().size();
        fx.userMode([&](TfrmFiltroLancDesp &dlg) {
            QVERIFY(!dlg.sbtFilial->isEnabled());
            dlg.rbtListaFili->click();
            QVERIFY(dlg.sbtFilial->isEnabled());
            // As for the types, the rows to mark are looked up by code when the list opens.
            fx.env.ui.queueMarkRows([&](const QString &, ClientDataSet &list, const QList<int> &) {
                return std::optional<QList<int>>(FilterFixture::rowsWith(list, QStringLiteral("CDFILIAL"), codes));
            });
            dlg.sbtFilial->click();
            dlg.sbtConfirma->click();
        });
        QVERIFY2(fx.env.ui.messages().isEmpty(), qPrintable(fx.env.ui.messageTexts().join(u'\n')));
        QCOMPARE(fx.env.ui.dialogs().mid(dialogs),
                 (QStringList{QStringLiteral("modal: Filtro de Lançamento de Despesas"),
                              QStringLiteral("markRows: Filial")}));
        QCOMPARE(fx.lastArgs(QStringLiteral("getFilial")), QVariantList{QString()});
        const QVariantList args = fx.lastArgs(QStringLiteral("GetLancamentos"));
        // Branch codes are text and keep their leading zeros in the joined string.
        QCOMPARE(args.value(5).toString(), QStringLiteral("0002,0004"));
        // All types are sent as an empty string, unlike all branches, which are sent as "T".
        QCOMPARE(args.value(6).toString(), QString());
        const QStringList listed = FilterFixture::listColumn(QStringLiteral("CDFILIAL"));
        QVERIFY(!listed.isEmpty());
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()), QSet<QString>(codes.begin(), codes.end()));
    }

    // Each list is asked of the server once per dialog; later lookups reuse it with its marks.
    void secondLookupAsksNothing_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("tipos") << "GetTpDesp";
        QTest::newRow("filiais") << "getFilial";
    }
    void secondLookupAsksNothing()
    {
        QFETCH(QString, method);
        const bool types = method == u"GetTpDesp";
        QList<int> offered;
        fx.userMode([&](TfrmFiltroLancDesp &dlg) {
            // The same steps serve both criteria; the row's method name decides which radio button
            // and lookup are used.
            QRadioButton *list = types ? dlg.rbtListaTipo : dlg.rbtListaFili;
            QAbstractButton *lookup = types ? static_cast<QAbstractButton *>(dlg.sbtListTipo)
                                            : static_cast<QAbstractButton *>(dlg.sbtFilial);
            list->click();
            fx.env.ui.queueMarkRows(QList<int>{1});
            lookup->click();
            // This second handler notes which rows are marked when the list opens, then confirms
            // with row 0 instead.
            fx.env.ui.queueMarkRows([&](const QString &, ClientDataSet &, const QList<int> &marked) {
                offered = marked;
                return std::optional<QList<int>>(QList<int>{0});
            });
            lookup->click();
        });
        QCOMPARE(fx.countOf(method), 1);
        // The second opening shows row 1, the mark confirmed in the first one, and not an unmarked
        // list.
        QCOMPARE(offered, QList<int>{1});
    }

    // "Lista" empties the selection, "Todos" makes it "T" and disables the lookup.
    void radioButtonsSetTheSelection()
    {
        fx.userMode([&](TfrmFiltroLancDesp &dlg) {
            dlg.rbtListaTipo->click();
            fx.env.ui.queueMarkRows(QList<int>{0});
            dlg.sbtListTipo->click();
            QVERIFY(!dlg.stTipo.isEmpty());
            // The chosen string is kept because clicking a checked radio button must not count as
            // a new choice of "Lista", which would empty it.
            const QString chosen = dlg.stTipo;
            dlg.rbtListaTipo->click(); // already checked: nothing changes
            QCOMPARE(dlg.stTipo, chosen);
            dlg.rbtTodosTipo->click();
            QCOMPARE(dlg.stTipo, QStringLiteral("T"));
            QVERIFY(!dlg.sbtListTipo->isEnabled());
            dlg.rbtListaTipo->click();
            QCOMPARE(dlg.stTipo, QString());
            dlg.rbtListaFili->click();
            QCOMPARE(dlg.stFilial, QString());
            dlg.rbtTodosFili->click();
            QCOMPARE(dlg.stFilial, QStringLiteral("T"));
            QVERIFY(!dlg.sbtFilial->isEnabled());
        });
    }

    // In a branch-bound session the query gets the session's branch and no branch control works.
    void branchBoundSessionSendsItsBranch()
    {
        // The setup has already created a dialog for an unbound session. It is closed first and
        // the session changed before the window is opened again, so that the new dialog is created
        // under the bound session.
        fx.closeAll();
        Session::instance().branch = QStringLiteral("0003");
        Session::instance().branchBound = true;
        QVERIFY(fx.openExpense());

        QVERIFY(fx.silentRun());
        QVERIFY2(fx.env.ui.messages().isEmpty(), qPrintable(fx.env.ui.messageTexts().join(u'\n')));
        QCOMPARE(fx.lastArgs(QStringLiteral("GetLancamentos")).value(5).toString(), QStringLiteral("0003"));
        const QStringList listed = FilterFixture::listColumn(QStringLiteral("CDFILIAL"));
        QVERIFY(!listed.isEmpty());
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()), QSet<QString>{QStringLiteral("0003")});

        // Starts as true, so the check below fails if the steps in the dialog never run.
        bool usable = true;
        fx.userMode([&](TfrmFiltroLancDesp &dlg) {
            usable = dlg.rbtTodosFili->isEnabled() || dlg.rbtListaFili->isEnabled() || dlg.sbtFilial->isEnabled();
            dlg.sbtFilial->click(); // disabled: no list opens
            // A range from 0 to 1000 is valid, so the confirmation goes through and the branch is
            // checked again after a confirmed query, not only after a silent one.
            dlg.nedValorFin->SetNumber(1000);
            dlg.sbtConfirma->click();
        });
        QVERIFY(!usable);
        QCOMPARE(fx.countOf(QStringLiteral("getFilial")), 0);
        // Confirming in the dialog does not replace the session's branch by "T".
        QCOMPARE(fx.lastArgs(QStringLiteral("GetLancamentos")).value(5).toString(), QStringLiteral("0003"));
    }

    // Confirmed type list; reopened, switched to "Todos" and closed without confirming: the next
    // reload sends the confirmed selection again and succeeds.
    void closingWithoutConfirmingKeepsTheTypeSelection_data()
    {
        QTest::addColumn<int>("change");
        // The three changes build on each other: 0 leaves the selection at "T", 1 goes on to
        // "Lista" and leaves it empty, 2 then marks row 1, which was not among the confirmed rows
        // 0 and 2.
        QTest::newRow("Todos") << 0;
        QTest::newRow("Lista de novo, vazia") << 1;
        QTest::newRow("outra marcação") << 2;
    }
    void closingWithoutConfirmingKeepsTheTypeSelection()
    {
        QFETCH(int, change);
        fx.userMode([&](TfrmFiltroLancDesp &dlg) {
            dlg.rbtListaTipo->click();
            fx.env.ui.queueMarkRows(QList<int>{0, 2});
            dlg.sbtListTipo->click();
            dlg.sbtConfirma->click();
        });
        QVERIFY2(fx.env.ui.messages().isEmpty(), qPrintable(fx.env.ui.messageTexts().join(u'\n')));
        const QVariantList confirmed = fx.lastArgs(QStringLiteral("GetLancamentos"));
        // An empty string would stand for all types, and then keeping the selection and losing it
        // would look alike.
        QVERIFY(!confirmed.value(6).toString().isEmpty());

        fx.userMode([&](TfrmFiltroLancDesp &dlg) {
            QVERIFY(dlg.rbtListaTipo->isChecked());
            if (change == 0) {
                dlg.rbtTodosTipo->click();
            } else {
                dlg.rbtTodosTipo->click();
                dlg.rbtListaTipo->click();
                if (change == 2) {
                    fx.env.ui.queueMarkRows(QList<int>{1});
                    dlg.sbtListTipo->click();
                }
            }
            dlg.close();
        });
        // Counted after the close, so that the one further query expected below is that of the
        // silent run.
        const int queries = fx.countOf(QStringLiteral("GetLancamentos"));

        QVERIFY(fx.silentRun());
        QVERIFY2(fx.env.ui.messages().isEmpty(), qPrintable(fx.env.ui.messageTexts().join(u'\n')));
        QCOMPARE(fx.countOf(QStringLiteral("GetLancamentos")), queries + 1);
        // Comparing all arguments also shows that the dates, values and branches are those of the
        // confirmation.
        QCOMPARE(fx.lastArgs(QStringLiteral("GetLancamentos")), confirmed);
        QVERIFY(frmFiltroLancDesp->rbtListaTipo->isChecked());
        // The string, the radio button and the marks in the list have to agree again. The marks
        // are checked last because reading them shows the dialog once more.
        QCOMPARE(offeredMarks(frmFiltroLancDesp->sbtListTipo), (QList<int>{0, 2}));
    }

    // The same for the branch criterion: an unconfirmed branch choice is never applied.
    void closingWithoutConfirmingKeepsTheBranchSelection_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("Todos") << 0;
        QTest::newRow("Lista vazia") << 1;
        QTest::newRow("outra marcação") << 2;
    }
    void closingWithoutConfirmingKeepsTheBranchSelection()
    {
        QFETCH(int, change);
        fx.userMode([&](TfrmFiltroLancDesp &dlg) {
            // Row numbers count from 0, and row 1 of the branch list is 0002, as the check after
            // the confirmation shows.
            dlg.rbtListaFili->click();
            fx.env.ui.queueMarkRows(QList<int>{1});
            dlg.sbtFilial->click();
            dlg.sbtConfirma->click();
        });
        QVERIFY2(fx.env.ui.messages().isEmpty(), qPrintable(fx.env.ui.messageTexts().join(u'\n')));
        const QVariantList confirmed = fx.lastArgs(QStringLiteral("GetLancamentos"));
        QCOMPARE(confirmed.value(5).toString(), QStringLiteral("0002"));

        fx.userMode([&](TfrmFiltroLancDesp &dlg) {
            if (change == 0) {
                dlg.rbtTodosFili->click();
            } else {
                dlg.rbtTodosFili->click();
                dlg.rbtListaFili->click();
                if (change == 2) {
                    // Rows 2 and 3 do not overlap the confirmed row 1, so a leftover of either
                    // choice would show in the marks.
                    fx.env.ui.queueMarkRows(QList<int>{2, 3});
                    dlg.sbtFilial->click();
                }
            }
            dlg.close();
        });

        QVERIFY(fx.silentRun());
        QVERIFY2(fx.env.ui.messages().isEmpty(), qPrintable(fx.env.ui.messageTexts().join(u'\n')));
        QCOMPARE(fx.lastArgs(QStringLiteral("GetLancamentos")), confirmed);
        QVERIFY(frmFiltroLancDesp->rbtListaFili->isChecked());
        QVERIFY(frmFiltroLancDesp->sbtFilial->isEnabled());
        QCOMPARE(offeredMarks(frmFiltroLancDesp->sbtFilial), QList<int>{1});
    }

    // The options keep the type selection under "stTipo"; loading sets only the string.
    void optionsKeepTheTypeSelection()
    {
        // The options live in the settings; keep them in a folder of this test.
        QTemporaryDir settingsDir;
        // The path applies to settings objects created afterwards, so it is set before the first
        // save.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        TfrmFiltroLancDesp &dlg = *frmFiltroLancDesp;
        dlg.stTipo = QStringLiteral("3,5");
        // The handlers are called directly because both buttons are hidden, as checked at the end,
        // and cannot be reached by a user's click.
        dlg.btfSaveOpcClick(dlg.btfSaveOpc);
        QCOMPARE(dlg.Option(QStringLiteral("stTipo")), QStringLiteral("3,5"));
        // A different value is set between saving and loading, so that a load that does nothing
        // would be noticed.
        dlg.stTipo = QStringLiteral("9");
        dlg.btfLoadOpcClick(dlg.btfLoadOpc);
        QCOMPARE(dlg.stTipo, QStringLiteral("3,5"));
        QVERIFY(dlg.rbtTodosTipo->isChecked());

        // An empty selection is a value like any other: it is saved over "3,5" and, when loaded,
        // replaces the "9".
        dlg.stTipo.clear();
        dlg.btfSaveOpcClick(dlg.btfSaveOpc);
        dlg.stTipo = QStringLiteral("9");
        dlg.btfLoadOpcClick(dlg.btfLoadOpc);
        QCOMPARE(dlg.stTipo, QString());
        // isHidden() asks about the button's own state, whereas isVisible() would be false merely
        // because the dialog is not shown.
        QVERIFY(dlg.btfSaveOpc->isHidden());
        QVERIFY(dlg.btfLoadOpc->isHidden());
    }

private:
    // The rows the marked list of a lookup button starts with, the dialog shown again (the
    // lookup is then cancelled).
    QList<int> offeredMarks(TBtnPesquisa *lookup)
    {
        // The lookup must be enabled, since a disabled button ignores the click and the result
        // would then be empty.
        QList<int> offered;
        fx.userMode([&](TfrmFiltroLancDesp &dlg) {
            fx.env.ui.queueMarkRows([&](const QString &, ClientDataSet &, const QList<int> &marked) {
                offered = marked;
                // An empty optional cancels the marked list, and the dialog is closed unconfirmed,
                // so reading the marks changes no stored criteria.
                return std::optional<QList<int>>();
            });
            lookup->click();
            dlg.close();
        });
        return offered;
    }

    FilterFixture fx;
};

QTEST_MAIN(tst_FiltroListas)
#include "tst_filtro_listas.moc"
