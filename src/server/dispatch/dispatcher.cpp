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

class UnknownName : public std::runtime_error
{
public:
    explicit UnknownName(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString m_text;
};

const QStringList kMethods{
    QStringLiteral("GetLancamentos"),    QStringLiteral("getGeral_qvr"),
    QStringLiteral("GetTpDesp"),         QStringLiteral("getFilial"),
    QStringLiteral("getCentCustFilial"), QStringLiteral("GetVdPeriodoContabil"),
    QStringLiteral("GetSaldoDisp"),      QStringLiteral("getPrxSeqLancDesp"),
    QStringLiteral("SetLancDesp"),
};

// Method names are matched without regard to case, as late-bound dispatch does.
QString canonicalMethod(const QString &name)
{
    for (const QString &m : kMethods) {
        if (m.compare(name, Qt::CaseInsensitive) == 0)
            return m;
    }
    return {};
}

// Short, unique within a run and hard to guess: the time of day in seconds and a random part.
QString faultReference()
{
    return QStringLiteral("%1-%2")
        .arg(QTime::currentTime().msecsSinceStartOfDay() / 1000, 5, 36, QLatin1Char('0'))
        .arg(QRandomGenerator::global()->bounded(36 * 36 * 36 * 36), 4, 36, QLatin1Char('0'))
        .toUpper();
}

} // namespace

QStringList Dispatcher::methodNames()
{
    return kMethods;
}

void Dispatcher::waitForSignInTurn(const QCborValue &item, SessionInfo &session)
{
    session.signInWaitedMs = -1;
    const QCborMap request = item.toMap();
    if (request.value(QStringLiteral("object")).toString() != QLatin1String(core::kSessionObject))
        return;
    const QString method = request.value(QStringLiteral("method")).toString();
    QString login;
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
        const QCborValue id = item.toMap().value(QStringLiteral("id"));
        return Reply::of(core::RpcResponse::failure(id.isInteger() && id.toInteger() >= 0 ? quint64(id.toInteger()) : 0,
                                                    QStringLiteral("Requisição inválida: %1").arg(request.error())));
    }
    return handle(*request);
}

Reply Dispatcher::handle(const core::RpcRequest &request)
{
    const auto fault = [&](const QString &text) { return Reply::of(core::RpcResponse::failure(request.id, text)); };
    try {
        if (request.object == QLatin1String(core::kExpenseObject))
            return callExpenseMethod(request.id, request.method, request.args);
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
        const QString reference = faultReference();
        logLine(QStringLiteral("falha interna [%1] (%2, %3): %4")
                    .arg(reference, m_session.describe(), request.method, QString::fromUtf8(e.what())));
        return fault(QStringLiteral("Falha interna do servidor de aplicação (referência %1 no registro do servidor).")
                         .arg(reference));
    }
}

Reply Dispatcher::callExpenseMethod(quint64 id, const QString &name, const QCborArray &args)
{
    const QString method = canonicalMethod(name);
    if (!m_session.signedIn)
        throw UnknownName(accesstexts::NotSignedIn);
    if (method.isEmpty())
        throw UnknownName(QStringLiteral("Método desconhecido: %1").arg(name));
    const Arguments a(method, args);
    if (method == u"getPrxSeqLancDesp")
        a.expectCount(0);
    Database &db = m_connection.get();
    // Rights are read again for every call: a disabled operator or a branch taken away counts
    // from the next call on.
    const Operator op = signedInOperator(db);
    if (method == u"getPrxSeqLancDesp")
        return Reply::of(core::RpcResponse::success(
            id, QCborValue(Numbering(db, m_writer).next(Numbering::Counter::Posting))));
    if (method == u"GetLancamentos") {
        Reply reply;
        reply.response.id = id;
        reply.encodedResult = ListingRules(db, op.branches).getLancamentos(a);
        return reply;
    }
    core::ServerResult result;
    if (method == u"getGeral_qvr")
        result = LookupRules(db, op.branches).getGeral(a);
    else if (method == u"GetTpDesp")
        result = LookupRules(db, op.branches).getTpDesp(a);
    else if (method == u"getFilial")
        result = LookupRules(db, op.branches).getFilial(a);
    else if (method == u"getCentCustFilial")
        result = LookupRules(db, op.branches).getCentCustFilial(a);
    else if (method == u"GetVdPeriodoContabil")
        result = CheckRules(db, op.branches).getVdPeriodoContabil(a);
    else if (method == u"GetSaldoDisp")
        result = CheckRules(db, op.branches).getSaldoDisp(a);
    else if (method == u"SetLancDesp")
        result = saveChanges(db, a);
    return Reply::of(core::RpcResponse::success(id, result.toCbor()));
}

core::ServerResult Dispatcher::saveChanges(Database &db, const Arguments &args)
{
    const core::ChangePacket packet = PostingRules::changePacket(args);
    if (!m_writer)
        return PostingRules(db, m_session).apply(packet);
    PostingRules::Outcome outcome;
    m_writer->run([&](Database &writerDb) { outcome = PostingRules(writerDb, m_session).save(packet); });
    outcome.log(); // the group is committed
    return PostingRules::answer(outcome);
}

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
    if (is("hello")) {
        // Kept for clients that still say who they are; what they claim is not taken.
        const Arguments a(QStringLiteral("hello"), args);
        a.expectCount(3);
        return core::ServerResult::ok(true).toCbor();
    }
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
