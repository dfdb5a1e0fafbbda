// Not a test: the pictures of the manual (docs/manual/img) and a look at the manual's first
// page, taken under Xvfb on a demo database:
//   xvfb-run -a -s "-screen 0 1280x800x24" manual_shots docs/manual/img /tmp/look
// The first folder gets the manual's pictures, the second the whole-screen looks (the export
// menu open, the manual's first page as a browser would show it).
#include "support/expensefixture.h"

#include "host/data/clientdataset.h"
#include "host/loader.h"
#include "host/ui/tdbedit.h"
#include "host/ui/tdbgrid.h"
#include "host/ui/tflatbutton.h"
#include "host/ui/tpagecontrol.h"

#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QTextBrowser>

namespace {

QString g_pictures;
QString g_looks;

void settle()
{
    QApplication::processEvents();
    QTest::qWait(400);
}

// The whole display, as the person sees it.
void look(const QString &name)
{
    settle();
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 g_looks + u'/' + name + QStringLiteral(".png")});
}

// One window, for the manual.
void picture(QWidget *window, const QString &name)
{
    settle();
    window->grab().save(g_pictures + u'/' + name + QStringLiteral(".png"));
}

void clickTitle(TDBGrid *grid, int column)
{
    QHeaderView *header = grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 20, header->height() / 2));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    g_pictures = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    g_looks = argc > 2 ? QString::fromLocal8Bit(argv[2]) : g_pictures;
    QDir().mkpath(g_pictures);
    QDir().mkpath(g_looks);
    ModuleLoader::instance().setModulesDir(QStringLiteral(GESTAO_MODULES_DIR));

    ExpenseFixture fx;
    if (!fx.start())
        return 1;
    Session::instance().branch = QStringLiteral("0001");
    Session::instance().operatorName = QStringLiteral("maria");
    fx.mainWindow()->setWindowTitle(QStringLiteral("Gestão — Filial 0001"));
    fx.mainWindow()->resize(1180, 720);
    fx.mainWindow()->move(0, 0);
    TfrmLancDesp *f = fx.openScreen();
    if (!f)
        return 2;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(f->parentWidget()))
        sub->showMaximized();

    // The list sorted by value, largest first, one posting selected
    clickTitle(f->dbgPadrao, 3);
    clickTitle(f->dbgPadrao, 3);
    f->dbgPadrao->selectRow(2);
    picture(fx.mainWindow(), QStringLiteral("lista-ordenada"));

    // The "Operação" menu with the export
    f->mnuPrincipal->setActiveAction(f->mnuOperacao->menuAction());
    settle();
    look(QStringLiteral("menu-exportar"));
    {
        const QRect menu = f->mnuOperacao->geometry();
        const QRect window = fx.mainWindow()->frameGeometry();
        QScreen *screen = QGuiApplication::primaryScreen();
        screen->grabWindow(0, window.x(), window.y(), qMax(menu.right(), window.width() / 2), qMax(menu.bottom() + 40, 260))
            .save(g_pictures + QStringLiteral("/menu-exportar.png"));
    }
    f->mnuOperacao->hide();
    f->mnuPrincipal->setActiveAction(nullptr);

    // A new posting being typed
    f->sbtIncluir->click();
    f->medTpLanc->SetText(QStringLiteral("4"));
    f->edtDsLancamento->SetText(QStringLiteral("Almoço com cliente"));
    picture(fx.mainWindow(), QStringLiteral("novo-lancamento"));
    fx.ui.queueAsk(UiServices::Button::Yes);
    f->sbtCancelar->click();

    // The cash book's parameters
    fx.ui.queueModal([](QDialog &window) {
        window.adjustSize();
        picture(&window, QStringLiteral("livro-caixa-tela"));
        return int(QDialog::Rejected);
    });
    f->sbtImprimir->click();
    fx.closeScreen();

    // The manual's first page, as a browser shows it
    QTextBrowser browser;
    browser.setWindowTitle(QStringLiteral("Manual do Gestão — Lançamento de Despesas"));
    browser.setSearchPaths({QStringLiteral(GESTAO_SOURCE_DIR "/docs/manual")});
    browser.setSource(QUrl::fromLocalFile(QStringLiteral(GESTAO_SOURCE_DIR "/docs/manual/index.html")));
    browser.resize(1000, 760);
    browser.move(0, 0);
    browser.show();
    QTest::qWaitForWindowExposed(&browser);
    look(QStringLiteral("manual-inicio"));

    for (const QString &text : fx.ui.messageTexts())
        qWarning("mensagem: %s", qPrintable(text));
    fx.stop();
    return 0;
}
