// The UI services: the scripted implementation records and answers and fails fast; the desktop
// one shows Portuguese dialogs whose keyboard works, and a message box is not an exit.
#include "host/data/clientdataset.h"
#include "host/ui/desktopui.h"
#include "host/ui/lookupdialog.h"
#include "host/ui/markedlistdialog.h"
#include "support/scriptedui.h"
#include "host/ui/teditbase.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using Kind = UiServices::MessageKind;
using Button = UiServices::Button;

namespace {
// Gives the tests three branches at zero-based rows 0 to 2, which the row numbers expected further
// down refer to: 0 is Matriz, 1 is Centro and 2 is Praia Grande. IDMARCADO is hidden so that the
// tests can check that an invisible field is not offered as a column.
void fillBranches(ClientDataSet &ds)
{
    ds.AddField("IDMARCADO", core::FieldType::String, 1, true).SetVisible(false);
    ds.AddField("CDFILIAL", core::FieldType::String, 4, "Código");
    ds.AddField("NMFILIAL", core::FieldType::String, 30, "Nome");
    ds.CreateDataSet();
    const QList<QStringList> rows = {{"0001", "Matriz"}, {"0002", "Centro"}, {"0003", "Praia Grande"}};
    for (const QStringList &r : rows) {
        ds.Append();
        ds.FieldByName("CDFILIAL").SetAsString(r[0]);
        ds.FieldByName("NMFILIAL").SetAsString(r[1]);
        ds.Post();
    }
    ds.First();
}

// Clicks the button with this text on the next modal dialog (the fallback of last resort for a
// real dialog in a test).
void clickOnNextModal(const QString &buttonText)
{
    // The zero timer fires only when an event loop runs, here the one inside the modal dialog. So
    // this must be called before the call that opens the dialog and blocks. The text is captured
    // by value because the function has returned by then.
    QTimer::singleShot(0, [buttonText] {
        QWidget *modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        // findChildren searches all levels, so buttons inside a nested button box are found too;
        // the text must match exactly, accents included.
        for (QPushButton *b : modal->findChildren<QPushButton *>())
            if (b->text() == buttonText) {
                b->click();
                return;
            }
        QFAIL(qPrintable("botão não encontrado: " + buttonText));
    });
}
} // namespace

