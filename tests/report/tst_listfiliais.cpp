// The cash-book report screen as the expense screen's print command opens it: modal, on the
// expense screen's connection to the real server on a demo database, with the report engine
// rendering the chosen layout into a PDF file through the scripted UI services.
#include "listfiliaisfixture.h"

#include "host/abort.h"
#include "host/data/clientdataset.h"
#include "host/data/datasource.h"
#include "host/guard.h"
#include "host/messages.h"
#include "host/net/netconnection.h"
#include "host/report/reportlayout.h"
#include "host/report/reportparams.h"
#include "host/report/reportstore.h"
#include "host/ui/tdateeditplus.h"
#include "host/ui/tflatbutton.h"
#include "report/cli_qvr56210.h"
#include "report/tfrmlistfiliais.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QtTest>

#include <functional>

namespace {

const QString kLivroCaixa = QStringLiteral("Livro Caixa");
const QString kDespesasPeriodo = QStringLiteral("Despesas do período");

QString pdfText(const QString &pdf)
{
    return ListFiliaisFixture::pdfText(pdf);
}

QString br(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// Counts the activations a window gets.
struct ActivationCounter : QObject
{
    explicit ActivationCounter(QObject *watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate)
            ++count;
        return false;
    }
    int count = 0;
};

// True when the focus is on the group or on one of its controls.
bool focusWithin(const QWidget *group)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == group || group->isAncestorOf(focus));
}

} // namespace

class TestListFiliais : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void shouldCarryItsCaptionCodesMessagesAndControls();
    void shouldDefaultToAllBranchesAndTheProcessingDateRange();
    void shouldBindTheSessionBranchInABranchBoundSession();
    void shouldStopAListWithoutMarks_data();
    void shouldStopAListWithoutMarks();
    void shouldCheckTheDateRange_data();
    void shouldCheckTheDateRange();
    void shouldRunALayoutWithOnlyTheTwoDates();
    void shouldStopALayoutWithoutTheDates();
    void shouldKeepTheMarkedBranchesWhenTheScreenIsActivatedAgain();
    void shouldKeepTheMarkedCostCentres();
    void shouldPreviewTheCashBookOfEveryBranch();
    void shouldStartAgainFromTheDefaultsAfterAClose();
    void shouldOpenWithoutDefaultsWhenTheServerIsDown(); // last: restarts the server

private:
    void withScreen(const std::function<void(TfrmListFiliais &)> &body) { fx.withScreen(body); }
    // Clicks a command of the base form by its button, as the person does.
    void click(TfrmListFiliais &form, const char *button);
    static void chooseLayout(TfrmListFiliais &form, const QString &title)
    {
        ListFiliaisFixture::chooseLayout(form, title);
    }
    // The values the screen gives a layout's query parameters.
    ReportParams paramsOf(TfrmListFiliais &form, const QString &layoutTitle);

    ListFiliaisFixture fx;
    QStringList m_calls; // "method(arg, arg)" of every server call
    qsizetype m_reportsBefore = 0;
    qsizetype m_dialogsBefore = 0;
    // The PDF files and dialogs of the running test only.
    QStringList reports() const { return fx.ui.reportFiles().mid(m_reportsBefore); }
    QStringList dialogs() const { return fx.ui.dialogs().mid(m_dialogsBefore); }
    QDate m_proc;
};

void TestListFiliais::initTestCase()
{
    QVERIFY(fx.startOnTheExpenseScreen());
    m_proc = DataProc(QStringLiteral("0001"));
    QVERIFY(m_proc.isValid());
    frmLancDesp->netLancDesp->SetCallObserver([this](const QString &method, const QVariantList &args) {
        QStringList shown;
        for (const QVariant &a : args)
            shown << a.toString();
        m_calls << method + u'(' + shown.join(QStringLiteral(", ")) + u')';
    });
}

void TestListFiliais::init()
{
    Session::instance().branch = QStringLiteral("0001");
    Session::instance().branchBound = false;
    fx.ui.clearMessages();
    m_calls.clear();
    m_reportsBefore = fx.ui.reportFiles().size();
    m_dialogsBefore = fx.ui.dialogs().size();
}

