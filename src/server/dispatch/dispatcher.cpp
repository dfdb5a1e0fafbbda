/*
 * Takes a decoded frame, checks that it is a request and sends it by object name to the expense
 * table or to the session rules. handleItem leads to handle, where exceptions become fault
 * replies, so the code below it simply throws. Expense calls need a signed-in session and an
 * operator read afresh from the database. The session is held by reference and a call may change
 * it, for example by signing it out. Changes go through the writer when there is one, otherwise
 * through the dispatcher's own connection. waitForSignInTurn has to run before the request is
 * handled, on a thread that may sleep.
 */
#include "server/dispatch/dispatcher.h"

#include "server/app/log.h"
#include "server/auth/operatorstore.h"
#include "server/auth/sessionrules.h"
#include "server/auth/signinthrottle.h"
#include "server/dispatch/argumenterror.h"
#include "server/dispatch/arguments.h"
#include "server/rules/checkrules.h"
#include "server/rules/listingrules.h"
#include "server/rules/lookuprules.h"
#include "server/rules/postingrules.h"
#include "server/storage/connectionprovider.h"
#include "server/storage/database.h"
#include "server/storage/groupcommitwriter.h"
#include "server/storage/numbering.h"
#include "server/storage/storageerror.h"
#include "server/storage/transaction.h"

#include <QCborMap>
#include <QRandomGenerator>
#include <QTime>

