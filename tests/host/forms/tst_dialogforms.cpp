// The filter dialog base (options kept per screen, closing hides, activation) and the
// report-parameter base (layouts of a report code, commands asking for the query parameters).
#include "host/forms/reportcommands.h"
#include "host/forms/tfrmdadosgerrel.h"
#include "host/forms/tfrmfiltropadrao.h"
#include "host/forms/treportdesignerdialog.h"
#include "host/messages.h"
#include "host/report/reportparams.h"
#include "support/scriptedui.h"
#include "host/ui/tflatbutton.h"

#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

namespace {
// Logs the order in which the dialog's events run. Create, activate and close are noted after the
// base has done its part, the confirm click before it.
class Filter : public TfrmFiltroPadrao
{
public:
    // This label's text is the screen code under which the options are stored, as in
    // Opcoes/TST001/stTipo.
    Filter() { lblCodTela->setText("TST001"); }
    void FormCreate(QObject *sender) override
    {
        TfrmFiltroPadrao::FormCreate(sender);
        log << "create";
    }
    void FormActivate(QObject *sender) override
    {
        TfrmFiltroPadrao::FormActivate(sender);
        log << "activate";
    }
    void FormClose(QObject *sender, CloseAction &action) override
    {
        TfrmFiltroPadrao::FormClose(sender, action);
        log << "close";
    }
    void sbtConfirmaClick(QObject *sender) override
    {
        // Noted first because the base's click ends the dialog, so "confirma" has to come before
        // "close" in the log.
        log << "confirma";
        TfrmFiltroPadrao::sbtConfirmaClick(sender);
    }
    QStringList log;
};

// Report commands that record what the form asked.
class FakeCommands : public ReportCommands
{
public:
    QStringList LayoutTitles(const QString &code) override
    {
        calls << "titles " + code;
        // Just this code has layouts. Any other gives an empty list, which the test with the code
        // XYZ uses.
        return code == "QVR562" ? QStringList{"Livro Caixa", "Livro Caixa resumido"} : QStringList{};
    }
    void Preview(const QString &code, const QString &title, const FillParams &fill) override
    {
        calls << "preview " + code + " " + title;
        run(fill);
    }
    bool Print(const QString &code, const QString &title, const FillParams &fill) override
    {
        calls << "print " + code + " " + title;
        run(fill);
        return true;
    }
    std::optional<QString> EditLayout(const QString &code, const QString &title, QWidget *) override
    {
        calls << "edit " + code + " " + title;
        // Returning a title reports that the layout was saved, and the form then asks for the
        // titles again, as the expected calls show.
        return title;
    }
    std::optional<QString> SaveLayoutAs(const QString &code, const QString &title, const QString &caption,
                                        const QString &prompt) override
    {
        calls << "saveas " + code + " " + title + " / " + caption + " / " + prompt;
        // No title means nothing was saved, so no further titles call is expected after it.
        return std::nullopt;
    }
    // Plays the report's part when it needs its parameters: offers a date and a selection, lets
    // the form fill them, and keeps the branch value so a test can see that the form's handler was
    // reached.
    void run(const FillParams &fill)
    {
        ReportParams params({ReportParam("P_DTINICIAL", ReportParamType::Date, true),
                             ReportParam("P_CDFILIAL", ReportParamType::Selection, false)});
        fill(params);
        filled = params.ParamByName("P_CDFILIAL").AsString();
    }
    QStringList calls;
    QString filled;
};
} // namespace