void TestListFiliais::cleanup()
{
    QCOMPARE(fx.ui.pendingAnswers(), 0);
}

void TestListFiliais::cleanupTestCase()
{
    if (frmLancDesp && frmLancDesp->netLancDesp)
        frmLancDesp->netLancDesp->SetCallObserver({});
    fx.stop();
}

void TestListFiliais::click(TfrmListFiliais &form, const char *button)
{
    auto *b = form.findChild<QAbstractButton *>(QString::fromLatin1(button));
    QVERIFY2(b, button);
    QVERIFY2(b->isEnabled(), button);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
}

ReportParams TestListFiliais::paramsOf(TfrmListFiliais &form, const QString &layoutTitle)
{
    ReportParams params = ReportStore().loadByTitle(QStringLiteral("QVR562"), layoutTitle).makeParams();
    bool cancel = false;
    form.rpddPadraoBeforeGetQueryParams(params, cancel);
    return params;
}

// ---------------------------------------------------------------------------------------------

void TestListFiliais::shouldCarryItsCaptionCodesMessagesAndControls()
{
    withScreen([&](TfrmListFiliais &f) {
        QCOMPARE(f.windowTitle(), kLivroCaixa);
        QCOMPARE(f.lblCodTela->text(), QStringLiteral("QVR56210"));
        QCOMPARE(f.lblCodRel->text(), QStringLiteral("QVR562"));
        QCOMPARE(f.msgPadrao->Count(), 16);
        QCOMPARE(f.msgPadrao->Msg(QStringLiteral("Filial_Inv")), QStringLiteral("Filial deve ser informada."));
        QCOMPARE(f.msgPadrao->Msg(QStringLiteral("CentCusto_n_cad")),
                 QStringLiteral("Não há centro de custo cadastrado para o código informado."));
        QCOMPARE(f.msgPadrao->Msg(QStringLiteral("Arq_Rel_Err")),
                 QStringLiteral("O arquivo contendo a definição do Relatório de código '%s' não foi encontrado no "
                                "diretório '%s'."));

        QCOMPARE(f.grbVenc->title(), QStringLiteral("Data"));
        QCOMPARE(f.grbFilial->title(), QStringLiteral("Filial"));
        QCOMPARE(f.grbCentCusto->title(), QStringLiteral("Centro de Custo"));
        for (QGroupBox *g : {f.grbVenc, f.grbFilial, f.grbCentCusto})
            QVERIFY(f.grbDadosRel->isAncestorOf(g));
        QCOMPARE(f.rbtTodosFili->text(), QStringLiteral("Todos"));
        QCOMPARE(f.rbtListaCentCust->text(), QStringLiteral("Lista"));
        QCOMPARE(f.sbtFilial->toolTip(), QStringLiteral("Pesquisar"));
        QCOMPARE(f.sbtCentCust->toolTip(), QStringLiteral("Pesquisar"));
        QCOMPARE(f.depDataIni->WeekdayNames().value(2), QStringLiteral("Terça"));
        QVERIFY(!f.depDataIni->SaveTime());

        // The datasets with their persistent fields, in order.
        QCOMPARE(f.cdsFilial->FieldDefs().size(), 3);
        QCOMPARE(f.cdsFilial->FieldAt(1).FieldName(), QStringLiteral("CDFILIAL"));
        QCOMPARE(f.cdsCentCustFilial->FieldAt(2).FieldName(), QStringLiteral("NMCENTCUST"));
        QVERIFY(f.dtsFilial__->DataSet() == f.cdsFilial);
        QVERIFY(f.dtsCentCustFil->DataSet() == f.cdsCentCustFilial);

        // Tab order: the dates, then the branch group, then the cost-centre group.
        const QStringList controls = {QStringLiteral("depDataIni"),   QStringLiteral("depDataFin"),
                                      QStringLiteral("rbtTodosFili"), QStringLiteral("rbtListaFili"),
                                      QStringLiteral("rbtTodosCentCust"), QStringLiteral("rbtListaCentCust")};
        QStringList chain;
        QWidget *w = f.depDataIni;
        for (int i = 0; i < 200 && chain.size() < controls.size(); ++i, w = w->nextInFocusChain())
            if (controls.contains(w->objectName()) && !chain.contains(w->objectName()))
                chain << w->objectName();
        QCOMPARE(chain, controls);

        // The layouts of the report code are offered, the cash book first.
        QCOMPARE(f.cbbReportNames->currentText(), kLivroCaixa);
        QVERIFY(f.cbbReportNames->findText(kLivroCaixa) >= 0);
        QVERIFY(f.cbbReportNames->findText(kDespesasPeriodo) >= 0);
    });
}