namespace server {

namespace {

// Carries a text that handle passes to the client unchanged. It serves unknown methods and also
// calls from a connection that is not signed in.
class UnknownName : public std::runtime_error
{
public:
    explicit UnknownName(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString m_text;
};

Reply answerWith(quint64 id, const core::ServerResult &result)
{
    return Reply::of(core::RpcResponse::success(id, result.toCbor()));
}

// Short, unique within a run and hard to guess: the time of day in seconds and a random part.
QString faultReference()
{
    // Both halves are in base 36. Noon is 43200 seconds and gives 00XC0; the random part stays
    // below 36 to the fourth power, so it fits in four digits.
    return QStringLiteral("%1-%2")
        .arg(QTime::currentTime().msecsSinceStartOfDay() / 1000, 5, 36, QLatin1Char('0'))
        .arg(QRandomGenerator::global()->bounded(36 * 36 * 36 * 36), 4, 36, QLatin1Char('0'))
        .toUpper();
}

} // namespace

// What one table entry needs to answer. The references point at locals of callExpenseMethod, so an
// entry must not keep them after it returns.
struct Dispatcher::ExpenseCall
{
    quint64 id;
    Database &db;
    const Operator &op;
    const Arguments &args;
    PartSender parts; // empty unless the client reads parts
};

// The table is built on first use and shared by all dispatchers. Its lambdas capture nothing,
// which lets them be stored as plain function pointers; whatever they need comes in through the
// dispatcher and the call. A new method needs only a new entry, and methodNames then lists it too.
const QList<Dispatcher::ExpenseMethod> &Dispatcher::expenseMethods()
{
    using Call = ExpenseCall;
    static const QList<ExpenseMethod> methods{
        {QStringLiteral("GetLancamentos"), -1,
         [](Dispatcher &d, const Call &c) {
             // Encoded while the rows are read: the answer travels as it was written.
             Reply reply;
             // The id must be set by hand here, because the reply is not made from a ready
             // response and its head is written with this id.
             reply.response.id = c.id;
             reply.encodedResult = ListingRules(c.db, c.op.branches, d.m_listing, c.parts).getLancamentos(c.args);
             return reply;
         }},
        {QStringLiteral("getGeral_qvr"), -1,
         [](Dispatcher &, const Call &c) { return answerWith(c.id, LookupRules(c.db, c.op.branches).getGeral(c.args)); }},
        {QStringLiteral("GetTpDesp"), -1,
         [](Dispatcher &, const Call &c) { return answerWith(c.id, LookupRules(c.db, c.op.branches).getTpDesp(c.args)); }},
        {QStringLiteral("getFilial"), -1,
         [](Dispatcher &, const Call &c) { return answerWith(c.id, LookupRules(c.db, c.op.branches).getFilial(c.args)); }},
        {QStringLiteral("getCentCustFilial"), -1,
         [](Dispatcher &, const Call &c) {
             return answerWith(c.id, LookupRules(c.db, c.op.branches).getCentCustFilial(c.args));
         }},
        {QStringLiteral("GetVdPeriodoContabil"), -1,
         [](Dispatcher &, const Call &c) {
             return answerWith(c.id, CheckRules(c.db, c.op.branches).getVdPeriodoContabil(c.args));
         }},
        {QStringLiteral("GetSaldoDisp"), -1,
         [](Dispatcher &, const Call &c) { return answerWith(c.id, CheckRules(c.db, c.op.branches).getSaldoDisp(c.args)); }},
        {QStringLiteral("getPrxSeqLancDesp"), 0,
         [](Dispatcher &d, const Call &c) {
             // This one answers with the bare number, not with a ServerResult as the other short
             // answers do.
             return Reply::of(core::RpcResponse::success(
                 c.id, QCborValue(Numbering(c.db, d.m_writer).next(Numbering::Counter::Posting))));
         }},
        {QStringLiteral("SetLancDesp"), -1,
         [](Dispatcher &d, const Call &c) { return answerWith(c.id, d.saveChanges(c.db, c.args)); }},
    };
    return methods;
}

QStringList Dispatcher::methodNames()
{
    QStringList names;
    for (const ExpenseMethod &m : expenseMethods())
        names << m.name;
    return names;
}

// Reads the raw item, since the request has not been checked yet. An item that is not a map reads
// as an empty one and returns without waiting, and so does a method other than the two below;
// handleItem reports such trouble later.
void Dispatcher::waitForSignInTurn(const QCborValue &item, SessionInfo &session)
{
    // Cleared first, so a wait spent for an earlier request is not taken for this one's.
    session.signInWaitedMs = -1;
    const QCborMap request = item.toMap();
    if (request.value(QStringLiteral("object")).toString() != QLatin1String(core::kSessionObject))
        return;
    const QString method = request.value(QStringLiteral("method")).toString();
    QString login;
    // A missing or non-text argument gives an empty text, so a malformed sign-in still waits for
    // its address before it is refused.
    if (method.compare(QStringLiteral("signIn"), Qt::CaseInsensitive) == 0)
        login = normalisedLogin(request.value(QStringLiteral("args")).toArray().at(0).toString());
    else if (method.compare(QStringLiteral("changePassword"), Qt::CaseInsensitive) == 0 && session.signedIn)
        login = session.operatorName;
    else
        return;
    session.signInWaitedMs = qint64(SignInThrottle::shared().wait(login, session.peer).count());
}

Reply Dispatcher::handleItem(const QCborValue &item)
{
    const auto request = core::RpcRequest::fromCbor(item);
    if (!request.ok()) {
        // The id is saved from the broken request where possible, so the client can match the
        // fault to its call. A missing, negative or non-integer id becomes 0.
        const QCborValue id = item.toMap().value(QStringLiteral("id"));
        return Reply::of(core::RpcResponse::failure(id.isInteger() && id.toInteger() >= 0 ? quint64(id.toInteger()) : 0,
                                                    QStringLiteral("Requisição inválida: %1").arg(request.error())));
    }
    return handle(*request);
}

// Exceptions derived from std::exception end here as a fault with the request's id. The order of
// the handlers matters: UnknownName and ArgumentError are runtime errors too and would be reported
// as internal failures if the general handler came first.
Reply Dispatcher::handle(const core::RpcRequest &request)
{
    const auto fault = [&](const QString &text) { return Reply::of(core::RpcResponse::failure(request.id, text)); };
    try {
        if (request.object == QLatin1String(core::kExpenseObject))
            return callExpenseMethod(request);
        if (request.object == QLatin1String(core::kSessionObject))
            return Reply::of(core::RpcResponse::success(request.id, callSessionMethod(request.method, request.args)));
        return fault(QStringLiteral("Objeto desconhecido: %1").arg(request.object));
    } catch (const UnknownName &e) {
        return fault(e.m_text);
    } catch (const ArgumentError &e) {
        return fault(QStringLiteral("Argumentos inválidos: %1").arg(e.text()));
    } catch (const StorageError &e) {
        // The detail names the database (address, user, host); it stays in the log, and the
        // client gets the reference that finds it there.
        const QString reference = faultReference();
        logLine(QStringLiteral("falha no banco de dados [%1] (%2, %3): %4")
                    .arg(reference, m_session.describe(), request.method, e.text()));
        return fault(QStringLiteral("Falha no banco de dados do servidor de aplicação (referência %1 no registro "
                                    "do servidor).")
                         .arg(reference));
    } catch (const std::exception &e) {
        // The text of an unexpected exception goes to the log only; the client gets the reference
        // that leads to that line.
        const QString reference = faultReference();
        logLine(QStringLiteral("falha interna [%1] (%2, %3): %4")
                    .arg(reference, m_session.describe(), request.method, QString::fromUtf8(e.what())));
        return fault(QStringLiteral("Falha interna do servidor de aplicação (referência %1 no registro do servidor).")
                         .arg(reference));
    }
}

Reply Dispatcher::callExpenseMethod(const core::RpcRequest &request)
{
    const quint64 id = request.id;
    const QString &name = request.method;
    // Method names are matched without regard to case, as late-bound dispatch does.
    const ExpenseMethod *method = nullptr;
    for (const ExpenseMethod &m : expenseMethods()) {
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            method = &m;
    }
    // Tested before the method, so a client that is not signed in gets the same answer for known
    // and unknown names.
    if (!m_session.signedIn)
        throw UnknownName(accesstexts::NotSignedIn);
    if (!method)
        throw UnknownName(QStringLiteral("Método desconhecido: %1").arg(name));
    // The name comes from the table, so messages show its spelling and not the one the client
    // sent.
    const Arguments a(method->name, request.args);
    // Done before a connection is asked for, so a call with the wrong number of arguments costs no
    // database work.
    if (method->argumentCount >= 0)
        a.expectCount(method->argumentCount);
    Database &db = m_connection.get();
    // Rights are read again for every call: a disabled operator or a branch taken away counts
    // from the next call on.
    const Operator op = signedInOperator(db);
    PartSender parts;
    // Both conditions are needed: the client must have asked for parts and the connection must
    // have given a way to send them. Otherwise the sender stays empty and the answer is one frame.
    // The id is copied into it, so each part is marked with the call it belongs to.
    if (request.parts && m_sendPart)
        parts = [this, id](const QByteArray &packet) { return m_sendPart(id, packet); };
    return method->answer(*this, ExpenseCall{id, db, op, a, std::move(parts)});
}

// The packet is built from the arguments before the writer is entered, so reading them takes none
// of the writer's time.
core::ServerResult Dispatcher::saveChanges(Database &db, const Arguments &args)
{
    const core::ChangePacket packet = PostingRules::changePacket(args);
    if (!m_writer)
        return PostingRules(db, m_session).apply(packet);
    PostingRules::Outcome outcome;
    // The outcome is filled through a reference and read on the next line, so this relies on run
    // returning only after the work is done.
    m_writer->run([&](Database &writerDb) { outcome = PostingRules(writerDb, m_session).save(packet); });
    outcome.log(); // the group is committed
    return PostingRules::answer(outcome);
}

// Looks up the operator by the login kept in the session. When it is gone or inactive the session
// itself is signed out, so later expense calls stop at the check in callExpenseMethod without a
// lookup.
Operator Dispatcher::signedInOperator(Database &db)
{
    const auto op = OperatorStore(db).find(m_session.operatorName);
    if (!op || !op->active) {
        logLine(QStringLiteral("sessão encerrada: operador desativado ou removido (%1)").arg(m_session.describe()));
        m_session.signOut();
        throw UnknownName(accesstexts::NotSignedIn);
    }
    return *op;
}

// Runs the work and its commit as one unit, on the writer's database or on this dispatcher's
// connection. The work must use the database it is handed, since with a writer that is not
// m_connection. An exception from the work skips the commit and goes on to the caller.
void Dispatcher::write(const std::function<void(Database &)> &work)
{
    const auto inTransaction = [&](Database &db) {
        WriteTransaction tx(db);
        work(db);
        tx.commit();
    };
    if (m_writer)
        m_writer->run(inTransaction);
    else
        inTransaction(m_connection.get());
}

QCborValue Dispatcher::callSessionMethod(const QString &method, const QCborArray &args)
{
    const auto is = [&](const char *name) { return method.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    // Answered before the rules are built, so a greeting needs no database connection.
    if (is("hello")) {
        // Kept for clients that still say who they are; what they claim is not taken.
        const Arguments a(QStringLiteral("hello"), args);
        a.expectCount(3);
        return core::ServerResult::ok(true).toCbor();
    }
    // The rules get write as a callback, so their changes take the same path as other writes
    // without their knowing whether there is a writer.
    SessionRules rules(m_connection.get(), m_session, [this](const auto &work) { write(work); },
                       SignInThrottle::shared());
    if (is("signIn"))
        return rules.signIn(Arguments(QStringLiteral("signIn"), args)).toCbor();
    if (is("resume"))
        return rules.resume(Arguments(QStringLiteral("resume"), args)).toCbor();
    if (is("changePassword"))
        return rules.changePassword(Arguments(QStringLiteral("changePassword"), args)).toCbor();
    if (is("signOut"))
        return rules.signOut(Arguments(QStringLiteral("signOut"), args)).toCbor();
    throw UnknownName(QStringLiteral("Método desconhecido: session.%1").arg(method));
}

} // namespace server
