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
MigrationStep schemaVersion4();
MigrationStep schemaVersion5();

inline QList<MigrationStep> allMigrationSteps()
{
    return {schemaVersion1(), schemaVersion2(), schemaVersion3(), schemaVersion4(), schemaVersion5()};
}

// The SQLite triggers that keep SALDODIA in step with a table of cash movements.
QStringList sqliteDailyBalanceTriggers(const QString &table, const QString &day, const QString &value,
                                       const QString &column);

} // namespace server
