#include "server/auth/passwordhash.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace server::passwordhash {

namespace {

void initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium não pôde ser iniciada");
    });
}

// The UTF-8 bytes of a password, wiped when they go out of scope.
class SecretBytes
{
public:
    explicit SecretBytes(const QString &text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return (unsigned long long)m_bytes.size(); }

private:
    QByteArray m_bytes;
};

// The hash of a password nobody has, made once: what an unknown login is checked against.
const QByteArray &decoyHash()
{
    static const QByteArray decoy = hash(QStringLiteral("senha de nenhum operador"));
    return decoy;
}

} // namespace

QByteArray hash(const QString &password)
{
    initialise();
    const SecretBytes secret(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("memória insuficiente para calcular o resumo da senha");
    return QByteArray(out);
}

bool verify(const QByteArray &encodedHash, const QString &password)
{
    initialise();
    if (encodedHash.isEmpty() || encodedHash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const SecretBytes secret(password);
    const QByteArray terminated = encodedHash; // constData() is NUL-terminated
    return crypto_pwhash_str_verify(terminated.constData(), secret.data(), secret.size()) == 0;
}

void verifyNothing(const QString &password)
{
    (void)verify(decoyHash(), password);
}

} // namespace server::passwordhash
