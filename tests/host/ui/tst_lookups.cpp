// Lookup button, marked list and search over datasets, answered by the scripted UI services.
#include "host/data/clientdataset.h"
#include "host/data/datasource.h"
#include "host/ui/pesquisalista.h"
#include "host/ui/procura.h"
#include "support/scriptedui.h"
#include "host/ui/tbtnpesquisa.h"
#include "host/ui/tdbedit.h"

#include <QVBoxLayout>
#include <QtTest>

using Kind = UiServices::MessageKind;

namespace {
// Drives a lookup button, a marked list and a search over one small dataset, with scripted answers
// in place of a person at the dialogs. A test builds this fixture, calls fill() when it wants
// rows, queues an answer, triggers the action, then checks the current row, the returned selection
// and the dialogs or messages recorded. The constructor leaves the dataset created but empty,
// which the empty-list tests rely on. The answer has to be queued before the action, since the
// dialog is answered during the call.
struct Types
{
    Types()
    {
        ds.setObjectName("cdsTipoDesp");
        // Must stay the first field: the marked list tests read the marks as ValueAt(row, 0). It
        // is hidden, so the lookup does not offer it as a column.
        ds.AddField("IDMARCADO", core::FieldType::String, 1, true).SetVisible(false);
        ds.AddField("CDTIPODESP", core::FieldType::Float, 0, "Código");
        ds.AddField("NMDESPESA", core::FieldType::String, 300, "Nome");
        // Not offered by the lookup either: the first test expects only CDTIPODESP and NMDESPESA.
        ds.AddField("CDCONTCTBL", core::FieldType::String, 20, "Conta", false);
        ds.CreateDataSet();
        source.SetDataSet(&ds);
    }
    // Rows count from 0, so code 1 is row 0 and code 3 is row 2.
    void fill()
    {
        const QList<std::pair<double, QString>> rows = {{1, "Aluguel"}, {2, "Energia elétrica"}, {3, "Água"}};
        for (const auto &[code, name] : rows) {
            ds.Append();
            ds.FieldByName("CDTIPODESP").SetAsFloat(code);
            ds.FieldByName("NMDESPESA").SetAsString(name);
            ds.Post();
        }
        // Appending leaves the last row current; going back to row 0 gives the tests a known
        // start, which the search without a match checks.
        ds.First();
    }
    // Declared before source, which is given its address, so that source is destroyed first.
    ClientDataSet ds;
    DataSource source;
};
} // namespace

