#pragma once

#include <QString>

#include <memory>

class QTranslator;

// The package's language file: "<file name of the package>.qm" beside the package. Installed
// while the package is loaded, when the file is there and an application exists.
class PackageTranslation
{
public:
    explicit PackageTranslation(const QString &packagePath);
    ~PackageTranslation();

    PackageTranslation(const PackageTranslation &) = delete;
    PackageTranslation &operator=(const PackageTranslation &) = delete;

    static QString translationFileFor(const QString &packagePath);
    bool installed() const { return m_translator != nullptr; }

private:
    std::unique_ptr<QTranslator> m_translator;
};
