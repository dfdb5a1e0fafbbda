// A look at the expense screen as a person sees it, for a display (Xvfb or a desktop): the real
// dialogs, a posting typed from the keyboard whose value is above the balance, and screenshots
// of the refusal and of where the focus is afterwards. Not a test; run it by hand:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb look_lancdesp_entry OUT_DIR
// It writes OUT_DIR/recusa-saldo.png (the message over the screen) and OUT_DIR/foco-apos.png.
#include "support/entrydriver.h"

#include "host/ui/desktopui.h"

#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace {

bool screenshot(const QString &path)
{
    QApplication::processEvents();
    QTest::qWait(300);
    const int rc = QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    std::printf("%s: %s\n", qPrintable(path), rc == 0 ? "gravado" : "falhou");
    return rc == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);

    ExpenseFixture fx;
    if (!fx.start())
        return 1;
    Session::instance().branch = QStringLiteral("0001");
    Session::instance().operatorName = QStringLiteral("demo");
    DesktopUiServices desktop;
    UiServices::install(&desktop);

    fx.mainWindow()->activateWindow();
    // Some window managers under Xvfb never report the window active; the pictures are taken anyway.
    if (!QTest::qWaitForWindowActive(fx.mainWindow(), 3000))
        std::fprintf(stderr, "a janela principal não ficou ativa; seguindo assim mesmo\n");
    TfrmLancDesp *f = fx.openScreen();
    if (!f)
        return 1;
    QTest::qWait(500);

    EntryDriver d(f);
    d.newPostingByKeyboard();
    if (!d.fill({QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("4"),
                 QStringLiteral("Jantar de confraternização da equipe"), QStringLiteral("1"), QStringLiteral("2"),
                 QStringLiteral("98765,43")})) {
        std::printf("o preenchimento não seguiu a ordem das caixas\n");
        return 1;
    }

    // The refusal is a real modal message: photograph it, then close it as the person would.
    bool shot = false;
    QTimer::singleShot(800, [&] {
        shot = screenshot(out + QStringLiteral("/recusa-saldo.png"));
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            std::printf("mensagem: %s\n", qPrintable(box->text()));
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    d.confirmByKeyboard();
    QTest::qWait(300);
    const QWidget *focus = QApplication::focusWidget();
    std::printf("foco depois da recusa: %s\n", focus ? qPrintable(focus->objectName()) : "(nenhum)");
    screenshot(out + QStringLiteral("/foco-apos.png"));

    UiServices::install(&fx.ui);
    fx.ui.queueAsk(UiServices::Button::Yes);
    f->sbtCancelarClick(f->sbtCancelar);
    fx.stop();
    return shot ? 0 : 1;
}
