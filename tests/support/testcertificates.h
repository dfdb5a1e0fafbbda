#pragma once

#include <QString>
#include <QTemporaryDir>

// Certificates made with openssl for one test: an office CA, a server certificate it signed
// for 127.0.0.1 (and localhost), and a second CA with a server certificate of its own, the
// "wrong" server. All PEM files in a temporary folder.
class TestCertificates
{
public:
    TestCertificates();
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    QString caFile() const { return path(QStringLiteral("ca.crt")); }
    QString serverCertificate() const { return path(QStringLiteral("server.crt")); }
    QString serverKey() const { return path(QStringLiteral("server.key")); }
    QString otherCaFile() const { return path(QStringLiteral("other-ca.crt")); }
    QString otherServerCertificate() const { return path(QStringLiteral("other.crt")); }
    QString otherServerKey() const { return path(QStringLiteral("other.key")); }

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    bool run(const QStringList &arguments);
    bool makeSigned(const QString &ca, const QString &name);

    QTemporaryDir m_dir;
    QString m_error;
};
