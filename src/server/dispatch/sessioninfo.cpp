/*
 * Builds the text that names a connection in log lines, adding the operator, workstation and
 * address only when they are known.
 */
#include "server/dispatch/sessioninfo.h"

namespace server {

QString SessionInfo::describe() const
{
    QString text = QStringLiteral("conexão %1").arg(connectionId);
    if (signedIn)
        text += QStringLiteral(", operador %1").arg(operatorName);
    if (!workstation.isEmpty())
        text += QStringLiteral(", estação %1").arg(workstation);
    if (!peer.isEmpty())
        text += QStringLiteral(", endereço %1").arg(peer);
    return text;
}

} // namespace server