void TestListFiliais::shouldDefaultToAllBranchesAndTheProcessingDateRange()
{
    // Given a session that is not bound to its branch (demo: 30 days before and after)
    withScreen([&](TfrmListFiliais &f) {
        // (GESTAO_TEST_HOLD_MS keeps the screen up for a look at it under a real display.)
        if (const int hold = qEnvironmentVariableIntValue("GESTAO_TEST_HOLD_MS"); hold > 0)
            QTest::qWait(hold);
        // Then both groups say "Todos", with their lookups off, and the dates frame the
        // processing date
        QVERIFY(f.rbtTodosFili->isChecked());
        QVERIFY(f.rbtTodosCentCust->isChecked());
        QVERIFY(!f.sbtFilial->isEnabled());
        QVERIFY(!f.sbtCentCust->isEnabled());
        QVERIFY(f.rbtListaFili->isEnabled());
        QCOMPARE(f.depDataIni->GetDate(), m_proc.addDays(-30));
        QCOMPARE(f.depDataFin->GetDate(), m_proc.addDays(30));

        // And the lists were loaded once, for all branches and all cost centres
        QVERIFY(m_calls.contains(QStringLiteral("getGeral_qvr()")));
        QVERIFY(m_calls.contains(QStringLiteral("getFilial(T)")));
        QVERIFY(m_calls.contains(QStringLiteral("getCentCustFilial(T, T)")));
        QVERIFY(f.cdsFilial->RecordCount() >= 4);
        QCOMPARE(f.cdsCentCustFilial->RecordCount(), 6);

        // And the report gets "T", "T" and the two dates at midnight
        const ReportParams p = paramsOf(f, kLivroCaixa);
        QCOMPARE(p.ParamByName(QStringLiteral("P_CDFILIAL")).AsString(), QStringLiteral("T"));
        QCOMPARE(p.ParamByName(QStringLiteral("P_CDCENTCUST")).AsString(), QStringLiteral("T"));
        QCOMPARE(p.ParamByName(QStringLiteral("P_DTINICIAL")).Value().toDateTime(),
                 QDateTime(m_proc.addDays(-30), QTime(0, 0)));
        QCOMPARE(p.ParamByName(QStringLiteral("P_DTFINAL")).Value().toDateTime(),
                 QDateTime(m_proc.addDays(30), QTime(0, 0)));
    });
    QVERIFY(!boIdCriado);
}

void TestListFiliais::shouldBindTheSessionBranchInABranchBoundSession()
{
    // Given a session bound to branch 0003
    Session::instance().branch = QStringLiteral("0003");
    Session::instance().branchBound = true;
    withScreen([&](TfrmListFiliais &f) {
        // Then the branch controls are off (the group itself is not)
        QVERIFY(f.grbFilial->isEnabled());
        QVERIFY(!f.rbtTodosFili->isEnabled());
        QVERIFY(!f.rbtListaFili->isEnabled());
        QVERIFY(!f.sbtFilial->isEnabled());
        QVERIFY(f.rbtTodosCentCust->isEnabled());
        // And the lists come for that branch only
        QVERIFY(m_calls.contains(QStringLiteral("getFilial(0003)")));
        QVERIFY(m_calls.contains(QStringLiteral("getCentCustFilial(0003, T)")));
        QCOMPARE(f.cdsFilial->RecordCount(), 1);
        QCOMPARE(f.cdsCentCustFilial->RecordCount(), 3);

        // And the cash book is that branch's only
        QCOMPARE(paramsOf(f, kLivroCaixa).ParamByName(QStringLiteral("P_CDFILIAL")).AsString(), QStringLiteral("0003"));
        chooseLayout(f, kLivroCaixa);
        click(f, "sbtPreview");
        QCOMPARE(fx.ui.messageTexts(), QStringList());
        QCOMPARE(reports().size(), 1);
        const QString text = pdfText(reports().constLast());
        QVERIFY(text.contains(QStringLiteral("Filial: 0003 - Matriz Campinas")));
        QVERIFY(!text.contains(QStringLiteral("0001 - Matriz Belo Horizonte")));
    });
}

