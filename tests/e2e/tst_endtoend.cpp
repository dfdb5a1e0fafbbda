// The road a new user walks, through the host application's main window: the package opened by
// the loader with IniProc, the filter, new postings typed from the keyboard, an accounting error
// shown by the accounting module, a deletion, the cash book, and a screen opened again. Against
// the real application server on SQLite, and on PostgreSQL with a second server process
// sharing the database (a second workstation).
#include "roaddriver.h"

#include "host/session.h"
#include "support/scriptedui.h"
#include "host/ui/tdateeditplus.h"
#include "shell/hostmainwindow.h"
#include "shell/moduleopener.h"
#include "support/demoserver.h"
#include "support/serverprocess.h"
#include "support/testdatabase.h"

#include <QComboBox>
#include <QDialog>
#include <QLocale>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// Gives the yyyy-MM-dd form (2026-12-18) in which the queries of this test bind their date limits.
QString iso(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

// Takes whole cents and writes them with the default locale that initTestCase sets: 12345 becomes
// "123,45" and 123456 becomes "1.234,56", as the amounts stand in the printed book.
QString brl(qint64 cents)
{
    return QLocale().toString(double(cents) / 100.0, 'f', 2);
}

// Collapses repeated values, so size() tells how many different codes a list column holds.
QSet<QString> distinct(const QStringList &values)
{
    return QSet<QString>(values.begin(), values.end());
}

// Marks, in a marked list, the rows whose field holds the code.
ScriptedUiServices::MarkRowsFn markCode(const QString &expectedTitle, const QString &field, const QString &code)
{
    // The captures are copies because the function runs later, when the list opens, and the
    // arguments of markCode may be gone by then.
    return [=](const QString &title, ClientDataSet &ds, const QList<int> &) -> std::optional<QList<int>> {
        // The title is compared first, so Locate runs on the expected list alone. Locate also
        // moves the dataset to the row it finds, which is why RecNo() below is the row to mark.
        if (title != expectedTitle || !ds.Locate(field, code))
            return std::nullopt;
        return QList<int>{ds.RecNo()};
    };
}

} // namespace

// One long scenario, run once per database kind. The steps build on each other: later row counts
// include what earlier steps stored and deleted, so a step cannot be moved or dropped without
// recounting. The helpers reach the database, the window and the scripted answers through the
// members, which the test body must set before it calls them.
class tst_EndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // brl() formats with this default; under another locale the expected closing balance could
        // read "123.45" and not be found in the book.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // Both folders are set before any row runs, ahead of the first opening of the package.
        qputenv("GESTAO_MODULES_DIR", GESTAO_MODULES_DIR);
        qputenv("GESTAO_REPORTS_DIR", GESTAO_REPORTS_DIR);
    }

    // Supplies the "kind" column that the test body fetches.
    void aPersonWalksTheWholeRoad_data() { addDatabaseKinds(); }
    void aPersonWalksTheWholeRoad();

