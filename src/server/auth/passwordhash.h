#pragma once

#include <QByteArray>
#include <QString>

namespace server {

// Argon2id through libsodium (crypto_pwhash_str with its interactive limits): the stored text
// carries the algorithm, its parameters and the salt, so hashes made with other limits still
// verify. The password is wiped from the temporary buffers once it has been used.
namespace passwordhash {

// The encoded hash; throws std::runtime_error when libsodium cannot work (out of memory).
QByteArray hash(const QString &password);
// True when the password matches the encoded hash. A malformed hash matches nothing.
bool verify(const QByteArray &encodedHash, const QString &password);
// Spends the time of one verification on nothing: an unknown login costs what a known one does,
// so the answer's timing does not tell which logins exist.
void verifyNothing(const QString &password);

} // namespace passwordhash

} // namespace server