void TestListFiliais::shouldStopAListWithoutMarks_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    const QString branch = QStringLiteral("Filial deve ser informada.");
    const QString centre = QStringLiteral("Centro de Custo deve ser informado.");
    for (const char *command : {"sbtPreview", "sbtPrint", "sbtReportEdit", "sbtSalvarComo"}) {
        QTest::addRow("filial/%s", command) << "rbtListaFili" << "grbFilial" << command << branch;
        QTest::addRow("centro/%s", command) << "rbtListaCentCust" << "grbCentCusto" << command << centre;
    }
}

void TestListFiliais::shouldStopAListWithoutMarks()
{
    QFETCH(QString, list);
    QFETCH(QString, group);
    QFETCH(QString, command);
    QFETCH(QString, message);
    withScreen([&](TfrmListFiliais &f) {
        // Given "Lista" chosen and nothing marked
        QTest::mouseClick(f.findChild<QRadioButton *>(list), Qt::LeftButton);
        QVERIFY(f.findChild<QRadioButton *>(list)->isChecked());
        f.depDataIni->setFocus();
        // When a report command is given
        click(f, qPrintable(command));
        // Then it stops with the message, the focus on the group, and nothing is run
        QCOMPARE(fx.ui.messageTexts(), QStringList{message});
        QVERIFY2(focusWithin(f.findChild<QGroupBox *>(group)),
                 qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString()));
        QCOMPARE(reports().size(), 0);
        QCOMPARE(dialogs().filter(QStringLiteral("modal")).size(), 1); // the screen itself
    });
}

void TestListFiliais::shouldCheckTheDateRange_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("fin");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString iniMsg = QStringLiteral("Data inicial deve ser informada.");
    const QString finMsg = QStringLiteral("Data final deve ser informada.");
    const QString order = QStringLiteral("Data final deve ser maior ou igual à data inicial.");
    QTest::newRow("ambas vazias") << "" << "" << iniMsg << "depDataIni";
    QTest::newRow("inicial vazia") << "" << "10/12/2026" << iniMsg << "depDataIni";
    QTest::newRow("final vazia") << "10/12/2026" << "" << finMsg << "depDataFin";
    QTest::newRow("final um dia antes") << "10/12/2026" << "09/12/2026" << order << "depDataFin";
    QTest::newRow("final um ano antes") << "01/01/2026" << "31/12/2025" << order << "depDataFin";
    QTest::newRow("iguais") << "10/12/2026" << "10/12/2026" << "" << "";
    QTest::newRow("em ordem") << "01/12/2026" << "31/12/2026" << "" << "";
    QTest::newRow("inicial incompleta") << "12/1 /    " << "31/12/2026" << iniMsg << "depDataIni";
}

