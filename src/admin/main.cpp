/*
 * Strips the program name and returns the exit code of admin::runAdmin on the standard streams.
 */
#include "admin/admincommandline.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gestao-admin"));
    return admin::runAdmin(app.arguments().mid(1), stdin, stdout, stderr);
}
