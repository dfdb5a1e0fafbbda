/*
 * Checks a proposed password one rule at a time and returns the message of the first rule broken,
 * so the order decides what the operator reads. Lengths count UTF-16 units, from 8 to 256
 * inclusive.
 */
#include "server/auth/passwordpolicy.h"

namespace server {

std::optional<QString> passwordProblem(const QString &login, const QString &password)
{
    if (password.isEmpty())
        return QStringLiteral("A senha não pode ser vazia.");
    if (password.size() < 8)
        return QStringLiteral("A senha deve ter pelo menos 8 caracteres.");
    if (password.size() > kMaxPasswordLength)
        return QStringLiteral("A senha deve ter no máximo %1 caracteres.").arg(kMaxPasswordLength);
    if (password.compare(login, Qt::CaseInsensitive) == 0)
        return QStringLiteral("A senha não pode ser igual ao nome do operador.");
    bool allSame = true;
    // front() needs a non-empty password, which the first check guarantees; "aaaaaaaa" passes the
    // length rule and is refused here.
    for (const QChar c : password)
        allSame = allSame && c == password.front();
    if (allSame)
        return QStringLiteral("A senha não pode ser um único caractere repetido.");
    return std::nullopt;
}

} // namespace server
