// The three screens under a real X display (a private Xvfb) with the desktop UI services: real
// modal dialogs and a window system that deactivates and activates the windows, driven by mouse
// and keys. What the scripted services can only imitate happens here for real.
#include "roaddriver.h"

#include "host/session.h"
#include "host/ui/desktopui.h"
#include "host/ui/markedlistdialog.h"
#include "shell/hostmainwindow.h"
#include "support/modalscript.h"
#include "support/serverprocess.h"
#include "support/testdatabase.h"
#include "support/xvfbdisplay.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QString iso(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

QString dmy(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

template<class T = QWidget>
T *child(QWidget *parent, const char *name)
{
    return parent ? parent->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

QDialog *activeDialogNamed(const char *name)
{
    QDialog *modal = ModalScript::activeModal<QDialog>();
    return modal && modal->objectName() == QLatin1String(name) ? modal : nullptr;
}

void click(QWidget *parent, const char *name)
{
    auto *w = child(parent, name);
    QVERIFY2(w, name);
    QTest::mouseClick(w, Qt::LeftButton);
}

// A date box typed as the person does: click into it, select all, the digits.
void typeDate(QWidget *dialog, const char *box, const QDate &date)
{
    auto *edit = child(dialog, box);
    QVERIFY2(edit, box);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, date.toString(QStringLiteral("ddMMyyyy")));
}

// In the real marked list: the row of the code marked with Space, then OK.
void markAndConfirm(MarkedListDialog &list, const QString &code)
{
    QTableView *view = list.View();
    QAbstractItemModel *model = view->model();
    QModelIndex found;
    for (int r = 0; r < model->rowCount() && !found.isValid(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->index(r, c).data().toString() == code)
                found = model->index(r, c);
    QVERIFY2(found.isValid(), qPrintable(code));
    view->setFocus();
    view->setCurrentIndex(found);
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(list.MarkedRows().size(), 1);
    auto *buttons = list.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    for (QAbstractButton *b : buttons->buttons())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
            QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

class tst_Desktop : public QObject
{
    Q_OBJECT

public:
    explicit tst_Desktop(const XvfbDisplay &display) : m_display(display) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void filterByABranchAndAPeriod();
    void cashBookOfOneBranchToPdf();
    void postingTypedAndConfirmed();

private:
    // Runs the script while `trigger` opens the first dialog; fails the test when a step was not
    // reached (the active modal dialog, a message say, is named).
    void run(ModalScript &script, const std::function<void()> &trigger)
    {
        script.start();
        trigger();
        QTRY_VERIFY_WITH_TIMEOUT(script.done(), 60000);
        QVERIFY2(script.failure().isEmpty(),
                 qPrintable(script.failure() + QStringLiteral(" (feitos: ") + script.log().join(QStringLiteral(", "))
                            + QStringLiteral("; aberto: ") + m_lastModal + u')'));
    }
    void watchModals()
    {
        connect(&m_modalWatch, &QTimer::timeout, this, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                m_lastModal = modal->windowTitle();
                if (auto *box = qobject_cast<QMessageBox *>(modal))
                    m_lastModal += QStringLiteral(": ") + box->text();
            }
        });
        m_modalWatch.start(50);
    }
    qint64 count(const QString &sql, const QVariantList &values = {}) const
    {
        return m_db->scalar(sql, values).toLongLong();
    }

    const XvfbDisplay &m_display;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<DesktopUiServices> m_ui;
    std::unique_ptr<HostMainWindow> m_window;
    std::unique_ptr<RoadDriver> m_road;
    QTimer m_modalWatch;
    QString m_lastModal;
    QDate m_proc;
};

void tst_Desktop::initTestCase()
{
    if (!m_display.available())
        QSKIP(qPrintable(m_display.error()));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    qputenv("GESTAO_MODULES_DIR", GESTAO_MODULES_DIR);
    qputenv("GESTAO_REPORTS_DIR", GESTAO_REPORTS_DIR);

    m_db = std::make_unique<TestDatabase>(TestDatabase::sqlite());
    QVERIFY2(m_db->available(), qPrintable(m_db->skipReason()));
    m_server = std::make_unique<ServerProcess>(m_db->address(), /*demo*/ true);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    Session &session = Session::instance();
    session.serverHost = m_server->host();
    session.serverPort = m_server->port();
    session.databaseAddress = m_db->address();
    session.sessionToken = m_server->sessionToken();
    session.branch = QStringLiteral("0001");
    session.branchBound = false;
    session.operatorName = QStringLiteral("maria");
    session.refreshProcessingDates();
    m_proc = DataProc(QStringLiteral("0001"));
    QVERIFY(m_proc.isValid());

    m_ui = std::make_unique<DesktopUiServices>();
    UiServices::install(m_ui.get());
    m_window = std::make_unique<HostMainWindow>();
    m_window->resize(1200, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // No window manager runs on the private display: the window takes the focus itself.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_road = std::make_unique<RoadDriver>(m_window.get());
    watchModals();
}

void tst_Desktop::init()
{
    m_lastModal.clear();
    // Opening shows no dialog; one that shows (a failed first load, say) is closed and named.
    ModalScript none;
    none.step(QStringLiteral("nenhuma janela"), [] { return QApplication::activeModalWidget() != nullptr; }, [this] {
        const QString shown = m_lastModal;
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            modal->reject();
        QFAIL(qPrintable(QStringLiteral("janela inesperada ao abrir: ") + shown));
    });
    none.start();
    m_road->openFromMenu();
    QVERIFY(m_road->screen());
    QTRY_VERIFY_WITH_TIMEOUT((m_road->list() && m_road->listCount() > 0) || none.done(), 20000);
    QVERIFY(!none.done());
    // The person brings the screen forward: the keys go to its grid.
    m_window->activateWindow();
    QTRY_VERIFY(m_window->isActiveWindow());
    auto *grid = m_road->control("dbgPadrao");
    QVERIFY(grid);
    QTest::mouseClick(grid->window() == m_window.get() ? grid : m_window.get(), Qt::LeftButton, {}, QPoint(20, 40));
    RoadDriver::settle(50);
}

void tst_Desktop::cleanup()
{
    while (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
        modal->reject();
    if (m_window)
        m_window->mdiArea()->closeAllSubWindows();
    QTRY_VERIFY(!RoadDriver::screenCreated());
}

void tst_Desktop::cleanupTestCase()
{
    m_modalWatch.stop();
    m_road.reset();
    m_window.reset();
    UiServices::install(nullptr);
    m_ui.reset();
    m_server.reset();
    m_db.reset();
}

// Ctrl+L, a period typed, "Lista", the branch marked in the real marked list, Confirmar: the
// dialog keeps the period through the list's closing, and the list holds that branch's postings
// of that period only.
void tst_Desktop::filterByABranchAndAPeriod()
{
    const QString branch = QStringLiteral("0002");
    const QDate from = m_proc.addDays(-16);
    const QDate to = m_proc.addDays(-9);
    QString shownFrom, shownTo;
    bool listChecked = false;

    ModalScript script;
    script.step(QStringLiteral("filtro aberto"), [] { return activeDialogNamed("frmFiltroLancDesp"); }, [&] {
        QDialog *dlg = activeDialogNamed("frmFiltroLancDesp");
        typeDate(dlg, "depDataIni", from);
        typeDate(dlg, "depDataFin", to);
        click(dlg, "rbtListaFili");
        click(dlg, "sbtFilial"); // the marked list opens: the next steps run inside it
    });
    script.step(QStringLiteral("lista de filiais"), [] { return ModalScript::activeModal<MarkedListDialog>(); }, [&] {
        markAndConfirm(*ModalScript::activeModal<MarkedListDialog>(), branch);
    });
    script.step(QStringLiteral("filtro ativo de novo"), [] { return activeDialogNamed("frmFiltroLancDesp"); }, [&] {
        RoadDriver::settle(100); // whatever the activation does has run
        QDialog *dlg = activeDialogNamed("frmFiltroLancDesp");
        QVERIFY(dlg);
        shownFrom = child<QLineEdit>(dlg, "depDataIni")->text();
        shownTo = child<QLineEdit>(dlg, "depDataFin")->text();
        listChecked = child<QRadioButton>(dlg, "rbtListaFili")->isChecked();
        // GESTAO_DESKTOP_SHOTS=<folder> keeps a picture of the dialog as the person sees it now.
        if (qEnvironmentVariableIsSet("GESTAO_DESKTOP_SHOTS"))
            dlg->grab().save(qEnvironmentVariable("GESTAO_DESKTOP_SHOTS") + QStringLiteral("/filtro-filial-e-periodo.png"));
        click(dlg, "sbtConfirma");
    });
    script.step(QStringLiteral("filtro fechado"), [] { return !QApplication::activeModalWidget(); }, [] {});
    run(script, [&] { m_road->key(Qt::Key_L, Qt::ControlModifier); });
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(shownFrom, dmy(from));
    QCOMPARE(shownTo, dmy(to));
    QVERIFY(listChecked);
    const QStringList branches = m_road->listColumn(QStringLiteral("CDFILIAL"));
    QVERIFY(!branches.isEmpty());
    QCOMPARE(QSet<QString>(branches.begin(), branches.end()), QSet<QString>{branch});
    QCOMPARE(qint64(m_road->listCount()),
             count(QStringLiteral("SELECT COUNT(*) FROM LANCDESP WHERE CDFILIAL = ? AND DTLANCDESP >= ? AND DTLANCDESP <= ?"),
                   {branch, iso(from), iso(to)}));
}

// "Imprimir", "Lista" of branches with one marked in the real list, Imprimir, the print dialog
// sent to a PDF file: the book holds that branch only, with its total line.
void tst_Desktop::cashBookOfOneBranchToPdf()
{
    const QString branch = QStringLiteral("0002");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("livro-caixa-0002.pdf"));

    ModalScript script;
    script.step(QStringLiteral("Livro Caixa aberto"), [] { return activeDialogNamed("frmListFiliais"); }, [&] {
        QDialog *screen = activeDialogNamed("frmListFiliais");
        click(screen, "rbtListaFili");
        click(screen, "sbtFilial");
    });
    script.step(QStringLiteral("lista de filiais"), [] { return ModalScript::activeModal<MarkedListDialog>(); }, [&] {
        markAndConfirm(*ModalScript::activeModal<MarkedListDialog>(), branch);
    });
    script.step(QStringLiteral("Livro Caixa ativo de novo"), [] { return activeDialogNamed("frmListFiliais"); }, [&] {
        RoadDriver::settle(100);
        click(activeDialogNamed("frmListFiliais"), "sbtPrint");
    });
    script.step(QStringLiteral("impressão"), [] { return ModalScript::activeModal<QPrintDialog>(); }, [&] {
        auto *dialog = ModalScript::activeModal<QPrintDialog>();
        // The person picks printing to a PDF file and names it.
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        QVERIFY(printers);
        int toFile = -1;
        for (int i = 0; i < printers->count(); ++i)
            if (printers->itemText(i).contains(QStringLiteral("PDF")))
                toFile = i;
        QVERIFY2(toFile >= 0, qPrintable(printers->itemText(0)));
        printers->setCurrentIndex(toFile);
        auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        QVERIFY(file);
        file->clear();
        QTest::keyClicks(file, pdf);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // Printed (the progress of the printing has come and gone): the screen is the modal window on
    // top again; without a window manager nothing need hand it the activation. The printing runs
    // on a thread of its own behind the busy cursor, and short work shows no progress window at
    // all: the screen is on top during it too, so the end of the busy cursor says it is over.
    const auto screenOnTop = [] {
        QWidget *modal = QApplication::activeModalWidget();
        const QCursor *cursor = QApplication::overrideCursor();
        const bool idle = !cursor || cursor->shape() != Qt::BusyCursor;
        return idle && modal && modal->objectName() == QLatin1String("frmListFiliais") ? modal : nullptr;
    };
    script.step(QStringLiteral("Livro Caixa depois da impressão"), [=] { return screenOnTop() != nullptr; },
                [=] { click(screenOnTop(), "sbtFechar"); });
    script.step(QStringLiteral("Livro Caixa fechado"), [] { return !QApplication::activeModalWidget(); }, [] {});
    run(script, [&] { QVERIFY(m_road->click("sbtImprimir")); });
    if (QTest::currentTestFailed())
        return;

    QVERIFY2(QFileInfo::exists(pdf), qPrintable(pdf));
    const QString text = RoadDriver::pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Filial: 0002 - ")), qPrintable(text.left(400)));
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("Total da filial 0002\\s+Saldo anterior em"))));
    QVERIFY(!text.contains(QStringLiteral("Filial: 0001")));
    QVERIFY(!text.contains(QStringLiteral("Total da filial 0001")));
    if (qEnvironmentVariableIsSet("GESTAO_DESKTOP_SHOTS"))
        QFile::copy(pdf, qEnvironmentVariable("GESTAO_DESKTOP_SHOTS") + QStringLiteral("/livro-caixa-0002.pdf"));
}

// F2, the boxes typed and left with Tab (each checked by the server as it is left), F10: the
// posting is stored and is the current row of the reloaded list.
void tst_Desktop::postingTypedAndConfirmed()
{
    const TypedPosting p{m_proc, QStringLiteral("4"), QStringLiteral("Café para a reunião de equipe"),
                         QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("48,90")};
    ModalScript none; // any dialog that opens is unexpected: the script waits for none and fails
    none.step(QStringLiteral("nenhuma janela"), [] { return QApplication::activeModalWidget() != nullptr; }, [&] {
        QFAIL(qPrintable(QStringLiteral("janela inesperada: ") + m_lastModal));
    });
    none.start();
    const auto stop = qScopeGuard([&] {
        while (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            modal->reject();
    });

    QString why;
    QVERIFY2(m_road->typePosting(p, &why), qPrintable(why));
    m_road->key(Qt::Key_F10);
    QTRY_VERIFY_WITH_TIMEOUT(m_road->listColumn(QStringLiteral("DSLANCDESP")).contains(p.description), 20000);
    QVERIFY(!none.done());

    const qint64 stored = count(QStringLiteral("SELECT NRSEQLANCDESP FROM LANCDESP WHERE DSLANCDESP = ?"), {p.description});
    QVERIFY(stored > 0);
    QCOMPARE(count(QStringLiteral("SELECT VRLANCDESP FROM LANCDESP WHERE NRSEQLANCDESP = ?"), {stored}), 4890);
    ClientDataSet *list = m_road->list();
    QCOMPARE(qint64(list->FieldByName(QStringLiteral("NRSEQLANCDESP")).AsFloat()), stored);
}

int main(int argc, char **argv)
{
    // The display first: the application connects to it when it is made.
    XvfbDisplay display;
    if (!display.available())
        qputenv("QT_QPA_PLATFORM", "offscreen"); // only to report the skip
    QApplication app(argc, argv);
    tst_Desktop test(display);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
