#pragma once

#include <QList>
#include <QStringList>

namespace server {

struct MigrationStep
{
    int version = 0;
    QStringList common;       // markers of Dialect expanded
    QStringList sqliteOnly;
    QStringList postgresOnly;
};

MigrationStep schemaVersion1();
MigrationStep schemaVersion2();
MigrationStep schemaVersion3();

inline QList<MigrationStep> allMigrationSteps()
{
    return {schemaVersion1(), schemaVersion2(), schemaVersion3()};
}

} // namespace server