// Tests that need a service build their own on the stack, so queued answers and recorded messages
// do not pass from one test to the next.
class tst_uiservices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // --- scripted ---

    void scriptedShouldRecordMessagesAndAnswerQuestionsInOrder()
    {
        ScriptedUiServices ui;
        QCOMPARE(&UiServices::instance(), &ui);
        UiServices::instance().showMessage(Kind::Error, "Filial deve ser informada.");
        ui.queueAsk(Button::No);
        ui.queueAsk(Button::Yes);
        const int yesNo = int(Button::Yes) | int(Button::No);
        QCOMPARE(UiServices::instance().ask(Kind::Confirmation, "Primeira?", yesNo), Button::No);
        QCOMPARE(UiServices::instance().ask(Kind::Confirmation, "Segunda?", yesNo), Button::Yes);
        // A question is recorded as a message too, so one message and two questions give three
        // texts.
        QCOMPARE(ui.messageTexts(), QStringList({"Filial deve ser informada.", "Primeira?", "Segunda?"}));
        QCOMPARE(ui.messages().first().kind, Kind::Error);
        QCOMPARE(ui.lastMessage()->kind, Kind::Confirmation);
        QCOMPARE(ui.pendingAnswers(), 0);
    }

    void scriptedShouldFailAtOnceOnAnUnscriptedDialog_data()
    {
        // kind selects the call in the test's switch; expected is the whole text that must be both
        // thrown and reported.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("question") << 0 << "pergunta \"Confirma a exclusão do registro?\"";
        QTest::newRow("lookup list") << 1 << "lista de pesquisa \"Filial\"";
        QTest::newRow("marked list") << 2 << "lista para marcar \"Filiais\"";
        QTest::newRow("modal form") << 3 << "janela \"Filtro de Lançamento de Despesas\"";
        QTest::newRow("text") << 4 << "\"Título do Relatório\" — Informe o título do relatório:";
    }

    void scriptedShouldFailAtOnceOnAnUnscriptedDialog()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QStringList reported;
        // The callback takes the place of the default reporter, so the failure is collected here
        // and does not fail this test.
        ScriptedUiServices ui([&](const QString &text) { reported << text; });
        ClientDataSet ds;
        fillBranches(ds);
        QDialog dialog;
        dialog.setWindowTitle("Filtro de Lançamento de Despesas");
        bool thrown = false;
        try {
            switch (kind) {
            case 0: ui.ask(Kind::Confirmation, "Confirma a exclusão do registro?", int(Button::Yes) | int(Button::No)); break;
            case 1: ui.chooseRow("Filial", ds); break;
            case 2: ui.markRows("Filiais", "vazia", ds, "CDFILIAL", {}); break;
            case 3: ui.execModal(dialog); break;
            case 4: ui.askText("Título do Relatório", "Informe o título do relatório:", {}); break;
            }
        } catch (const ScriptedUiError &e) {
            // Another exception type would escape this handler, and another text leaves thrown
            // false, so the check below covers both the refusal and its wording.
            thrown = QString::fromStdString(e.what()) == expected;
        }
        QVERIFY(thrown);
        QCOMPARE(reported, QStringList({expected}));
        QCOMPARE(ui.failures(), reported);
        QVERIFY(!dialog.isVisible());
    }

    void scriptedByDefaultShouldFailTheRunningTest()
    {
        ScriptedUiServices ui;
        // The expectation is set first because the failure is raised inside ask(), by the default
        // reporter. Continue lets the test go on to check the exception and the recorded failure.
        QEXPECT_FAIL("", "an unscripted question must fail the test function", Continue);
        QVERIFY_THROWS_EXCEPTION(ScriptedUiError, ui.ask(Kind::Confirmation, "Deseja cancelar?", int(Button::Yes)));
        QCOMPARE(ui.failures().size(), 1);
    }

    void scriptedShouldRefuseAnAnswerOutsideTheButtons()
    {
        QStringList reported;
        ScriptedUiServices ui([&](const QString &text) { reported << text; });
        // Cancel is not in the Yes and No mask passed below, so the queued answer is refused with
        // an exception, not returned.
        ui.queueAsk(Button::Cancel);
        QVERIFY_THROWS_EXCEPTION(ScriptedUiError, ui.ask(Kind::Confirmation, "Sim ou não?", int(Button::Yes) | int(Button::No)));
        QCOMPARE(reported.size(), 1);
    }

    void scriptedShouldShowAModalFormAndReturnTheCallbacksResult()
    {
        ScriptedUiServices ui;
        QDialog dialog;
        dialog.setWindowTitle("Livro Caixa");
        bool wasVisible = false;
        // The callback stands in for the person: it runs while the dialog is up, and what it
        // returns becomes the result of execModal. accept() sets result() to Accepted, and that
        // value is passed on.
        ui.queueModal([&](QDialog &d) {
            wasVisible = d.isVisible() && d.isModal();
            d.accept();
            return d.result();
        });
        QCOMPARE(ui.execModal(dialog), int(QDialog::Accepted));
        QVERIFY(wasVisible);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(ui.dialogs(), QStringList({"modal: Livro Caixa"}));
    }

    void scriptedShouldAnswerLookupsAndRecordTheOfferedColumns()
    {
        ScriptedUiServices ui;
        ClientDataSet ds;
        fillBranches(ds);
        // The answers are queued in the order of the calls below; a cancelled lookup comes back as
        // an empty optional, which is distinct from row 0.
        ui.queueChooseRow(2);
        ui.queueCancelChooseRow();
        ui.queueMarkRows({0, 2});
        ui.queueSearch("NMFILIAL", "pra");
        QCOMPARE(ui.chooseRow("Filial", ds), std::optional<int>(2));
        QCOMPARE(ui.lastOfferedColumns(), QStringList({"CDFILIAL", "NMFILIAL"}));
        QCOMPARE(ui.chooseRow("Filial", ds), std::optional<int>());
        QCOMPARE(ui.markRows("Filiais", "vazia", ds, "CDFILIAL", {1}), std::optional<QList<int>>({0, 2}));
        QCOMPARE(ui.search(ds), std::make_optional(std::make_pair(QString("NMFILIAL"), QString("pra"))));
        // An empty list shows its text instead of a dialog, without a scripted answer
        ClientDataSet empty;
        empty.AddField("CDFILIAL", core::FieldType::String, 4);
        empty.CreateDataSet();
        // The one queued marking was used above, so this call would fail if it tried to open a
        // dialog.
        QCOMPARE(ui.markRows("Filiais", "Não há filial cadastrada.", empty, "CDFILIAL", {}), std::nullopt);
        QCOMPARE(ui.lastMessage()->text, QString("Não há filial cadastrada."));
    }

    void scriptedShouldRecordBusyCallsAndRenderReportsToPdf()
    {
        ScriptedUiServices ui;
        ui.busyStart(nullptr);
        ui.busyStart(nullptr);
        QVERIFY(ui.busy());
        ui.busyStop();
        ui.busyStop();
        ui.busyStop(); // harmless
        QVERIFY(!ui.busy());
        QCOMPARE(ui.busyHistory(), QStringList({"start", "start", "stop", "stop", "stop"}));

        int pages = 0;
        auto render = [&](QPagedPaintDevice &device) {
            QPainter p(&device);
            p.drawText(100, 100, "Livro Caixa");
            device.newPage();
            p.drawText(100, 100, "página 2");
            pages = 2;
        };
        ui.previewReport("Livro Caixa", render);
        // The queued false makes the first print return false without a file. The second finds
        // nothing queued and returns true. With the preview that gives two files, not three.
        ui.queuePrint(false);
        QVERIFY(!ui.printReport("Livro Caixa", render));
        QVERIFY(ui.printReport("Livro Caixa", render));
        QCOMPARE(pages, 2);
        QCOMPARE(ui.reportFiles().size(), 2);
        QFile pdf(ui.reportFiles().first());
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // A PDF starts with these bytes, so this shows that a real document was written, without
        // comparing its content.
        QVERIFY(pdf.read(5) == "%PDF-");
    }

    // --- desktop ---

    void desktopMessageBoxShouldNotCountAsLeavingTheBox()
    {
        // Given a window with a focused box that counts its exits
        DesktopUiServices ui;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *box = new TEditBase(&window);
        auto *next = new TEditBase(&window);
        layout->addWidget(box);
        layout->addWidget(next);
        int exits = 0;
        box->OnExit = [&] { exits++; };
        window.show();
        // Qt gives a widget the keyboard focus only in the active window, so setFocus() has to
        // wait for the activation.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        // When a real message box is shown and closed
        clickOnNextModal("OK");
        ui.showMessage(Kind::Error, "Filial deve ser informada.");
        // Then the box was not left and has the focus again
        QTRY_VERIFY(window.isActiveWindow());
        QTRY_VERIFY(box->hasFocus());
        // Opening the message box takes the focus away by deactivating the window, and that must
        // not count as an exit.
        QCOMPARE(exits, 0);
        // Moving on with Tab does count. Without this step a counter that never worked would pass
        // the check for 0.
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(exits, 1);
    }

    void desktopQuestionShouldOfferPortugueseButtons()
    {
        DesktopUiServices ui;
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const int yesNo = int(Button::Yes) | int(Button::No);
        QStringList offered;
        // Armed before the click, so it runs first and reads the captions while the dialog is
        // still open.
        QTimer::singleShot(0, [&] {
            if (QWidget *modal = QApplication::activeModalWidget())
                for (QPushButton *b : modal->findChildren<QPushButton *>())
                    offered << b->text();
        });
        clickOnNextModal("Não");
        QCOMPARE(ui.ask(Kind::Confirmation, "Deseja cancelar a operação em andamento?", yesNo), Button::No);
        offered.sort();
        QCOMPARE(offered, QStringList({"Não", "Sim"}));
        clickOnNextModal("Sim");
        QCOMPARE(ui.ask(Kind::Confirmation, "Confirma a exclusão do registro?", yesNo), Button::Yes);
        clickOnNextModal("Cancelar");
        QCOMPARE(ui.ask(Kind::Warning, "Continuar?", int(Button::Ok) | int(Button::Cancel)), Button::Cancel);
    }

    void lookupDialogShouldFilterAsThePersonTypesAndChooseWithEnter()
    {
        ClientDataSet ds;
        fillBranches(ds);
        LookupDialog dialog("Filial", ds);
        // Checks the model's own consistency while the filter below removes rows, and reports a
        // breach as a test failure.
        QAbstractItemModelTester tester(dialog.View()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.View()->model()->columnCount(), 2); // IDMARCADO is not offered
        QCOMPARE(dialog.View()->model()->headerData(1, Qt::Horizontal).toString(), QString("Nome"));
        // Only Praia Grande contains "pra" when case is ignored, so one of the three rows stays.
        QTest::keyClicks(dialog.FilterEdit(), "pra");
        QCOMPARE(dialog.View()->model()->rowCount(), 1);
        QTest::keyClick(dialog.FilterEdit(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The choice is given as a row of the dataset: Praia Grande is row 0 of the filtered view
        // but row 2 of the list.
        QCOMPARE(dialog.ChosenRow(), std::optional<int>(2));
    }

    void lookupDialogShouldCancelWithEscape()
    {
        ClientDataSet ds;
        fillBranches(ds);
        LookupDialog dialog("Filial", ds);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(dialog.FilterEdit(), Qt::Key_Down);
        QTest::keyClick(dialog.FilterEdit(), Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.ChosenRow(), std::nullopt);
    }

    void markedListShouldMarkAllAndNone()
    {
        ClientDataSet ds;
        fillBranches(ds);
        MarkedListDialog dialog("Filiais", ds, {1});
        QAbstractItemModelTester tester(dialog.View()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(dialog.MarkedRows(), QList<int>({1}));
        dialog.findChild<QPushButton *>("btnMarcarTodos")->click();
        QCOMPARE(dialog.MarkedRows(), QList<int>({0, 1, 2}));
        dialog.findChild<QPushButton *>("btnDesmarcarTodos")->click();
        QCOMPARE(dialog.MarkedRows(), QList<int>());
        // Space toggles the current row; the filter narrows what "all" marks
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // No row was selected by the test, so this also shows that the first row is current when
        // the dialog opens.
        QTest::keyClick(dialog.View(), Qt::Key_Space);
        QCOMPARE(dialog.MarkedRows(), QList<int>({0}));
        QTest::keyClicks(dialog.FilterEdit(), "cent");
        dialog.findChild<QPushButton *>("btnMarcarTodos")->click();
        // Only Centro, row 1, passes the filter "cent", so the button adds that row alone. Matriz
        // keeps its mark although the filter hides it, which gives 0 and 1.
        QCOMPARE(dialog.MarkedRows(), QList<int>({0, 1}));
    }
};

QTEST_MAIN(tst_uiservices)
#include "tst_uiservices.moc"