void TestListFiliais::shouldCheckTheDateRange()
{
    QFETCH(QString, ini);
    QFETCH(QString, fin);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    withScreen([&](TfrmListFiliais &f) {
        const auto set = [](TDateEditPlus *box, const QString &text) {
            box->Clear();
            box->setFocus();
            box->selectAll();
            if (!text.isEmpty())
                QTest::keyClicks(box, QString(text).remove(QRegularExpression(QStringLiteral("[^0-9]"))));
            QCOMPARE(box->Text(), text);
        };
        set(f.depDataIni, ini);
        set(f.depDataFin, fin);
        f.rbtTodosFili->setFocus();
        bool aborted = false;
        try {
            f.Vd_Data();
        } catch (const EAbort &) {
            aborted = true;
        }
        QCOMPARE(aborted, !message.isEmpty());
        QCOMPARE(fx.ui.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        // The focus is where the check put it once the message's window has given the activation
        // back.
        if (!focus.isEmpty())
            QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
    });
}

void TestListFiliais::shouldRunALayoutWithOnlyTheTwoDates()
{
    withScreen([&](TfrmListFiliais &f) {
        // Given a branch list chosen that the layout does not use
        QTest::mouseClick(f.rbtListaFili, Qt::LeftButton);
        fx.ui.queueMarkRows(QList<int>{1});
        click(f, "sbtFilial");
        QCOMPARE(f.SelecaoFiliais(), QStringLiteral("0002"));
        // When the dates-only layout is previewed
        chooseLayout(f, kDespesasPeriodo);
        const ReportParams p = paramsOf(f, kDespesasPeriodo);
        QCOMPARE(p.Names(), (QStringList{QStringLiteral("P_DTINICIAL"), QStringLiteral("P_DTFINAL")}));
        click(f, "sbtPreview");
        // Then it runs with the two dates and shows every branch
        QCOMPARE(fx.ui.messageTexts(), QStringList());
        QCOMPARE(reports().size(), 1);
        const QString text = pdfText(reports().constLast());
        QVERIFY2(text.contains(kDespesasPeriodo), qPrintable(text));
        for (const char *branch : {"0001", "0002", "0003", "0004"})
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\d\\d/\\d\\d/\\d{4}\\s+%1\\s")
                                                          .arg(QString::fromLatin1(branch)))),
                     branch);
    });
}

void TestListFiliais::shouldStopALayoutWithoutTheDates()
{
    // Given a layout of the report code whose query knows only the initial date
    ReportLayout layout = ReportStore().loadByTitle(QStringLiteral("QVR562"), kDespesasPeriodo);
    layout.title = QStringLiteral("Só data inicial");
    layout.parameters.removeIf([](const LayoutParameter &p) { return p.name == QStringLiteral("P_DTFINAL"); });
    for (QString &sql : layout.queries)
        sql.replace(QStringLiteral(" AND L.DTLANCDESP <= :P_DTFINAL"), QString());
    QVERIFY2(validateReportLayout(layout).isEmpty(), qPrintable(validateReportLayout(layout).join(u'\n')));
    const QString path = fx.reportsFolder() + QStringLiteral("/QVR562/so-data-inicial.json");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(reportLayoutToJson(layout));
    }
    withScreen([&](TfrmListFiliais &f) {
        chooseLayout(f, layout.title);
        click(f, "sbtPreview");
        // Then nothing is rendered and the missing parameter is told
        QCOMPARE(reports().size(), 0);
        QCOMPARE(fx.ui.messageTexts().size(), 1);
        QVERIFY2(fx.ui.messageTexts().constFirst().contains(QStringLiteral("P_DTFINAL")),
                 qPrintable(fx.ui.messageTexts().constFirst()));
    });
    QFile::remove(path);
}

