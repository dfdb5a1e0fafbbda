// The filter dialog while the person works in it: every list, calendar and message opened from
// it is a window that takes the activation and gives it back when it closes; what was typed and
// marked stays, and only a new showing brings back the confirmed criteria.
#include "filterfixture.h"

#include "host/ui/tbtnpesquisa.h"
#include "host/ui/tcalendarpopup.h"
#include "host/ui/tdateeditplus.h"
#include "host/ui/tflatbutton.h"
#include "host/ui/tnumberedit.h"

#include <QApplication>
#include <QDialog>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// Types a date into a date box the way the person does: the digits, the mask does the rest.
void typeDate(TDateEditPlus *box, const QDate &date)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, date.toString(QStringLiteral("ddMMyyyy")));
}

void typeValue(TNumberEdit *box, const QString &digits)
{
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, digits);
}

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

class tst_FiltroAtivacao : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(fx.start()); }
    void init() { QVERIFY(fx.openWithTheDialogLoaded()); }
    void cleanup()
    {
        QCOMPARE(fx.env.ui.pendingAnswers(), 0);
        fx.closeAll();
    }
    void cleanupTestCase() { fx.closeAll(); fx.env.stop(); }

    // A period typed and a branch marked in its list reach the query together, the list holds
    // exactly that branch's postings of that period, and the next showing offers the same.
    void typedPeriodAndMarkedBranchSelectThePostings()
    {
        const QDate processing = fx.processingDate(QStringLiteral("0002"));
        QVERIFY(processing.isValid());
        const QDate from = processing.addDays(-16);
        const QDate to = processing.addDays(-9);

        fx.userMode([&](TfrmFiltroLancDesp &dlg) {
            typeDate(dlg.depDataIni, from);
            typeDate(dlg.depDataFin, to);
            QTest::mouseClick(dlg.rbtListaFili, Qt::LeftButton);
            QVERIFY(dlg.sbtFilial->isEnabled());
            fx.env.ui.queueMarkRows([](const QString &, ClientDataSet &list, const QList<int> &) {
                return std::optional<QList<int>>(FilterFixture::rowsWith(list, QStringLiteral("CDFILIAL"), {QStringLiteral("0002")}));
            });
            QTest::mouseClick(dlg.sbtFilial, Qt::LeftButton);
            // The list's window has closed and the dialog is the active window again.
            QTRY_VERIFY(dlg.isActiveWindow());
            QApplication::processEvents();
            QCOMPARE(dlg.depDataIni->Text(), dateText(from));
            QCOMPARE(dlg.depDataFin->Text(), dateText(to));
            QVERIFY(dlg.rbtListaFili->isChecked());
            QTest::mouseClick(dlg.sbtConfirma, Qt::LeftButton);
        });
        QVERIFY2(fx.env.ui.messages().isEmpty(), qPrintable(fx.env.ui.messageTexts().join(u'\n')));

        const QVariantList args = fx.lastArgs(QStringLiteral("GetLancamentos"));
        QCOMPARE(args.value(0).toDateTime().date(), from);
        QCOMPARE(args.value(1).toDateTime().date(), to);
        QCOMPARE(args.value(5).toString(), QStringLiteral("0002"));

        const QStringList branches = FilterFixture::listColumn(QStringLiteral("CDFILIAL"));
        QVERIFY(!branches.isEmpty());
        QCOMPARE(QSet<QString>(branches.begin(), branches.end()), QSet<QString>{QStringLiteral("0002")});
        ClientDataSet *list = frmLancDesp->cdsLancamentos;
        const int dateIndex = list->FieldByName(QStringLiteral("DTLANCDESP")).Index();
        for (int row = 0; row < list->RecordCount(); ++row) {
            const QDate date = list->ValueAt(row, dateIndex).toDateTime().date();
            QVERIFY2(date >= from && date <= to, qPrintable(date.toString(Qt::ISODate)));
        }
        const QVariant expected = fx.env.database()->scalar(
            QStringLiteral("SELECT COUNT(*) FROM LANCDESP WHERE CDFILIAL = ? AND DTLANCDESP >= ? AND DTLANCDESP < ?"),
            {QStringLiteral("0002"), from.toString(Qt::ISODate), to.addDays(1).toString(Qt::ISODate)});
        QCOMPARE(list->RecordCount(), expected.toInt());

        // Shown again: the confirmed criteria.
        fx.userMode([&](TfrmFiltroLancDesp &dlg) {
            QCOMPARE(dlg.depDataIni->Text(), dateText(from));
            QCOMPARE(dlg.depDataFin->Text(), dateText(to));
            QVERIFY(dlg.rbtListaFili->isChecked());
            QVERIFY(dlg.sbtFilial->isEnabled());
            QCOMPARE(dlg.stFilial, QStringLiteral("0002"));
            dlg.close();
        });
    }

    // Whatever window opened from the dialog closes, what the person typed and chose is still
    // there, and a close without confirming then brings back the confirmed criteria.
    void windowsOpenedFromTheDialogKeepTheChoices_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::newRow("lista de filiais") << "branches";
        QTest::newRow("lista de tipos") << "types";
        QTest::newRow("mensagem") << "message";
        QTest::newRow("calendário") << "calendar";
    }
    void windowsOpenedFromTheDialogKeepTheChoices()
    {
        QFETCH(QString, opened);
        const QDate from(2026, 3, 2);
        const QDate to(2026, 4, 30);
        QString confirmedFrom;

        fx.userMode([&](TfrmFiltroLancDesp &dlg) {
            confirmedFrom = dlg.depDataIni->Text();
            typeDate(dlg.depDataIni, from);
            typeDate(dlg.depDataFin, to);
            typeValue(dlg.nedValorIni, QStringLiteral("0"));
            typeValue(dlg.nedValorFin, QStringLiteral("1000"));
            QTest::mouseClick(dlg.rbtListaTipo, Qt::LeftButton);
            QTest::mouseClick(dlg.rbtListaFili, Qt::LeftButton);
            QCOMPARE(dlg.nedValorFin->GetNumber(), 1000.0);

            if (opened == QLatin1String("branches")) {
                fx.env.ui.queueMarkRows(QList<int>{1});
                QTest::mouseClick(dlg.sbtFilial, Qt::LeftButton);
            } else if (opened == QLatin1String("types")) {
                fx.env.ui.queueMarkRows(QList<int>{0, 2});
                QTest::mouseClick(dlg.sbtListTipo, Qt::LeftButton);
            } else if (opened == QLatin1String("message")) {
                // "Lista" without any branch marked: the confirmation stops with its message.
                QTest::mouseClick(dlg.sbtConfirma, Qt::LeftButton);
                QCOMPARE(fx.env.ui.messageTexts(), QStringList{QStringLiteral("Filial deve ser informada.")});
            } else {
                dlg.depDataFin->setFocus();
                QTest::keyClick(dlg.depDataFin, Qt::Key_F4);
                auto *calendar = dlg.depDataFin->findChild<TCalendarPopup *>();
                QVERIFY(calendar);
                QTRY_VERIFY(calendar->isVisible());
                QTest::keyClick(calendar, Qt::Key_Escape);
                QTRY_VERIFY(!calendar->isVisible());
            }
            QTRY_VERIFY(dlg.isActiveWindow());
            QApplication::processEvents();

            QCOMPARE(dlg.depDataIni->Text(), dateText(from));
            QCOMPARE(dlg.depDataFin->Text(), dateText(to));
            QCOMPARE(dlg.nedValorIni->GetNumber(), 0.0);
            QCOMPARE(dlg.nedValorFin->GetNumber(), 1000.0);
            QVERIFY(dlg.rbtListaTipo->isChecked());
            QVERIFY(dlg.rbtListaFili->isChecked());
            QVERIFY(dlg.sbtFilial->isEnabled());
            if (opened == QLatin1String("branches"))
                QVERIFY(!dlg.stFilial.isEmpty());
            if (opened == QLatin1String("types"))
                QVERIFY(!dlg.stTipo.isEmpty());
            dlg.close();
        });

        // Closed without confirming: the next showing has the confirmed criteria again.
        fx.userMode([&](TfrmFiltroLancDesp &dlg) {
            QCOMPARE(dlg.depDataIni->Text(), confirmedFrom);
            QVERIFY(dlg.rbtTodosTipo->isChecked());
            QVERIFY(dlg.rbtTodosFili->isChecked());
            QCOMPARE(dlg.nedValorFin->GetNumber(), 0.0);
            dlg.close();
        });
    }

private:
    FilterFixture fx;
};

QTEST_MAIN(tst_FiltroAtivacao)
#include "tst_filtro_ativacao.moc"
