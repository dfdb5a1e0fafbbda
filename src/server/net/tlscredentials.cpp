/*
 * Reads a PEM certificate chain and a private key into one value, or returns a failure with a
 * Portuguese message. The checks run in order and the first to fail ends the load: TLS support,
 * certificate file, certificate content, key file, key content.
 */
#include "server/net/tlscredentials.h"

#include <QFile>
#include <QSslSocket>

namespace server {

core::Expected<TlsCredentials> TlsCredentials::load(const QString &certificateFile, const QString &keyFile)
{
    using R = core::Expected<TlsCredentials>;
    if (!QSslSocket::supportsSsl())
        return R::failure(QStringLiteral("TLS indisponível: a biblioteca OpenSSL do Qt não foi carregada"));
    QFile certificate(certificateFile);
    if (!certificate.open(QIODevice::ReadOnly))
        return R::failure(QStringLiteral("não foi possível ler o certificado %1: %2").arg(certificateFile, certificate.errorString()));
    TlsCredentials c;
    c.chain = QSslCertificate::fromDevice(&certificate, QSsl::Pem);
    if (c.chain.isEmpty() || c.chain.first().isNull())
        return R::failure(QStringLiteral("o arquivo %1 não contém um certificado PEM").arg(certificateFile));
    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly))
        return R::failure(QStringLiteral("não foi possível ler a chave privada %1: %2").arg(keyFile, key.errorString()));
    const QByteArray keyBytes = key.readAll();
    // QSslKey must be told the algorithm and is null when the data does not fit it, so each is
    // tried in turn: an EC key fails as RSA and is taken on the second pass.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        c.key = QSslKey(keyBytes, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!c.key.isNull())
            break;
    }
    if (c.key.isNull())
        return R::failure(QStringLiteral("o arquivo %1 não contém uma chave privada PEM sem senha").arg(keyFile));
    return c;
}

} // namespace server