void TestListFiliais::shouldKeepTheMarkedBranchesWhenTheScreenIsActivatedAgain()
{
    withScreen([&](TfrmListFiliais &f) {
        // Given "Lista" for branches with branch 0002 marked in the marked list
        QTest::mouseClick(f.rbtListaFili, Qt::LeftButton);
        QVERIFY(f.sbtFilial->isEnabled());
        QCOMPARE(f.SelecaoFiliais(), QString());
        fx.ui.queueMarkRows([](const QString &title, ClientDataSet &ds, const QList<int> &) {
            // The list offered is the branch list under its title
            if (title != QStringLiteral("Filial") || !ds.Locate(QStringLiteral("CDFILIAL"), QStringLiteral("0002")))
                return std::optional<QList<int>>();
            return std::optional<QList<int>>(QList<int>{ds.RecNo()});
        });
        click(f, "sbtFilial");
        QCOMPARE(f.SelecaoFiliais(), QStringLiteral("0002"));

        // When the screen loses the activation to a window of its own (as its marked list or
        // preview would be) and gets it back
        ActivationCounter activations(&f);
        QWidget other(&f, Qt::Window);
        other.setWindowTitle(QStringLiteral("outra janela"));
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &other, 10000);
        f.activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget *>(&f), 10000);
        QTRY_COMPARE(activations.count, 1);
        // ... and directly through its handler, as any later activation would
        RunGuarded([&] { f.FormActivate(&f); });

        // Then the selection and the radio buttons still say what the person chose
        QVERIFY(f.rbtListaFili->isChecked());
        QVERIFY(f.sbtFilial->isEnabled());
        QCOMPARE(f.SelecaoFiliais(), QStringLiteral("0002"));
        QCOMPARE(paramsOf(f, kLivroCaixa).ParamByName(QStringLiteral("P_CDFILIAL")).AsString(), QStringLiteral("0002"));
        // And the lists were not asked for again
        QCOMPARE(m_calls.filter(QStringLiteral("getFilial")).size(), 1);

        // And the cash book shows that branch only
        chooseLayout(f, kLivroCaixa);
        click(f, "sbtPreview");
        QCOMPARE(fx.ui.messageTexts(), QStringList());
        QCOMPARE(reports().size(), 1);
        const QString text = pdfText(reports().constLast());
        QVERIFY(text.contains(QStringLiteral("Filial: 0002 - Filial Contagem")));
        QVERIFY(!text.contains(QStringLiteral("Matriz Belo Horizonte")));
        QVERIFY(!text.contains(QStringLiteral("Filial Ribeirão Preto")));
    });
}

void TestListFiliais::shouldKeepTheMarkedCostCentres()
{
    withScreen([&](TfrmListFiliais &f) {
        // Given "Lista" for cost centres with 0004 (Manutenção) marked; the list holds the cost
        // centres of every branch
        QTest::mouseClick(f.rbtListaCentCust, Qt::LeftButton);
        fx.ui.queueMarkRows([](const QString &title, ClientDataSet &ds, const QList<int> &) {
            if (title != QStringLiteral("Centro de Custo") || ds.RecordCount() != 6 ||
                !ds.Locate(QStringLiteral("CDCENTCUST"), QStringLiteral("0004")))
                return std::optional<QList<int>>();
            return std::optional<QList<int>>(QList<int>{ds.RecNo()});
        });
        click(f, "sbtCentCust");
        QCOMPARE(f.SelecaoCentrosCusto(), QStringLiteral("0004"));
        f.activateWindow();
        RunGuarded([&] { f.FormActivate(&f); });
        QCOMPARE(f.SelecaoCentrosCusto(), QStringLiteral("0004"));

        // Then the cash book holds branch 0002's maintenance cash only: R$ 500,00 in, 350,00 out
        chooseLayout(f, kLivroCaixa);
        click(f, "sbtPreview");
        QCOMPARE(fx.ui.messageTexts(), QStringList());
        QCOMPARE(reports().size(), 1);
        const QString text = pdfText(reports().constLast());
        QVERIFY(text.contains(QStringLiteral("Filial: 0002 - Filial Contagem")));
        QVERIFY(text.contains(QStringLiteral("0004 - Manutenção")));
        QVERIFY(!text.contains(QStringLiteral("Administração")));
        QVERIFY(text.contains(QStringLiteral("500,00")));
        QVERIFY(text.contains(QStringLiteral("150,00")));
    });
}

