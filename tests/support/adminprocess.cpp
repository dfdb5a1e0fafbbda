/*
 * Runs the admin tool as a child process, feeds it the input and returns exit code and output,
 * with time limits so that a hanging tool cannot block the tests.
 */
#include "adminprocess.h"

#include <QProcess>

QString adminExecutable()
{
    return QStringLiteral(GESTAO_SUPPORT_BIN_DIR "/gestao-admin");
}

AdminRun runAdmin(const QString &databaseAddress, const QStringList &arguments, const QByteArray &input)
{
    QProcess p;
    p.setProgram(adminExecutable());
    p.setArguments(QStringList{QStringLiteral("--database"), databaseAddress} + arguments);
    p.start();
    AdminRun run;
    if (!p.waitForStarted(10000)) {
        run.err = p.errorString();
        return run;
    }
    p.write(input);
    // Signals end of input; a tool reading to the end would otherwise wait.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        run.err = QStringLiteral("gestao-admin did not finish");
        return run;
    }
    // A crash has no meaningful exit code, so it becomes -1.
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}