private:
    // Opens the expense screen from the menu and waits for its first list.
    void openScreen(qint64 expectedRows);
    void closeScreen();
    // Reads the database directly, past the application server, so it checks what was really
    // stored. It serves sums and amounts in cents as well as counts; a null or non-numeric result
    // becomes 0.
    qint64 count(const QString &sql, const QVariantList &values = {}) const
    {
        return m_db->scalar(sql, values).toLongLong();
    }
    // Postings the default criteria select: every branch, processing date ± 30 days.
    qint64 defaultRows() const
    {
        // Both limits are included, 61 days in all: a processing date of 2026-12-18 selects
        // 2026-11-18 to 2027-01-17.
        return count(QStringLiteral("SELECT COUNT(*) FROM LANCDESP WHERE DTLANCDESP >= ? AND DTLANCDESP <= ?"),
                     {iso(m_proc.addDays(-30)), iso(m_proc.addDays(30))});
    }
    // The posting numbers a query selects, and those the list shows.
    QSet<qint64> numbers(const QString &sql, const QVariantList &values) const
    {
        QSet<qint64> found;
        QSqlQuery q(m_db->open());
        q.prepare(sql);
        // Values are bound by position, so their order must follow the question marks in the SQL.
        for (const QVariant &v : values)
            q.addBindValue(v);
        // A failed query only warns and yields an empty set. The comparison in the caller then
        // fails, since the list is already known to have rows.
        if (!q.exec())
            qWarning("%s", qPrintable(q.lastError().text()));
        while (q.next())
            found.insert(q.value(0).toLongLong());
        return found;
    }
    QSet<qint64> listNumbers() const
    {
        QSet<qint64> found;
        // The numbers come as text and pass through double, which also reads forms such as "42.0"
        // or "1e+06", where a direct integer conversion would give 0. Whole numbers are exact up
        // to 2^53.
        for (const QString &n : m_road->listColumn(QStringLiteral("NRSEQLANCDESP")))
            found.insert(qint64(n.toDouble()));
        return found;
    }
    // Types, confirms with F10 and checks the posting reached list and database.
    qint64 enterPosting(const TypedPosting &p);

    // Points to a local of the running test body and owns nothing; the same holds for m_ui below.
    TestDatabase *m_db = nullptr;
    std::unique_ptr<RoadDriver> m_road;
    ScriptedUiServices *m_ui = nullptr;
    // The processing date of the session's branch, the centre of the default period. It need not
    // be today.
    QDate m_proc;
};

// A failed check returns from this helper only, so the caller must look at
// QTest::currentTestFailed() before going on.
void tst_EndToEnd::openScreen(qint64 expectedRows)
{
    m_road->openFromMenu();
    QVERIFY(m_road->screen());
    // The package is not linked into the test, so the class of the screen can be checked only by
    // its runtime name.
    QCOMPARE(m_road->screen()->metaObject()->className(), "TfrmLancDesp");
    QVERIFY(RoadDriver::screenCreated());
    // The first list may arrive after the screen is shown, so the count is polled until it matches
    // rather than read once.
    QTRY_VERIFY_WITH_TIMEOUT(m_road->list() && m_road->listCount() == expectedRows, 10000);
    QVERIFY2(m_ui->messages().isEmpty(), qPrintable(m_ui->messageTexts().join(u'|')));
}

// Waits until the screen is destroyed, not merely hidden: RoadDriver takes the first MDI child as
// the screen, and a leftover one could be mistaken for the next.
void tst_EndToEnd::closeScreen()
{
    // QPointer turns null when the widget is deleted, which makes the end of the screen
    // observable.
    QPointer<QWidget> screen = m_road->screen();
    QVERIFY(screen);
    m_road->subWindow()->close();
    QTRY_VERIFY(screen.isNull());
    QVERIFY(!RoadDriver::screenCreated());
}

// Returns the number the database gave the posting, or -1 when typing failed. The number is looked
// up by description, so a posting entered here needs a description no other posting has.
qint64 tst_EndToEnd::enterPosting(const TypedPosting &p)
{
    QString why;
    // QVERIFY2 expands to a plain return, which a function returning a number cannot contain; the
    // lambda gives it a void function to leave. The failure is then picked up through
    // currentTestFailed().
    [&] { QVERIFY2(m_road->typePosting(p, &why), qPrintable(why)); }();
    if (QTest::currentTestFailed())
        return -1;
    m_road->key(Qt::Key_F10);
    // A failure in here leaves the lambda only and the query below still runs, so a positive
    // number alone does not mean success: callers ask currentTestFailed() first.
    [&] {
        QVERIFY2(m_ui->messages().isEmpty(), qPrintable(m_ui->messageTexts().join(u'|')));
        // the list page shows the reloaded list with the posting
        QCOMPARE(m_road->control<QTabWidget>("pgcPadrao")->currentWidget(), m_road->control("tshFolhaDados"));
        QVERIFY(m_road->listColumn(QStringLiteral("DSLANCDESP")).contains(p.description));
    }();
    return m_db->scalar(QStringLiteral("SELECT NRSEQLANCDESP FROM LANCDESP WHERE DSLANCDESP = ?"), {p.description})
        .toLongLong();
}