void TestListFiliais::shouldPreviewTheCashBookOfEveryBranch()
{
    withScreen([&](TfrmListFiliais &f) {
        chooseLayout(f, kLivroCaixa);
        click(f, "sbtPreview");
        QCOMPARE(fx.ui.messageTexts(), QStringList());
        QCOMPARE(dialogs().filter(QStringLiteral("preview:")).size(), 1);
        QCOMPARE(reports().size(), 1);
        const QString text = pdfText(reports().constLast());
        QVERIFY2(!text.isEmpty(), "pdftotext não leu o PDF");
        QVERIFY(text.contains(kLivroCaixa));
        QVERIFY(text.contains(QStringLiteral("Período: de %1 até %2").arg(br(m_proc.addDays(-30)), br(m_proc.addDays(30)))));
        for (const char *branch : {"0001 - Matriz Belo Horizonte", "0002 - Filial Contagem", "0003 - Matriz Campinas",
                                   "0004 - Filial Ribeirão Preto"})
            QVERIFY2(text.contains(QStringLiteral("Filial: ") + QString::fromUtf8(branch)), branch);
        // pt_BR amounts: the monthly allotment of R$ 5.000,00
        QVERIFY(text.contains(QStringLiteral("5.000,00")));
        qInfo("PDF do livro caixa: %s", qPrintable(reports().constLast()));
        if (!qEnvironmentVariableIsEmpty("LIVRO_CAIXA_PDF"))
            QFile::copy(reports().constLast(), qEnvironmentVariable("LIVRO_CAIXA_PDF"));

        // And printing passes the same checks and prints the same book
        click(f, "sbtPrint");
        QCOMPARE(fx.ui.messageTexts(), QStringList());
        QCOMPARE(dialogs().filter(QStringLiteral("print: ")).size(), 1);
        QCOMPARE(reports().size(), 2);
        QCOMPARE(pdfText(reports().constLast()).count(QStringLiteral("Saldo final em")),
                 text.count(QStringLiteral("Saldo final em")));
    });
}

void TestListFiliais::shouldStartAgainFromTheDefaultsAfterAClose()
{
    // Given a screen where the person chose a list and another date, then closed it
    withScreen([&](TfrmListFiliais &f) {
        QTest::mouseClick(f.rbtListaFili, Qt::LeftButton);
        QTest::mouseClick(f.rbtListaCentCust, Qt::LeftButton);
        f.depDataIni->SetDate(QDate(2020, 1, 1));
        click(f, "sbtFechar");
    });
    // When the print command opens it again, it is a new screen with the defaults
    withScreen([&](TfrmListFiliais &f) {
        QVERIFY(f.rbtTodosFili->isChecked());
        QVERIFY(f.rbtTodosCentCust->isChecked());
        QCOMPARE(f.SelecaoFiliais(), QStringLiteral("T"));
        QCOMPARE(f.SelecaoCentrosCusto(), QStringLiteral("T"));
        QCOMPARE(f.depDataIni->GetDate(), m_proc.addDays(-30));
    });
}

void TestListFiliais::shouldOpenWithoutDefaultsWhenTheServerIsDown()
{
    // Given the application server gone
    fx.stopServer();
    withScreen([&](TfrmListFiliais &f) {
        // Then the screen is open all the same: the failures were shown, there are no default
        // dates and the lists stay closed
        QVERIFY(f.isVisible());
        QVERIFY(!fx.ui.messages().isEmpty());
        for (const auto &m : fx.ui.messages())
            QCOMPARE(m.kind, UiServices::MessageKind::Error);
        QVERIFY(f.depDataIni->IsEmpty());
        QVERIFY(f.depDataFin->IsEmpty());
        QVERIFY(!f.cdsFilial->Active());
        QVERIFY(!f.cdsCentCustFilial->Active());
        QVERIFY(f.rbtTodosFili->isChecked());
        QCOMPARE(f.SelecaoFiliais(), QStringLiteral("T"));

        // And the date check holds the report back
        fx.ui.clearMessages();
        click(f, "sbtPreview");
        QCOMPARE(fx.ui.messageTexts(), QStringList{QStringLiteral("Data inicial deve ser informada.")});
        QCOMPARE(reports().size(), 0);

        // When the server is back, the branch lookup asks for the list again
        QVERIFY(fx.restartServer());
        fx.ui.clearMessages();
        QTest::mouseClick(f.rbtListaFili, Qt::LeftButton);
        fx.ui.queueMarkRows(QList<int>{0});
        click(f, "sbtFilial");
        QCOMPARE(fx.ui.messageTexts(), QStringList());
        QVERIFY(f.cdsFilial->Active());
        QCOMPARE(f.SelecaoFiliais(), QStringLiteral("0001"));
        QVERIFY(m_calls.contains(QStringLiteral("getFilial()")));
    });
}

QTEST_MAIN(TestListFiliais)
#include "tst_listfiliais.moc"
