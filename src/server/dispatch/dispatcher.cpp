#include "server/dispatch/dispatcher.h"

#include "server/app/log.h"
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
    if (method.isEmpty())
        throw UnknownName(QStringLiteral("Método desconhecido: %1").arg(name));
    const Arguments a(method, args);
    // Arguments are checked before the database is needed, so a bad call never waits on it.
    if (method == u"getPrxSeqLancDesp") {
        a.expectCount(0);
        return Reply::of(core::RpcResponse::success(
            id, QCborValue(Numbering(m_connection.get(), m_writer).next(Numbering::Counter::Posting))));
    }
    Database &db = m_connection.get();
    if (method == u"GetLancamentos") {
        Reply reply;
        reply.response.id = id;
        reply.encodedResult = ListingRules(db).getLancamentos(a);
        return reply;
    }
    core::ServerResult result;
    if (method == u"getGeral_qvr")
        result = LookupRules(db).getGeral(a);
    else if (method == u"GetTpDesp")
        result = LookupRules(db).getTpDesp(a);
    else if (method == u"getFilial")
        result = LookupRules(db).getFilial(a);
    else if (method == u"getCentCustFilial")
        result = LookupRules(db).getCentCustFilial(a);
    else if (method == u"GetVdPeriodoContabil")
        result = CheckRules(db).getVdPeriodoContabil(a);
    else if (method == u"GetSaldoDisp")
        result = CheckRules(db).getSaldoDisp(a);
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
    return PostingRules::answer(outcome);
}

QCborValue Dispatcher::callSessionMethod(const QString &method, const QCborArray &args)
{
    if (method.compare(QStringLiteral("hello"), Qt::CaseInsensitive) != 0)
        throw UnknownName(QStringLiteral("Método desconhecido: session.%1").arg(method));
    const Arguments a(QStringLiteral("hello"), args);
    a.expectCount(3);
    m_session.operatorName = a.text(0).left(40);
    m_session.branch = a.text(1).left(4);
    m_session.workstation = a.text(2).left(60);
    return core::ServerResult::ok(true).toCbor();
}

} // namespace server