// The scripted services and the fixture are local to each test, so no queued answer, mark or
// current row carries over to the next.
class tst_lookups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // --- lookup button ---

    void lookupShouldRaiseBeforeThenOfferTheVisibleFieldsThenRaiseAfter()
    {
        // Given a lookup button whose before-search fills the list
        ScriptedUiServices ui;
        Types t;
        TBtnPesquisa btn;
        btn.SetTitle("Tipo de Despesa");
        btn.SetDataSource(&t.source);
        btn.SetEmptyError("Não há tipo de despesa cadastrado(a)");
        QStringList events;
        // No row has this number, so an after event that never ran cannot pass for one that saw
        // row 2.
        int rowInAfter = -1;
        btn.OnBeforePesq = [&](bool &proceed) {
            QVERIFY(proceed);
            events << "before";
            // The dataset is still empty at the click. The lookup must therefore test for
            // emptiness after this event, or it would show the empty error instead of the list.
            t.fill();
        };
        btn.OnAfterPesq = [&] {
            events << "after";
            rowInAfter = t.ds.RecNo();
        };
        ui.queueChooseRow(2);
        // When the person clicks it and chooses the third row
        btn.click();
        // Then before ran first, the visible fields were offered under the title, the chosen
        // row is current and after ran
        QCOMPARE(events, QStringList({"before", "after"}));
        QCOMPARE(ui.dialogs(), QStringList({"chooseRow: Tipo de Despesa"}));
        QCOMPARE(ui.lastOfferedColumns(), QStringList({"CDTIPODESP", "NMDESPESA"}));
        QCOMPARE(rowInAfter, 2);
        QCOMPARE(t.ds.FieldByName("NMDESPESA").AsString(), QString("Água"));
    }

    void lookupShouldNotRaiseAfterWhenCancelled()
    {
        ScriptedUiServices ui;
        Types t;
        t.fill();
        TBtnPesquisa btn;
        btn.SetDataSource(&t.source);
        int after = 0;
        btn.OnAfterPesq = [&] { after++; };
        // Row 1 rather than the row 0 left by fill(), so that a jump back to the first row would
        // be noticed.
        t.ds.SetRecNo(1);
        ui.queueCancelChooseRow();
        btn.click();
        QCOMPARE(after, 0);
        QCOMPARE(t.ds.RecNo(), 1);
    }

    void lookupShouldShowTheEmptyErrorWhenThereIsNothingToChoose()
    {
        ScriptedUiServices ui;
        Types t;
        TBtnPesquisa btn;
        btn.SetDataSource(&t.source);
        btn.SetEmptyError("Não há filial cadastrada para empresa informada.");
        int before = 0, after = 0;
        btn.OnBeforePesq = [&](bool &) { before++; };
        btn.OnAfterPesq = [&] { after++; };
        btn.click();
        // The before event runs even with no rows, as it may be what loads them; the after event
        // needs a chosen row.
        QCOMPARE(before, 1);
        QCOMPARE(after, 0);
        QVERIFY(ui.dialogs().isEmpty());
        QCOMPARE(ui.lastMessage()->kind, Kind::Error);
        QCOMPARE(ui.lastMessage()->text, QString("Não há filial cadastrada para empresa informada."));
    }

    void lookupCanBeCalledOffByTheBeforeEvent()
    {
        ScriptedUiServices ui;
        Types t;
        // With rows present, the silence checked below can only come from proceed being false, not
        // from an empty list.
        t.fill();
        TBtnPesquisa btn;
        btn.SetDataSource(&t.source);
        btn.OnBeforePesq = [](bool &proceed) { proceed = false; };
        btn.click();
        QVERIFY(ui.dialogs().isEmpty());
        QVERIFY(ui.messages().isEmpty());
    }

    void lookupShouldOpenFromTheAssociatedBoxWithF4AndKeepItsFocus()
    {
        ScriptedUiServices ui;
        Types t;
        t.fill();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *box = new TEditBase(&window);
        auto *btn = new TBtnPesquisa(&window);
        layout->addWidget(box);
        layout->addWidget(btn);
        btn->SetAssociate(box);
        btn->SetDataSource(&t.source);
        int exits = 0;
        box->OnExit = [&] { exits++; };
        window.show();
        // A widget reports focus only in an active window, so the focus checks need this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        ui.queueChooseRow(1);
        QTest::keyClick(box, Qt::Key_F4);
        QCOMPARE(t.ds.RecNo(), 1);
        // The list's window closed; once the box's window is active again the box has the focus,
        // and losing the activation to the list was no exit.
        QTRY_VERIFY(box->hasFocus());
        QCOMPARE(exits, 0);
        QCOMPARE(btn->focusPolicy(), Qt::NoFocus);
    }

    // --- marked list ---

    void markedListShouldReturnTheSelectionStringAndWriteTheMarks()
    {
        // Given a type list with float codes, nothing marked
        ScriptedUiServices ui;
        Types t;
        t.fill();
        t.ds.SetRecNo(1);
        // The mark handler picks rows only if none arrive marked, so "1,3" also shows that "T" on
        // entry marks nothing in advance.
        QString selection = "T";
        // When the person marks the first and the third
        ui.queueMarkRows([](const QString &, ClientDataSet &, const QList<int> &marked) {
            // Rows are returned as 2, 0 on purpose: "1,3" then proves that the codes follow row
            // order, not marking order.
            return std::optional<QList<int>>(marked.isEmpty() ? QList<int>{2, 0} : QList<int>{});
        });
        QVERIFY(PesquisaLista(&t.source, "CDTIPODESP", "Tipo de Despesa|Não há tipo cadastrado.", false, selection));
        // Then the codes come without decimals, in row order, the marks are in IDMARCADO and the
        // current row is where it was
        QCOMPARE(selection, QString("1,3"));
        QCOMPARE(ui.dialogs(), QStringList({"markRows: Tipo de Despesa"}));
        QCOMPARE(t.ds.ValueAt(0, 0).toString(), QString("S"));
        QCOMPARE(t.ds.ValueAt(1, 0).toString(), QString());
        QCOMPARE(t.ds.ValueAt(2, 0).toString(), QString("S"));
        QCOMPARE(t.ds.RecNo(), 1);
        // And a second lookup starts from those marks
        QList<int> offered;
        ui.queueMarkRows([&](const QString &, ClientDataSet &, const QList<int> &marked) {
            offered = marked;
            // An empty list inside the optional is an acceptance with nothing marked, not a
            // cancel: the call returns true and clears both selection and marks.
            return std::optional<QList<int>>(QList<int>{});
        });
        QVERIFY(PesquisaLista(&t.source, "CDTIPODESP", "Tipo de Despesa|x", false, selection));
        QCOMPARE(offered, QList<int>({0, 2}));
        QCOMPARE(selection, QString());
        QCOMPARE(t.ds.ValueAt(0, 0).toString(), QString());
    }

    void markedListCancelShouldLeaveSelectionAndMarks()
    {
        ScriptedUiServices ui;
        Types t;
        t.fill();
        QString selection = "2";
        ui.queueCancelMarkRows();
        // A cancel returns false and keeps the selection, whereas an empty dataset also returns
        // false but clears it.
        QVERIFY(!PesquisaLista(&t.source, "CDTIPODESP", "Tipo|x", false, selection));
        QCOMPARE(selection, QString("2"));
    }

    void markedListShouldGiveTForAllWhenAsked()
    {
        ScriptedUiServices ui;
        Types t;
        t.fill();
        QString selection;
        ui.queueMarkRows({0, 1, 2});
        // The fourth argument decides how a full selection is written: true gives "T", false lists
        // the codes as "1,2,3".
        PesquisaLista(&t.source, "CDTIPODESP", "Tipo|x", true, selection);
        QCOMPARE(selection, QString("T"));
        ui.queueMarkRows({0, 1, 2});
        PesquisaLista(&t.source, "CDTIPODESP", "Tipo|x", false, selection);
        QCOMPARE(selection, QString("1,2,3"));
    }

    void markedListOfAnEmptyListShouldShowItsTextOrTheGenericOne_data()
    {
        QTest::addColumn<QString>("titles");
        QTest::addColumn<QString>("shown");
        QTest::newRow("own text") << "Filial|Não há filial cadastrada." << "Não há filial cadastrada.";
        // An empty text after the bar and a missing bar both fall back to the generic message.
        QTest::newRow("empty text") << "Filial|" << "Nenhum registro encontrado.";
        QTest::newRow("no bar") << "Filial" << "Nenhum registro encontrado.";
    }

    void markedListOfAnEmptyListShouldShowItsTextOrTheGenericOne()
    {
        QFETCH(QString, titles);
        QFETCH(QString, shown);
        ScriptedUiServices ui;
        Types t;
        // Starts non-empty to show that the call clears it.
        QString selection = "0001";
        QVERIFY(!PesquisaLista(&t.source, "CDTIPODESP", titles, false, selection));
        QCOMPARE(ui.messageTexts(), QStringList({shown}));
        QVERIFY(ui.dialogs().isEmpty());
        QCOMPARE(selection, QString());
    }

    // --- search ---

    void searchShouldMoveToTheFirstMatch_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("row");
        QTest::newRow("text prefix, any case") << "NMDESPESA" << "ENER" << 1;
        // Lower case "á" must match the capital in "Água", so case folding has to cover accented
        // letters.
        QTest::newRow("accented text") << "NMDESPESA" << "águ" << 2;
        QTest::newRow("number") << "CDTIPODESP" << "3" << 2;
        // Here -1 stands for no match: Procura returns false and the current row stays at 0, where
        // fill() left it.
        QTest::newRow("no match") << "NMDESPESA" << "Telefone" << -1;
    }

    void searchShouldMoveToTheFirstMatch()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, row);
        ScriptedUiServices ui;
        Types t;
        t.fill();
        ui.queueSearch(field, value);
        QCOMPARE(Procura(t.ds), row >= 0);
        QCOMPARE(t.ds.RecNo(), row >= 0 ? row : 0);
        if (row < 0)
            QCOMPARE(ui.lastMessage()->text, QString("Nenhum registro encontrado."));
        else
            QVERIFY(ui.messages().isEmpty());
    }

    void searchCancelledOrOnAnEmptyListShouldNotMove()
    {
        ScriptedUiServices ui;
        Types t;
        // Called with a pointer here and with a reference below, so both forms are exercised.
        QVERIFY(!Procura(&t.ds));
        QCOMPARE(ui.lastMessage()->text, QString("Nenhum registro encontrado."));
        t.fill();
        t.ds.SetRecNo(1);
        ui.queueCancelSearch();
        QVERIFY(!Procura(t.ds));
        QCOMPARE(t.ds.RecNo(), 1);
    }
};

// Supplies main() with the application object that widgets need. As the Q_OBJECT class is defined
// in a .cpp, its moc output is included right after.
QTEST_MAIN(tst_lookups)
#include "tst_lookups.moc"
