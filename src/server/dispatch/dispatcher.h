#pragma once

#include "core/rpcmessage.h"
#include "server/dispatch/reply.h"
#include "server/dispatch/sessioninfo.h"

namespace server {

class ConnectionProvider;

// Routes one request to the rule that answers it: the remote data module
// "QVR56200.rdmLancDesp" and the "session" object. Argument trouble, unknown names and
// database failures become faults; business refusals are server results.
class Dispatcher
{
public:
    Dispatcher(ConnectionProvider &connection, SessionInfo &session)
        : m_connection(connection), m_session(session)
    {
    }

    Reply handle(const core::RpcRequest &request);
    // A decoded frame that may not even be a request.
    Reply handleItem(const QCborValue &item);

    static QStringList methodNames();

private:
    Reply callExpenseMethod(quint64 id, const QString &method, const QCborArray &args);
    QCborValue callSessionMethod(const QString &method, const QCborArray &args);

    ConnectionProvider &m_connection;
    SessionInfo &m_session;
};

} // namespace server
