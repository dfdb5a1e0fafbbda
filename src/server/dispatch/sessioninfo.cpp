#include "server/dispatch/sessioninfo.h"

namespace server {

QString SessionInfo::describe() const
{
    QString text = QStringLiteral("conexão %1").arg(connectionId);
    if (!operatorName.isEmpty())
        text += QStringLiteral(", operador %1").arg(operatorName);
    if (!workstation.isEmpty())
        text += QStringLiteral(", estação %1").arg(workstation);
    return text;
}

} // namespace server
