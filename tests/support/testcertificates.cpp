/*
 * Builds two unrelated certificate chains with the openssl tool, so a test can present a server
 * certificate from the expected CA or from another one. The constructor does all the work in a
 * fixed order: the extensions file, both CAs, then a server certificate signed by each. The first
 * step that fails leaves its message in m_error and ends the sequence, which is what ok() reports.
 */
#include "testcertificates.h"

#include <QFile>
#include <QProcess>

TestCertificates::TestCertificates()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    QFile extensions(path(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly)
        || extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                            "extendedKeyUsage=serverAuth\n") < 0) {
        m_error = QStringLiteral("cannot write the extensions file");
        return;
    }
    // Closing flushes the text to disk; openssl reads this file later, when makeSigned() signs.
    extensions.close();
    for (const QString &ca : {QStringLiteral("ca"), QStringLiteral("other-ca")}) {
        // -nodes leaves the key without a passphrase, so openssl does not stop to ask for one.
        if (!run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                  QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                  QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                  QStringLiteral("/CN=Teste %1").arg(ca), QStringLiteral("-keyout"), path(ca + QStringLiteral(".key")),
                  QStringLiteral("-out"), path(ca + QStringLiteral(".crt"))}))
            return;
    }
    if (!makeSigned(QStringLiteral("ca"), QStringLiteral("server")))
        return;
    // Uses the same subject and extensions as the first server, so the two differ in key and
    // issuer, not in host names. As the last step its result needs no check: run() has already set
    // m_error on failure.
    makeSigned(QStringLiteral("other-ca"), QStringLiteral("other"));
}

// Makes a key and a signing request, then has the CA sign it. The CA's files and server.ext must
// exist already, and a failed request skips the signing.
bool TestCertificates::makeSigned(const QString &ca, const QString &name)
{
    return run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), path(name + QStringLiteral(".key")),
                QStringLiteral("-out"), path(name + QStringLiteral(".csr"))})
        && run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), path(name + QStringLiteral(".csr")),
                QStringLiteral("-CA"), path(ca + QStringLiteral(".crt")), QStringLiteral("-CAkey"),
                path(ca + QStringLiteral(".key")), QStringLiteral("-CAcreateserial"), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-extfile"), path(QStringLiteral("server.ext")),
                QStringLiteral("-out"), path(name + QStringLiteral(".crt"))});
}

bool TestCertificates::run(const QStringList &arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(m_dir.path());
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        // errorString() covers a tool that could not start or timed out; standard error carries
        // openssl's own complaint.
        m_error = QStringLiteral("openssl %1 failed: %2%3")
                      .arg(arguments.first(), openssl.errorString(), QString::fromLocal8Bit(openssl.readAllStandardError()));
        return false;
    }
    return true;
}
