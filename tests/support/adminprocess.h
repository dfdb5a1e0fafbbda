#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The real gestao-admin, run to its end on a database, with the given standard input.
struct AdminRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

AdminRun runAdmin(const QString &databaseAddress, const QStringList &arguments, const QByteArray &input = {});
QString adminExecutable();