// The tests share one settings store, emptied once at the start, and otherwise build their own
// forms and fakes.
class tst_dialogforms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QStandardPaths::setTestModeEnabled(true);
        // The two names decide which store a default QSettings opens, so they must be set before
        // the clear() below, which would otherwise empty another one.
        QCoreApplication::setOrganizationName("GestaoTestes");
        QCoreApplication::setApplicationName("tst_dialogforms");
        QSettings().clear();
    }

    // --- filter dialog ---

    void optionsShouldBeSavedAndLoadedPerScreen()
    {
        Filter a;
        a.SetOption("stTipo", "1,3");
        a.SetOption("Periodo", "30");
        a.btfSaveOpc->click();
        // Reads the store directly, which pins the key layout: Opcoes, screen code, option name.
        QCOMPARE(QSettings().value("Opcoes/TST001/stTipo").toString(), QString("1,3"));

        Filter b;
        // Set before loading to show that a load replaces the list and does not merge into it:
        // "velho" is gone from the lines below.
        b.SetOption("velho", "x");
        b.btfLoadOpc->click();
        // The order is by name and not by insertion, as stTipo was set first.
        QCOMPARE(b.Opcoes.Lines(), QStringList({"Periodo=30", "stTipo=1,3"}));
        // Option names are found regardless of case.
        QCOMPARE(b.Option("STTIPO"), QString("1,3"));

        // Another screen keeps its own options; an emptied entry disappears when saved again
        Filter other;
        // The code is changed after construction, so the load has to read the label at the moment
        // of the click.
        other.lblCodTela->setText("TST002");
        other.btfLoadOpc->click();
        QCOMPARE(other.Opcoes.Count(), 0);
        // An empty value removes the entry. Saving must then also remove the key stored earlier,
        // or the next load would bring it back.
        a.SetOption("stTipo", QString());
        a.btfSaveOpc->click();
        b.btfLoadOpc->click();
        QCOMPARE(b.Opcoes.Lines(), QStringList({"Periodo=30"}));
    }

    void closingShouldHideAndKeepTheDialog()
    {
        ScriptedUiServices ui;
        // The QPointer turns null if the dialog is deleted, which is how the test sees whether
        // closing kept it.
        QPointer<Filter> filter = new Filter;
        filter->Create();
        // The step is queued beforehand and runs inside execModal, where it plays the person and
        // returns the dialog's result.
        ui.queueModal([&](QDialog &d) {
            filter->sbtConfirma->click();
            return d.result();
        });
        QCOMPARE(ui.execModal(*filter), int(QDialog::Accepted));
        QCOMPARE(filter->log, QStringList({"create", "activate", "confirma", "close"}));
        // Runs deletions put off by deleteLater(). Without this a dialog wrongly set to delete
        // itself would still look alive on the next line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(filter);
        QVERIFY(!filter->isVisible());
        // Run hidden: Close() still asks FormClose
        filter->log.clear();
        filter->FormActivate(filter);
        QVERIFY(filter->Close());
        QCOMPARE(filter->log, QStringList({"activate", "close"}));
        // Closed by its window (Esc) while shown
        ui.queueModal([&](QDialog &d) {
            QTest::keyClick(&d, Qt::Key_Escape);
            return d.result();
        });
        QCOMPARE(ui.execModal(*filter), int(QDialog::Rejected));
        QCOMPARE(filter->log.last(), QString("close"));
        // Closing just hides the dialog, so the test has to delete it.
        delete filter;
    }

    // --- report-parameter form ---

    void reportFormShouldListTheLayoutsOfItsCodeAndAskForParameters()
    {
        ScriptedUiServices ui;
        FakeCommands commands;
        TfrmDadosGerRel form;
        // Set before Create(), which asks the commands for the titles to fill the combo box.
        form.SetReportCommands(&commands);
        form.lblCodRel->setText("QVR562");
        // The form calls this when a report wants its parameters. Has() guards the branch, as not
        // each report needs to declare it.
        form.rpddPadrao->BeforeGetQueryParams = [](ReportParams &params, bool &) {
            if (params.Has("P_CDFILIAL"))
                params.ParamByName("P_CDFILIAL").SetAsString("T");
            params.ParamByName("P_DTINICIAL").SetAsDate(QDate(2026, 12, 1));
        };
        form.Create();
        QCOMPARE(form.cbbReportNames->count(), 2);
        QCOMPARE(form.cbbReportNames->currentText(), QString("Livro Caixa"));
        // The second title is chosen so that the calls below show the selected layout and not
        // simply the first.
        form.cbbReportNames->setCurrentIndex(1);
        form.sbtPrint->click();
        form.sbtPreview->click();
        form.sbtReportEdit->click();
        form.sbtSalvarComo->click();
        // The second "titles" entry is the list being read again after the edit. The save that
        // follows still names the same layout, so the selection outlived the reload.
        QCOMPARE(commands.calls, QStringList({"titles QVR562", "print QVR562 Livro Caixa resumido",
                                              "preview QVR562 Livro Caixa resumido", "edit QVR562 Livro Caixa resumido",
                                              "titles QVR562",
                                              "saveas QVR562 Livro Caixa resumido / Título do Relatório / Informe o título do relatório:"}));
        QCOMPARE(commands.filled, QString("T"));
        QVERIFY(ui.messages().isEmpty());
    }

    void reportFormWithoutLayoutsShouldSaySo()
    {
        ScriptedUiServices ui;
        FakeCommands commands;
        TfrmDadosGerRel form;
        form.SetReportCommands(&commands);
        form.lblCodRel->setText("XYZ");
        form.Create();
        form.sbtPrint->click();
        // Exactly one message over both Create() and the print click.
        QCOMPARE(ui.messageTexts(), QStringList({"Não há relatório cadastrado para o código 'XYZ'."}));
        QVERIFY(!commands.calls.join(' ').contains("print"));
    }

    void reportFormShouldBeDestroyedWhenClosed()
    {
        ScriptedUiServices ui;
        FakeCommands commands;
        // On the heap because the form deletes itself on closing, which would be fatal for one on
        // the stack.
        QPointer<TfrmDadosGerRel> form = new TfrmDadosGerRel;
        form->SetReportCommands(&commands);
        ui.queueModal([&](QDialog &) {
            form->sbtFechar->click();
            return 0;
        });
        ui.execModal(*form);
        QVERIFY(form->Created()); // its first show created it
        // The close only schedules the deletion, and no event loop is running here to carry it
        // out. Created() is checked before this, while the form still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form);
    }
};

// Builds a full QApplication, which the widgets in these tests need.
QTEST_MAIN(tst_dialogforms)
#include "tst_dialogforms.moc"
