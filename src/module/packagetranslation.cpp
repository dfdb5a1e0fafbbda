/*
 * Loads the translation beside a package, installs it in the application and removes it again when
 * the object is destroyed.
 */
#include "module/packagetranslation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTranslator>

PackageTranslation::PackageTranslation(const QString &packagePath)
{
    const QString file = translationFileFor(packagePath);
    if (file.isEmpty() || !QFileInfo::exists(file) || !QCoreApplication::instance())
        return;
    auto translator = std::make_unique<QTranslator>();
    // Kept only when loading and installing both succeed; otherwise the local pointer frees it.
    if (translator->load(file) && QCoreApplication::installTranslator(translator.get()))
        m_translator = std::move(translator);
}

PackageTranslation::~PackageTranslation()
{
    if (m_translator && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_translator.get());
}

QString PackageTranslation::translationFileFor(const QString &packagePath)
{
    if (packagePath.isEmpty())
        return {};
    const QFileInfo info(packagePath);
    // Only the last suffix is replaced: "a.b.so" gives "a.b.qm".
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".qm");
}
