// Not a test: opens the expense screen on a demo database and saves screenshots of the whole
// display (import -window root) in the folder given as first argument, for looking at the
// screens under Xvfb:  xvfb-run -a -s "-screen 0 1280x800x24" lancdesp_shots /tmp/shots
#include "support/expensefixture.h"

#include "host/data/clientdataset.h"
#include "host/loader.h"
#include "host/ui/tdbedit.h"
#include "host/ui/tflatbutton.h"
#include "host/ui/tpagecontrol.h"

#include <QDialog>
#include <QDir>
#include <QProcess>

namespace {

QString g_dir;

void shot(const QString &name)
{
    QApplication::processEvents();
    QTest::qWait(400);
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), g_dir + u'/' + name + QStringLiteral(".png")});
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    g_dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(g_dir);
    ModuleLoader::instance().setModulesDir(QStringLiteral(GESTAO_MODULES_DIR));

    ExpenseFixture fx;
    if (!fx.start())
        return 1;
    Session::instance().branch = QStringLiteral("0001");
    Session::instance().operatorName = QStringLiteral("demo");
    fx.mainWindow()->resize(1240, 760);
    TfrmLancDesp *f = fx.openScreen();
    if (!f)
        return 2;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(f->parentWidget()))
        sub->resize(1200, 700);
    shot(QStringLiteral("1-lista"));

    f->cdsLancamentos->Locate(QStringLiteral("NRSEQLANCDESP"), 37.0);
    f->pgcPadrao->SelectPage(f->tshFormulario);
    shot(QStringLiteral("2-formulario-consulta"));

    f->pgcPadrao->SelectPage(f->tshFolhaDados);
    f->sbtIncluir->click();
    f->medTpLanc->SetText(QStringLiteral("4"));
    f->edtDsLancamento->SetText(QStringLiteral("Almoço com cliente"));
    f->medFilial->SetText(QStringLiteral("2"));
    shot(QStringLiteral("3-novo-lancamento"));
    fx.ui.queueAsk(UiServices::Button::Yes);
    f->sbtCancelar->click();

    // The accounting module for a stored posting: its entry read from the shared database.
    f->cdsLancamentos->Locate(QStringLiteral("NRSEQLANCDESP"), 37.0);
    fx.ui.queueModal([](QDialog &window) {
        window.resize(1000, 560);
        shot(QStringLiteral("4-contabilizacao"));
        return int(QDialog::Accepted);
    });
    f->sbtContab->click();

    for (const QString &text : fx.ui.messageTexts())
        qWarning("mensagem: %s", qPrintable(text));
    fx.stop();
    return 0;
}
