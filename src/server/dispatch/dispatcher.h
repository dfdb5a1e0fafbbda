#pragma once

#include "core/rpcmessage.h"
#include "core/serverresult.h"
#include "server/auth/operator.h"
#include "server/dispatch/reply.h"
#include "server/dispatch/sessioninfo.h"
#include "server/rules/listinglimits.h"

#include <functional>

namespace server {

class Arguments;
class ConnectionProvider;
class Database;
class GroupCommitWriter;

// Routes one request to the rule that answers it: the remote data module
// "QVR56200.rdmLancDesp" and the "session" object. Argument trouble, unknown names and
// database failures become faults; business refusals are server results.
class Dispatcher
{
public:
    // With a writer (SQLite files), changes are saved through it; without, in a transaction
    // of the connection.
    Dispatcher(ConnectionProvider &connection, SessionInfo &session, GroupCommitWriter *writer = nullptr)
        : m_connection(connection), m_session(session), m_writer(writer)
    {
    }

    // Lists: their limits, and where the parts of an answer in parts go (for a request with
    // "parts": true; without a sender every answer is one frame).
    using PartFrameSender = std::function<bool(quint64 id, const QByteArray &packet)>;
    void setListing(const ListingLimits &limits, PartFrameSender sendPart)
    {
        m_listing = limits;
        m_sendPart = std::move(sendPart);
    }

    Reply handle(const core::RpcRequest &request);
    // A decoded frame that may not even be a request.
    Reply handleItem(const QCborValue &item);

    static QStringList methodNames();

    // A sign-in or a password change first waits for its turn (SignInThrottle). The connection's
    // thread calls this before the request goes to a database connection, so a waiting attempt
    // never holds one of the pool's connections (or the thread of any other connection).
    static void waitForSignInTurn(const QCborValue &item, SessionInfo &session);

private:
    // The methods of the expense data module, each named once with what answers it.
    struct ExpenseCall;
    struct ExpenseMethod
    {
        QString name;
        int argumentCount; // checked before the database is needed; -1: the rule checks them
        Reply (*answer)(Dispatcher &, const ExpenseCall &);
    };
    static const QList<ExpenseMethod> &expenseMethods();

    Reply callExpenseMethod(const core::RpcRequest &request);
    QCborValue callSessionMethod(const QString &method, const QCborArray &args);
    core::ServerResult saveChanges(Database &db, const Arguments &args);
    // The signed-in operator as stored now; a fault when the connection has not signed in or
    // the operator was disabled meanwhile.
    Operator signedInOperator(Database &db);
    // Runs work in one write transaction: through the writer when there is one.
    void write(const std::function<void(Database &)> &work);

    ConnectionProvider &m_connection;
    SessionInfo &m_session;
    GroupCommitWriter *m_writer;
    ListingLimits m_listing;
    PartFrameSender m_sendPart;
};

} // namespace server
