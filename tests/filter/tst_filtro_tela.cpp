// The filter dialog driven by the real expense screen, the way the person meets it: the first
// activation loads the list hidden, "Filtrar" shows the dialog, refresh reloads silently.
#include "filterfixture.h"

#include "host/ui/tbtnpesquisa.h"
#include "host/ui/tdbedit.h"
#include "host/ui/tflatbutton.h"

#include <QApplication>
#include <QDialog>
#include <QRadioButton>
#include <QTest>

class tst_FiltroTela : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(fx.start()); }
    void init()
    {
        fx.resetSession();
        fx.env.ui.clearMessages();
        frm = fx.env.openScreen();
        QVERIFY(frm);
        fx.calls.clear();
        frm->netLancDesp->SetCallObserver([this](const QString &method, const QVariantList &args) {
            fx.calls.append({method, args});
        });
    }
    void cleanup() { fx.env.closeScreen(); }
    void cleanupTestCase() { fx.env.stop(); }

    // The screen's first activation creates the dialog without showing it and loads the list.
    void firstActivationLoadsTheListHidden()
    {
        QVERIFY(frmFiltroLancDesp);
        QVERIFY(!frmFiltroLancDesp->isVisible());
        QVERIFY(fx.env.ui.dialogs().filter(QStringLiteral("Filtro de Lançamento")).isEmpty());
        QVERIFY(frm->cdsLancamentos->Active());
        QVERIFY(frm->cdsLancamentos->RecordCount() > 0);
        QVERIFY2(fx.env.ui.messages().isEmpty(), qPrintable(fx.env.ui.messageTexts().join(u'\n')));
    }

    // Confirmed type list; reopened with "Filtrar", switched to "Todos" and closed without
    // confirming: the screen's refresh sends the confirmed selection again and succeeds.
    void refreshAfterAnUnconfirmedChangeSendsTheConfirmedTypes()
    {
        fx.env.ui.queueModal([&](QDialog &d) {
            auto &dlg = static_cast<TfrmFiltroLancDesp &>(d);
            dlg.rbtListaTipo->click();
            fx.env.ui.queueMarkRows(QList<int>{0, 3});
            dlg.sbtListTipo->click();
            dlg.sbtConfirma->click();
            return dlg.result();
        });
        frm->sbtFiltro->setEnabled(true);
        frm->sbtFiltro->click();
        QVERIFY2(fx.env.ui.messages().isEmpty(), qPrintable(fx.env.ui.messageTexts().join(u'\n')));
        const QVariantList confirmed = fx.lastArgs(QStringLiteral("GetLancamentos"));
        QVERIFY(!confirmed.value(6).toString().isEmpty());
        const int rows = frm->cdsLancamentos->RecordCount();

        bool listRestored = false;
        fx.env.ui.queueModal([&](QDialog &d) {
            auto &dlg = static_cast<TfrmFiltroLancDesp &>(d);
            listRestored = dlg.rbtListaTipo->isChecked();
            dlg.rbtTodosTipo->click();
            dlg.close();
            return dlg.result();
        });
        frm->sbtFiltro->setEnabled(true);
        frm->sbtFiltro->click();
        QVERIFY(listRestored);
        QCOMPARE(fx.countOf(QStringLiteral("GetLancamentos")), 1);

        frm->sbtVerificar->setEnabled(true);
        frm->sbtVerificar->click();
        QVERIFY2(fx.env.ui.messages().isEmpty(), qPrintable(fx.env.ui.messageTexts().join(u'\n')));
        QCOMPARE(fx.countOf(QStringLiteral("GetLancamentos")), 2);
        QCOMPARE(fx.lastArgs(QStringLiteral("GetLancamentos")), confirmed);
        QCOMPARE(frm->cdsLancamentos->RecordCount(), rows);
    }

    // "Filtrar" hands the dialog the type code shown on the form page; its first three
    // characters are kept.
    void filterCommandKeepsTheShownTypeCode()
    {
        fx.env.ui.queueModal([&](QDialog &d) {
            d.close();
            return QDialog::Rejected;
        });
        stCdReduCont = QStringLiteral("xyz");
        const QString shown = frm->medTpLanc->Text();
        frm->sbtFiltro->setEnabled(true);
        frm->sbtFiltro->click();
        QCOMPARE(stCdReduCont, shown.left(3));
        QCOMPARE(fx.countOf(QStringLiteral("GetLancamentos")), 0);
    }

private:
    FilterFixture fx;
    TfrmLancDesp *frm = nullptr;
};

QTEST_MAIN(tst_FiltroTela)
#include "tst_filtro_tela.moc"
