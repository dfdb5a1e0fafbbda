/*
 * Finds the manual's HTML pages on disk and hands them to the UI services to open. open() gets its
 * address from pageUrl(), which builds on folder(), and reports a missing file or a failed launch
 * with a warning and false.
 */
#include "host/help/manual.h"

#include "host/ui/uiservices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace manual {

namespace {
const QString kFirstPage = QStringLiteral("index.html");
}

QString folder()
{
    const QString set = qEnvironmentVariable("GESTAO_MANUAL_DIR");
    if (!set.isEmpty())
        return QDir::cleanPath(set);
#ifdef GESTAO_MANUAL_SUBDIR
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../") + QStringLiteral(GESTAO_MANUAL_SUBDIR));
#else
    // With the program in /opt/app/bin this gives /opt/app/share/gestao/manual; cleanPath folds
    // the "..".
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/gestao/manual"));
#endif
}

QUrl pageUrl(const QString &page)
{
    const QDir dir(folder());
    QString file = page.isEmpty() ? kFirstPage : page;
    // An unknown page falls back to the first one, which is not checked here: the returned address
    // may name a missing file, so open() tests it again.
    if (!QFileInfo::exists(dir.filePath(file)))
        file = kFirstPage;
    return QUrl::fromLocalFile(dir.filePath(file));
}

bool open(const QString &page)
{
    UiServices &ui = UiServices::instance();
    const QUrl url = pageUrl(page);
    if (!QFileInfo::exists(url.toLocalFile())) {
        ui.showMessage(UiServices::MessageKind::Warning,
                       QStringLiteral("O manual não foi encontrado na pasta \"%1\". Reinstale o programa ou peça "
                                      "ajuda ao suporte.").arg(QDir::toNativeSeparators(folder())));
        return false;
    }
    if (!ui.openUrl(url)) {
        ui.showMessage(UiServices::MessageKind::Warning,
                       QStringLiteral("Nenhum navegador abriu o manual. Abra no navegador o arquivo \"%1\".")
                           .arg(QDir::toNativeSeparators(url.toLocalFile())));
        return false;
    }
    return true;
}

} // namespace manual
