#pragma once

#include "core/expected.h"

#include <QSslCertificate>
#include <QSslKey>

namespace server {

// The server's certificate (with the chain that follows it in the file) and private key, read
// once at start. Both in PEM.
struct TlsCredentials
{
    QList<QSslCertificate> chain;
    QSslKey key;

    bool enabled() const { return !chain.isEmpty(); }
    // A Portuguese error when a file cannot be read or the key is not the certificate's.
    static core::Expected<TlsCredentials> load(const QString &certificateFile, const QString &keyFile);
};

} // namespace server