void tst_EndToEnd::aPersonWalksTheWholeRoad()
{
    QFETCH(QString, kind);
    TestDatabase db = TestDatabase::create(kind);
    if (!db.available())
        QSKIP(qPrintable(db.skipReason()));
    // The helpers query through this pointer, so it is set before the first of them is called.
    m_db = &db;
    // Declared after the database and before the window: on an early return the locals go in
    // reverse order, so the window is destroyed first, then the server, then the database it uses.
    auto server = std::make_unique<ServerProcess>(db.address(), /*demo*/ true);
    QVERIFY2(server->start(), qPrintable(server->error()));

    const QString branch = QStringLiteral("0001");
    const QString operatorName = QStringLiteral("maria");
    Session &session = Session::instance();
    session.serverHost = server->host();
    session.serverPort = server->port();
    session.sessionToken = server->sessionToken();
    session.databaseAddress = db.address();
    session.branch = branch;
    session.branchBound = false;
    session.operatorName = operatorName;
    // The session already names the server, the database and the branch when the dates are
    // refreshed, and DataProc is read after that.
    session.refreshProcessingDates();
    m_proc = DataProc(branch);
    QVERIFY(m_proc.isValid());
    // Read once, so the postings share a day even if the run passes midnight. The row counts below
    // expect this day to lie within 30 days of the processing date.
    const QDate today = QDate::currentDate();

    ScriptedUiServices ui;
    m_ui = &ui;
    auto window = std::make_unique<HostMainWindow>();
    window->resize(1200, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    m_road = std::make_unique<RoadDriver>(window.get());
    // A failed check returns early: the screens close before the main window goes.
    const auto closeScreens = qScopeGuard([&] {
        // At the normal end the window has already been reset, and this guard then has nothing to
        // do.
        if (window) {
            window->mdiArea()->closeAllSubWindows();
            // A short turn of the event loop lets deferred deletions of the closed screens run
            // while the main window still exists.
            QTest::qWait(20);
        }
    });
    RoadDriver &road = *m_road;

    // --- The module opened from the menu shows the postings of the default criteria
    const qint64 initialRows = defaultRows();
    // With no rows at all, the comparisons of list and database would pass without proving
    // anything.
    QVERIFY(initialRows > 0);
    openScreen(initialRows);
    if (QTest::currentTestFailed())
        return;
    // More than one branch must be listed here, or narrowing the list to one branch below would
    // show nothing.
    QVERIFY(distinct(road.listColumn(QStringLiteral("CDFILIAL"))).size() > 1);
    // Equal counts could hide different rows, so the posting numbers themselves are compared.
    QCOMPARE(listNumbers(), numbers(QStringLiteral("SELECT NRSEQLANCDESP FROM LANCDESP WHERE DTLANCDESP >= ? AND DTLANCDESP <= ?"),
                                    {iso(m_proc.addDays(-30)), iso(m_proc.addDays(30))}));

    // --- "Filtrar": the branch list narrowed to the session's branch
    bool filterShown = false;
    // Queued before the click, because the dialog opens and is answered inside road.click().
    ui.queueModal([&](QDialog &dlg) {
        // Checks inside the callback count only if it runs; the flag, verified after the click,
        // catches a dialog that never opened.
        filterShown = true;
        // The callback returns an int while the check macros return nothing, hence the inner
        // lambda.
        [&] {
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Filtro de Lançamento de Despesas"));
            auto *lista = dlg.findChild<QRadioButton *>(QStringLiteral("rbtListaFili"));
            QVERIFY(lista);
            QTest::mouseClick(lista, Qt::LeftButton);
            QVERIFY(lista->isChecked());
            // The answer must be waiting before "sbtFilial" is clicked, since that click opens the
            // marked list.
            ui.queueMarkRows(markCode(QStringLiteral("Filial"), QStringLiteral("CDFILIAL"), branch));
            QTest::mouseClick(dlg.findChild<QAbstractButton *>(QStringLiteral("sbtFilial")), Qt::LeftButton);
            QTest::mouseClick(dlg.findChild<QAbstractButton *>(QStringLiteral("sbtConfirma")), Qt::LeftButton);
        }();
        // Passes on the result the dialog got from the click on "sbtConfirma", so the filter is
        // applied; the later dialogs return Rejected instead.
        return dlg.result();
    });
    QVERIFY(road.click("sbtFiltro"));
    QVERIFY(filterShown);
    QVERIFY2(ui.messages().isEmpty(), qPrintable(ui.messageTexts().join(u'|')));
    const qint64 branchRows =
        count(QStringLiteral("SELECT COUNT(*) FROM LANCDESP WHERE CDFILIAL = ? AND DTLANCDESP >= ? AND DTLANCDESP <= ?"),
              {branch, iso(m_proc.addDays(-30)), iso(m_proc.addDays(30))});
    // The filter must both keep some rows and leave some out, otherwise the comparisons below
    // could pass with no filter applied.
    QVERIFY(branchRows > 0 && branchRows < initialRows);
    QCOMPARE(road.listCount(), branchRows);
    QCOMPARE(distinct(road.listColumn(QStringLiteral("CDFILIAL"))), QSet<QString>{branch});
    QCOMPARE(listNumbers(),
             numbers(QStringLiteral("SELECT NRSEQLANCDESP FROM LANCDESP WHERE CDFILIAL = ? AND DTLANCDESP >= ? AND DTLANCDESP <= ?"),
                     {branch, iso(m_proc.addDays(-30)), iso(m_proc.addDays(30))}));

    // --- A new posting typed from the keyboard: in the list, in the database, accounted
    const TypedPosting cash{today, QStringLiteral("1"), QStringLiteral("Resmas de papel A4 (%1)").arg(kind),
                            QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("123,45")};
    // Branch and cost centre are typed as "1" while the list is still filtered to "0001": the
    // posting can appear there only if the short form was completed to the full code.
    const qint64 cashSeq = enterPosting(cash);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(cashSeq > 0);
    QCOMPARE(road.listCount(), branchRows + 1);
    // Amounts are stored in cents: "123,45" typed becomes 12345.
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT VRLANCDESP FROM LANCDESP WHERE NRSEQLANCDESP = ?"), {cashSeq}).toLongLong(),
             12345);
    // The company code was not typed; it is filled in on the way to the database.
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT CDEMPRESA FROM LANCDESP WHERE NRSEQLANCDESP = ?"), {cashSeq}).toString(),
             QStringLiteral("01"));
    // The entry number ties the posting to its accounting lines; an empty one would mean the
    // posting was stored without being accounted.
    const QString entry =
        m_db->scalar(QStringLiteral("SELECT NRLANCCONT FROM LANCDESP WHERE NRSEQLANCDESP = ?"), {cashSeq}).toString();
    QVERIFY(!entry.isEmpty());
    // COALESCE turns a missing set of lines into 0, which then fails against 12345. Debits and
    // credits must each equal the amount of the posting.
    const qint64 debits = count(
        QStringLiteral("SELECT COALESCE(SUM(VRLANCCTB), 0) FROM LANCCONTITEM WHERE NRLANCCONT = ? AND IDDEBCRED = 'D'"), {entry});
    const qint64 credits = count(
        QStringLiteral("SELECT COALESCE(SUM(VRLANCCTB), 0) FROM LANCCONTITEM WHERE NRLANCCONT = ? AND IDDEBCRED = 'C'"), {entry});
    QCOMPARE(debits, 12345);
    QCOMPARE(credits, 12345);

    // --- A posting of a type without account: the accounting module shows the error, nothing is stored
    const qint64 postingsBefore = count(QStringLiteral("SELECT COUNT(*) FROM LANCDESP"));
    const qint64 entriesBefore = count(QStringLiteral("SELECT COUNT(*) FROM LANCCONT"));
    const TypedPosting noAccount{today, QStringLiteral("9"), QStringLiteral("Despesa sem conta (%1)").arg(kind),
                                 QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("45,00")};
    QString why;
    // enterPosting() does not fit here: it demands that the posting reach the list, and this one
    // must be refused.
    QVERIFY2(road.typePosting(noAccount, &why), qPrintable(why));
    bool accountingShown = false;
    ui.queueModal([&](QDialog &dlg) {
        accountingShown = true;
        [&] {
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Contabilização"));
            auto *errors = dlg.findChild<QTableWidget *>(QStringLiteral("grdErros"));
            QVERIFY(errors);
            QVERIFY(errors->rowCount() >= 1);
            QCOMPARE(errors->item(0, 2)->text(), QStringLiteral("Tipo de despesa sem conta contábil."));
        }();
        // Closes the error dialog without accepting anything.
        return int(QDialog::Rejected);
    });
    road.key(Qt::Key_F10);
    QVERIFY(accountingShown);
    QVERIFY2(ui.messages().isEmpty(), qPrintable(ui.messageTexts().join(u'|')));
    // Neither table may grow: a refused accounting must leave no posting and no half-made entry
    // behind.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM LANCDESP")), postingsBefore);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM LANCCONT")), entriesBefore);
    // the posting stays open on the form page; the person gives it up
    QCOMPARE(road.control<QTabWidget>("pgcPadrao")->currentWidget(), road.control("tshFormulario"));
    ui.queueAsk(UiServices::Button::Yes);
    QVERIFY(road.click("sbtCancelar"));
    QCOMPARE(ui.messageTexts(), QStringList{QStringLiteral("Deseja cancelar a operação em andamento?")});
    // enterPosting() requires an empty message list, so the answered question is cleared before
    // the next posting.
    ui.clearMessages();
    QCOMPARE(road.list()->GetState(), ClientDataSet::State::Browse);
    QCOMPARE(road.listCount(), branchRows + 1);

    // --- A posting deleted: gone from list and database, kept in the deletion log
    const TypedPosting mistaken{today, QStringLiteral("2"), QStringLiteral("Lançado por engano (%1)").arg(kind),
                                QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("10,00")};
    const qint64 mistakenSeq = enterPosting(mistaken);
    if (QTest::currentTestFailed())
        return;
    // A number of its own, so the checks on the deletion cannot hit the first posting by mistake.
    QVERIFY(mistakenSeq > 0 && mistakenSeq != cashSeq);
    // The search makes the mistaken posting the current row. The check below confirms it before
    // the deletion, which acts on that row.
    ui.queueSearch(QStringLiteral("DSLANCDESP"), mistaken.description);
    QVERIFY(road.click("sbtProcurar"));
    QCOMPARE(road.list()->FieldByName(QStringLiteral("DSLANCDESP")).AsString(), mistaken.description);
    ui.queueAsk(UiServices::Button::Yes);
    QVERIFY(road.click("sbtExcluir"));
    QCOMPARE(ui.messages().size(), 1); // the question, answered Yes
    QCOMPARE(ui.messages().first().kind, UiServices::MessageKind::Confirmation);
    ui.clearMessages();
    QVERIFY(!road.listColumn(QStringLiteral("DSLANCDESP")).contains(mistaken.description));
    // The count went to branchRows + 2 with the mistaken posting and is back to the one that
    // includes the paper purchase.
    QCOMPARE(road.listCount(), branchRows + 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM LANCDESP WHERE NRSEQLANCDESP = ?"), {mistakenSeq}), 0);
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT DSLANCDESP FROM LANCDESPEXCL WHERE NRSEQLANCDESP = ?"), {mistakenSeq})
                 .toString(),
             mistaken.description);
    // The log must name the operator set in the session at the start.
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT CDOPERADOR_EXCL FROM LANCDESPEXCL WHERE NRSEQLANCDESP = ?"), {mistakenSeq})
                 .toString(),
             operatorName);

    // --- The cash book of the branch and cost centre: the new posting and the closing balance
    const QDate last = m_proc.addDays(30);
    // The balance carries everything from the past, so the sums have an upper date limit but no
    // lower one. With 50000 cents supplied and 12345 spent it is 37655, printed as "376,55".
    const qint64 closing =
        count(QStringLiteral("SELECT COALESCE(SUM(VRSUPR), 0) FROM SUPRCAIXA WHERE CDFILIAL = ? AND CDCENTCUST = ? AND DTSUPR <= ?"),
              {branch, QStringLiteral("0001"), iso(last)})
        - count(QStringLiteral("SELECT COALESCE(SUM(VRLANCDESP), 0) FROM LANCDESP WHERE CDFILIAL = ? AND CDCENTCUST = ?"
                               " AND DTLANCDESP <= ?"),
                {branch, QStringLiteral("0001"), iso(last)});
    QString bookText;
    bool bookShown = false;
    ui.queueModal([&](QDialog &dlg) {
        bookShown = true;
        [&] {
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Livro Caixa"));
            // Its first activation sets the defaults: the choices below must come after it.
            QTRY_VERIFY_WITH_TIMEOUT(dlg.isActiveWindow(), 10000);
            auto *layouts = dlg.findChild<QComboBox *>(QStringLiteral("cbbReportNames"));
            QVERIFY(layouts);
            const int index = layouts->findText(QStringLiteral("Livro Caixa"));
            QVERIFY(index >= 0);
            layouts->setCurrentIndex(index);
            QTest::mouseClick(dlg.findChild<QRadioButton *>(QStringLiteral("rbtListaFili")), Qt::LeftButton);
            // Each marking is queued right before the button that opens its list; the expected
            // title keeps the branch answer from being applied to the cost centre list.
            ui.queueMarkRows(markCode(QStringLiteral("Filial"), QStringLiteral("CDFILIAL"), branch));
            QTest::mouseClick(dlg.findChild<QAbstractButton *>(QStringLiteral("sbtFilial")), Qt::LeftButton);
            QTest::mouseClick(dlg.findChild<QRadioButton *>(QStringLiteral("rbtListaCentCust")), Qt::LeftButton);
            ui.queueMarkRows(markCode(QStringLiteral("Centro de Custo"), QStringLiteral("CDCENTCUST"), QStringLiteral("0001")));
            QTest::mouseClick(dlg.findChild<QAbstractButton *>(QStringLiteral("sbtCentCust")), Qt::LeftButton);
            // Counting beforehand proves that the click made exactly one new report, so the last
            // file in the list is this one.
            const qsizetype reports = ui.reportFiles().size();
            QTest::mouseClick(dlg.findChild<QAbstractButton *>(QStringLiteral("sbtPreview")), Qt::LeftButton);
            QVERIFY2(ui.messages().isEmpty(), qPrintable(ui.messageTexts().join(u'|')));
            QCOMPARE(ui.reportFiles().size(), reports + 1);
            // The text is read into a variable outside the callback, so the contents can be
            // checked after the dialog has closed.
            bookText = RoadDriver::pdfText(ui.reportFiles().constLast());
        }();
        return int(QDialog::Rejected);
    });
    QVERIFY(road.click("sbtImprimir"));
    QVERIFY(bookShown);
    // pdfText() returns empty text when pdftotext fails; this check tells that apart from a book
    // with the wrong contents.
    QVERIFY2(!bookText.isEmpty(), "pdftotext não leu o livro caixa");
    QVERIFY(bookText.contains(QStringLiteral("Filial: 0001 - Matriz Belo Horizonte")));
    QVERIFY(!bookText.contains(QStringLiteral("Filial Contagem")));
    QVERIFY2(bookText.contains(cash.description), qPrintable(bookText));
    QVERIFY(bookText.contains(QStringLiteral("123,45")));
    // Neither the deleted posting nor the refused one may show up in the book.
    QVERIFY(!bookText.contains(mistaken.description));
    QVERIFY(!bookText.contains(noAccount.description));
    const QString closingLine = QStringLiteral("Saldo final em %1").arg(last.toString(QStringLiteral("dd/MM/yyyy")));
    // Label and amount are escaped because the thousands dot would match any character. Only white
    // space may stand between them and after the amount up to the line end, so "376,55" is not
    // accepted inside "1.376,55".
    QVERIFY2(QRegularExpression(QRegularExpression::escape(closingLine) + QStringLiteral("\\s+")
                                + QRegularExpression::escape(brl(closing)) + QStringLiteral("\\s*\\n"))
                 .match(bookText)
                 .hasMatch(),
             qPrintable(QStringLiteral("esperado '%1 %2' em:\n%3").arg(closingLine, brl(closing), bookText)));

    // --- Closed and opened again: the default criteria, every branch, the new posting included
    closeScreen();
    // A new screen starts from the default criteria, so the branch filter is gone. The one extra
    // row is the paper purchase; the mistaken posting was deleted and the refused one never
    // stored.
    openScreen(initialRows + 1);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(distinct(road.listColumn(QStringLiteral("CDFILIAL"))).size() > 1);
    QVERIFY(road.listColumn(QStringLiteral("DSLANCDESP")).contains(cash.description));
    // and the filter dialog is a new one: every branch, the default dates
    bool defaultsShown = false;
    ui.queueModal([&](QDialog &dlg) {
        defaultsShown = true;
        [&] {
            QVERIFY(dlg.findChild<QRadioButton *>(QStringLiteral("rbtTodosFili"))->isChecked());
            // With all branches chosen, the button that opens the branch list must be disabled.
            QVERIFY(!dlg.findChild<QAbstractButton *>(QStringLiteral("sbtFilial"))->isEnabled());
            QCOMPARE(dlg.findChild<TDateEditPlus *>(QStringLiteral("depDataIni"))->GetDate(), m_proc.addDays(-30));
            QCOMPARE(dlg.findChild<TDateEditPlus *>(QStringLiteral("depDataFin"))->GetDate(), m_proc.addDays(30));
        }();
        return int(QDialog::Rejected); // closed without confirming
    });
    QVERIFY(road.click("sbtFiltro"));
    QVERIFY(defaultsShown);
    // Leaving the filter without confirming must not change the list.
    QCOMPARE(road.listCount(), initialRows + 1);

    // --- PostgreSQL: a second workstation on a second application server, one database
    if (db.isPostgres()) {
        ServerProcess second(db.address(), /*demo*/ true);
        QVERIFY2(second.start(), qPrintable(second.error()));
        closeScreen();
        // The port changes while no screen is open, so the next opening works against the second
        // server.
        session.serverPort = second.port();
        openScreen(initialRows + 1); // what the first server stored is there
        if (QTest::currentTestFailed())
            return;
        const TypedPosting other{today, QStringLiteral("4"), QStringLiteral("Almoço da equipe (estação 2)"),
                                 QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("80,00")};
        // This posting belongs to branch 2, yet it must appear in the list: the screen was just
        // reopened and shows every branch.
        const qint64 otherSeq = enterPosting(other);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(otherSeq > 0);
        // The second server must not hand out a number the first one has already used.
        QVERIFY(otherSeq != cashSeq && otherSeq != mistakenSeq);
        // postingsBefore already includes the paper purchase, and the mistaken posting came and
        // went, so only this new one adds to it.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM LANCDESP")), postingsBefore + 1);
        // Equal totals with and without DISTINCT mean that no posting number occurs twice,
        // although two servers assigned them.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT NRSEQLANCDESP) FROM LANCDESP")),
                 count(QStringLiteral("SELECT COUNT(*) FROM LANCDESP")));
        // and the first server's workstation sees it too
        closeScreen();
        session.serverPort = server->port();
        // Two rows more than at the start: one stored through each server.
        openScreen(initialRows + 2);
        if (QTest::currentTestFailed())
            return;
        closeScreen();
        QVERIFY(second.stop());
    }

    window->close();
    // Resetting the window here also turns the scope guard above into a no-op. The driver keeps
    // only a plain pointer to the window and is dropped right after it.
    window.reset();
    m_road.reset();
    // An answer left in the queue would mean that an expected dialog or question never came.
    QCOMPARE(ui.pendingAnswers(), 0);
    m_ui = nullptr;
    // Stopped after the window is gone, so no screen is left using the server.
    QVERIFY(server->stop());
    m_db = nullptr;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tst_EndToEnd test;
    const int result = QTest::qExec(&test, argc, argv);
    // Runs after the tests but while the QApplication still exists, hence the result kept in a
    // variable instead of returned directly.
    FinalizeOpenedModules();
    return result;
}
#include "tst_endtoend.moc"
