// Data-aware controls: what a box shows, when what was typed reaches the field (before the
// exit handler, on Post), the refresh order of boxes, and the grid following the dataset.
#include "host/data/clientdataset.h"
#include "host/data/datasettablemodel.h"
#include "host/data/datasource.h"
#include "support/scriptedui.h"
#include "host/ui/tdbdateeditplus.h"
#include "host/ui/tdbedit.h"
#include "host/ui/tdbgrid.h"
#include "host/ui/tdbnavigator.h"
#include "host/ui/tdbtext.h"
#include "host/ui/tflatbutton.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {
struct Postings
{
    Postings()
    {
        ds.AddField("CDFILIAL", core::FieldType::String, 4, "Filial");
        ds.AddField("NMFILIAL", core::FieldType::String, 30, "Nome");
        ds.AddField("VRLANCDESP", core::FieldType::Float, 0, "Valor", true, "#,##0.00");
        ds.AddField("DTLANCDESP", core::FieldType::DateTime, 0, "Data");
        ds.AddField("CDTIPODESP", core::FieldType::Float, 0, "Código Despesa");
        ds.CreateDataSet();
        add("0001", "Matriz", 1234.5, QDate(2026, 12, 1), 3);
        add("0002", "Centro", 10, QDate(2026, 12, 2), 7);
        ds.First();
        source.SetDataSet(&ds);
    }
    void add(const QString &code, const QString &name, double value, const QDate &date, double type)
    {
        ds.Append();
        ds.FieldByName("CDFILIAL").SetAsString(code);
        ds.FieldByName("NMFILIAL").SetAsString(name);
        ds.FieldByName("VRLANCDESP").SetAsFloat(value);
        ds.FieldByName("DTLANCDESP").SetAsDateTime(QDateTime(date, QTime(0, 0)));
        ds.FieldByName("CDTIPODESP").SetAsFloat(type);
        ds.Post();
    }
    ClientDataSet ds;
    DataSource source;
};

// A window with boxes bound in tab order: branch code, branch name, value, date, and a box to
// move to.
struct Form : QWidget
{
    explicit Form(DataSource &source)
    {
        auto *layout = new QVBoxLayout(this);
        medFilial = bind(new TDBEdit(this), source, "CDFILIAL");
        edtNmFilial = bind(new TDBEdit(this), source, "NMFILIAL");
        nedValor = bind(new TDBEdit(this), source, "VRLANCDESP");
        medTpLanc = bind(new TDBEdit(this), source, "CDTIPODESP");
        depData = new TDBDateEditPlus(this);
        depData->SetDataSource(&source);
        depData->SetDataField("DTLANCDESP");
        other = new TEditBase(this);
        for (QWidget *w : std::initializer_list<QWidget *>{medFilial, edtNmFilial, nedValor, medTpLanc, depData, other})
            layout->addWidget(w);
    }
    static TDBEdit *bind(TDBEdit *box, DataSource &source, const char *field)
    {
        box->SetDataSource(&source);
        box->SetDataField(field);
        return box;
    }
    TDBEdit *medFilial;
    TDBEdit *edtNmFilial;
    TDBEdit *nedValor;
    TDBEdit *medTpLanc;
    TDBDateEditPlus *depData;
    TEditBase *other;
};
} // namespace

