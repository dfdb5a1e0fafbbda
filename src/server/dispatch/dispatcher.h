#pragma once

#include "core/rpcmessage.h"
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

    core::RpcResponse handle(const core::RpcRequest &request);
    // A decoded frame that may not even be a request.
    core::RpcResponse handleItem(const QCborValue &item);

    static QStringList methodNames();

private:
    QCborValue callExpenseMethod(const QString &method, const QCborArray &args);
    QCborValue callSessionMethod(const QString &method, const QCborArray &args);

    ConnectionProvider &m_connection;
    SessionInfo &m_session;
};

} // namespace server
