/*
 * Turns a server result into its payload or an exception; an undecodable result and a reported
 * error both leave through fail().
 */
#include "host/checkresult.h"

#include "host/messages.h"
#include "core/serverresult.h"

EServerResultError::EServerResultError(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace {

[[noreturn]] void fail(const QString &text, bool showError)
{
    if (showError) {
        MensErro(text, true);
    }
    throw EServerResultError(text);
}

} // namespace

QCborValue CheckResultServ(const QCborValue &result, bool showError, int helpContext)
{
    Q_UNUSED(helpContext);
    auto decoded = core::ServerResult::fromCbor(result);
    // fail() does not return, so decoded holds a value from here on.
    if (!decoded)
        fail(QStringLiteral("Resposta inesperada do servidor: %1").arg(decoded.error()), showError);
    if (decoded->failed)
        fail(decoded->error, showError);
    return decoded->data;
}