class tst_datacontrols : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void boxesShouldShowTheCurrentRowAndFollowTheCursor()
    {
        Postings p;
        Form form(p.source);
        QCOMPARE(form.medFilial->text(), QString("0001"));
        QCOMPARE(form.nedValor->text(), QString("1.234,50"));
        QCOMPARE(form.medTpLanc->text(), QString("3"));
        QCOMPARE(form.depData->Text(), QString("01/12/2026"));
        QCOMPARE(form.medFilial->maxLength(), 4);
        QCOMPARE(form.nedValor->alignment() & Qt::AlignRight, Qt::AlignRight);
        p.ds.Next();
        QCOMPARE(form.edtNmFilial->text(), QString("Centro"));
        QCOMPARE(form.depData->GetDate(), QDate(2026, 12, 2));
        p.ds.Close();
        QCOMPARE(form.medFilial->text(), QString());
    }

    void typedTextShouldReachTheFieldBeforeTheExitHandler()
    {
        // Given a new row and a box whose exit handler reads the field
        Postings p;
        Form form(p.source);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        p.ds.Append();
        QString seenInExit;
        form.medFilial->OnExit = [&] { seenInExit = p.ds.FieldByName("CDFILIAL").AsString(); };
        form.medFilial->setFocus();
        // When the person types a code and leaves the box
        QTest::keyClicks(form.medFilial, "12345");
        QCOMPARE(form.medFilial->text(), QString("1234")); // the field's size
        QCOMPARE(p.ds.FieldByName("CDFILIAL").AsString(), QString());
        QTest::keyClick(form.medFilial, Qt::Key_Tab);
        // Then the exit handler saw the field holding it
        QCOMPARE(seenInExit, QString("1234"));
    }

    void textSetFromCodeShouldReachTheFieldOnPost()
    {
        Postings p;
        Form form(p.source);
        p.ds.Append();
        form.medFilial->SetText("0009");
        form.nedValor->SetText("12,5");
        form.depData->SetDate(QDate(2024, 2, 29));
        QVERIFY(form.medFilial->Modified());
        p.ds.Post();
        p.ds.Last();
        QCOMPARE(p.ds.FieldByName("CDFILIAL").AsString(), QString("0009"));
        QCOMPARE(p.ds.FieldByName("VRLANCDESP").AsFloat(), 12.5);
        QCOMPARE(p.ds.FieldByName("DTLANCDESP").AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
        QCOMPARE(form.nedValor->text(), QString("12,50"));
    }

    void textTypedWhileBrowsingShouldNotReachTheField()
    {
        Postings p;
        Form form(p.source);
        form.medFilial->SetText("9999");
        form.medFilial->UpdateRecord();
        QCOMPARE(p.ds.FieldByName("CDFILIAL").AsString(), QString("0001"));
        p.ds.Next();
        p.ds.First();
        QCOMPARE(form.medFilial->text(), QString("0001"));
    }

    void boxesShouldRefreshInBindingOrderSoTheNameSurvivesTheCodesChangeHandler()
    {
        // Given a code box whose change handler clears the name box next to it
        Postings p;
        Form form(p.source);
        form.medFilial->OnChange = [&] { form.edtNmFilial->SetText(QString()); };
        // When the current row changes
        p.ds.Next();
        // Then the name box, refreshed after the code box, shows the row's name
        QCOMPARE(form.medFilial->text(), QString("0002"));
        QCOMPARE(form.edtNmFilial->text(), QString("Centro"));
        QVERIFY(!form.edtNmFilial->Modified());
    }

    void numericBoxShouldEditWithoutSeparatorsAndRefuseLetters()
    {
        Postings p;
        Form form(p.source);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        p.ds.Edit();
        form.medFilial->setFocus();
        QTest::keyClick(form.medFilial, Qt::Key_Tab);
        QTest::keyClick(form.edtNmFilial, Qt::Key_Tab);
        QVERIFY(form.nedValor->hasFocus());
        QCOMPARE(form.nedValor->text(), QString("1234,5"));
        QTest::keyClick(form.nedValor, Qt::Key_End);
        QTest::keyClicks(form.nedValor, "x1");
        QCOMPARE(form.nedValor->text(), QString("1234,51"));
        QTest::keyClick(form.nedValor, Qt::Key_Tab);
        QCOMPARE(p.ds.FieldByName("VRLANCDESP").AsFloat(), 1234.51);
        QCOMPARE(form.nedValor->text(), QString("1.234,51"));
    }

    void invalidDateShouldStoreNullAndStayInTheBox()
    {
        Postings p;
        Form form(p.source);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        p.ds.Edit();
        QString textInExit;
        form.depData->OnExit = [&] { textInExit = form.depData->Text(); };
        form.depData->setFocus();
        form.depData->selectAll();
        QTest::keyClicks(form.depData, "29022025");
        QTest::keyClick(form.depData, Qt::Key_Tab);
        QCOMPARE(textInExit, QString("29/02/2025"));
        QVERIFY(p.ds.FieldByName("DTLANCDESP").IsNull());
        QCOMPARE(form.depData->Text(), QString("29/02/2025"));
    }

    void dateShouldKeepTheTimeOnlyWithSaveTime()
    {
        Postings p;
        Form form(p.source);
        p.ds.Edit();
        p.ds.FieldByName("DTLANCDESP").SetAsDateTime(QDateTime(QDate(2026, 1, 1), QTime(10, 30)));
        form.depData->SetSaveTime(true);
        form.depData->SetDate(QDate(2026, 1, 5));
        form.depData->UpdateRecord();
        QCOMPARE(p.ds.FieldByName("DTLANCDESP").AsDateTime(), QDateTime(QDate(2026, 1, 5), QTime(10, 30)));
        form.depData->SetSaveTime(false);
        form.depData->SetDate(QDate(2026, 1, 6));
        form.depData->UpdateRecord();
        QCOMPARE(p.ds.FieldByName("DTLANCDESP").AsDateTime(), QDateTime(QDate(2026, 1, 6), QTime(0, 0)));
    }

    void textLabelShouldShowTheFieldOrNothingWithoutSource()
    {
        Postings p;
        TDBText label;
        label.SetDataField("VRLANCDESP");
        label.SetDataSource(&p.source);
        QCOMPARE(label.text(), QString("1.234,50"));
        p.ds.Next();
        QCOMPARE(label.text(), QString("10,00"));
        label.SetDataSource(nullptr);
        QCOMPARE(label.text(), QString());
    }

    void gridShouldFollowTheCurrentRowBothWays()
    {
        Postings p;
        TDBGrid grid;
        grid.SetColumns({"DTLANCDESP", "NMFILIAL", "VRLANCDESP"});
        grid.SetColumnTitle("NMFILIAL", "Filial");
        grid.SetColumnTitleAlignment("VRLANCDESP", Qt::AlignRight);
        grid.SetDataSource(&p.source);
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(grid.model()->columnCount(), 3);
        QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QString("Data"));
        QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QString("Filial"));
        QCOMPARE(grid.model()->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
                 int(Qt::AlignRight));
        QCOMPARE(grid.model()->data(grid.model()->index(0, 2)).toString(), QString("1.234,50"));
        QCOMPARE(grid.currentIndex().row(), 0);
        p.ds.Last();
        QCOMPARE(grid.currentIndex().row(), 1);
        QVERIFY(grid.selectionModel()->isRowSelected(1, {}));
        grid.selectRow(0);
        QCOMPARE(p.ds.RecNo(), 0);
        // A reload keeps the grid on the dataset's current row
        const QCborValue data = p.ds.GetData();
        p.ds.SetData(data);
        QCOMPARE(grid.model()->rowCount(), 2);
        QCOMPARE(grid.currentIndex().row(), p.ds.RecNo());
        QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    }

    // The grid and its dataset may go in either order (a screen's datasets and grid are
    // destroyed by Qt in creation order), and the dataset may still be reloaded or destroyed
    // while the grid is being torn down (a box's exit handler running as the focus leaves it).
    void gridShouldSurviveItsDataSetGoingFirstOrLast_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("dataset destroyed first") << QStringLiteral("dataset-first");
        QTest::newRow("grid destroyed first") << QStringLiteral("grid-first");
        QTest::newRow("dataset reloaded while the grid goes") << QStringLiteral("reload-during-grid");
        QTest::newRow("dataset destroyed while the grid goes") << QStringLiteral("destroy-during-grid");
        QTest::newRow("dataset reloaded after its source went") << QStringLiteral("source-first");
    }
    void gridShouldSurviveItsDataSetGoingFirstOrLast()
    {
        QFETCH(QString, order);
        auto p = std::make_unique<Postings>();
        auto window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        auto *grid = new TDBGrid(window.get());
        layout->addWidget(grid);
        grid->SetColumns({"DTLANCDESP", "NMFILIAL", "VRLANCDESP"});
        grid->SetColumnTitle("NMFILIAL", "Filial");
        grid->SetDataSource(&p->source);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QPointer<QAbstractItemModel> model = grid->model();
        QVERIFY(model);
        const QCborValue data = p->ds.GetData();

        if (order == u"dataset-first") {
            p.reset();
            grid->repaint();
            QApplication::processEvents();
            QCOMPARE(grid->model()->rowCount(), 0);
            window.reset();
        } else if (order == u"source-first") {
            // The grid keeps showing the dataset it was given until that goes too.
            auto source = std::make_unique<DataSource>(&p->ds, nullptr);
            grid->SetDataSource(source.get());
            source.reset();
            p->ds.SetData(data);
            grid->repaint();
            QCOMPARE(grid->model()->rowCount(), 2);
            window.reset();
        } else if (order == u"grid-first") {
            window.reset();
            // nothing of the grid is left listening to the dataset
            QVERIFY(model.isNull());
            p->ds.SetData(data);
            p->ds.Last();
            p.reset();
        } else {
            const bool destroy = order == u"destroy-during-grid";
            QObject::connect(grid, &QObject::destroyed, [&] {
                if (destroy)
                    p.reset();
                else
                    p->ds.SetData(data);
            });
            window.reset();
            QVERIFY(model.isNull());
            p.reset();
        }
    }

    // A data-aware control being destroyed is no longer refreshed or asked for its text, even
    // when its dataset moves, posts or goes during the last steps of the teardown.
    void controlsShouldLetGoOfTheirDataSetWhenDestroyed_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("action");
        for (const char *control : {"edit", "date", "text", "navigator"}) {
            for (const char *action : {"move", "post", "reload", "destroy"})
                QTest::addRow("%s, dataset %s", control, action) << QString::fromLatin1(control) << QString::fromLatin1(action);
        }
    }
    void controlsShouldLetGoOfTheirDataSetWhenDestroyed()
    {
        QFETCH(QString, control);
        QFETCH(QString, action);
        auto p = std::make_unique<Postings>();
        ScriptedUiServices ui;
        auto window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        QWidget *box = nullptr;
        if (control == u"edit") {
            auto *edit = new TDBEdit(window.get());
            edit->SetDataSource(&p->source);
            edit->SetDataField("NMFILIAL");
            box = edit;
        } else if (control == u"date") {
            auto *date = new TDBDateEditPlus(window.get());
            date->SetDataSource(&p->source);
            date->SetDataField("DTLANCDESP");
            box = date;
        } else if (control == u"text") {
            auto *text = new TDBText(window.get());
            text->SetDataSource(&p->source);
            text->SetDataField("NMFILIAL");
            box = text;
        } else {
            auto *nav = new TDBNavigator(window.get());
            nav->SetDataSource(&p->source);
            box = nav;
        }
        layout->addWidget(box);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        p->ds.Edit();
        // Text typed into a box that then goes is not stored by a later post.
        if (auto *edit = qobject_cast<TEditBase *>(box)) {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, control == u"date" ? "05122026" : "Digitado");
        }
        const QCborValue data = p->ds.GetData();
        QObject::connect(box, &QObject::destroyed, [&] {
            if (action == u"move") {
                p->ds.Cancel();
                p->ds.Last();
            } else if (action == u"post") {
                p->ds.FieldByName("NMFILIAL").SetAsString("Outra");
                p->ds.Post();
            } else if (action == u"reload") {
                p->ds.Cancel();
                p->ds.SetData(data);
            } else {
                p.reset();
            }
        });
        delete box;
        if (p) {
            QCOMPARE(p->ds.RecordCount(), 2);
            if (action == u"post") {
                QCOMPARE(p->ds.FieldByName("NMFILIAL").AsString(), QStringLiteral("Outra"));
                QCOMPARE(p->ds.FieldByName("DTLANCDESP").AsDateTime().date(), QDate(2026, 12, 1));
            }
            p.reset();
        }
        window.reset();
    }

    void navigatorShouldMoveTheCursorAndBeOffWithoutSource()
    {
        Postings p;
        ScriptedUiServices ui;
        TDBNavigator nav;
        QVERIFY(!nav.btnProximo->isEnabled());
        nav.SetDataSource(&p.source);
        QVERIFY(!nav.btnPrimeiro->isEnabled());
        nav.btnUltimo->click();
        QCOMPARE(p.ds.RecNo(), 1);
        QVERIFY(!nav.btnProximo->isEnabled());
        nav.btnAnterior->click();
        QCOMPARE(p.ds.RecNo(), 0);
    }
};

QTEST_MAIN(tst_datacontrols)
#include "tst_datacontrols.moc"
