#include "shell/signinclient.h"

#include "core/serverresult.h"
#include "host/net/netconnection.h"
#include "host/session.h"

#include <QCborArray>
#include <QCborMap>

namespace signin {

namespace {

// A server result of the session object; the failure text is what the person is shown.
core::Expected<QCborValue> call(TNetConnection &net, const QString &method, const QVariantList &args)
{
    try {
        const auto result = core::ServerResult::fromCbor(net.AppServerCall(method, args));
        if (!result.ok())
            return core::Expected<QCborValue>::failure(result.error());
        if (result->failed)
            return core::Expected<QCborValue>::failure(result->error);
        return result->data;
    } catch (const std::exception &e) {
        return core::Expected<QCborValue>::failure(QString::fromUtf8(e.what()));
    }
}

void pointAt(TNetConnection &net, const QString &host, quint16 port)
{
    net.ServerName = QStringLiteral("session");
    net.ThrowException = true;
    net.SetSendHello(false);
    net.SetHost(host);
    net.SetPort(port);
}

} // namespace

core::Expected<SignInAnswer> signIn(const QString &host, quint16 port, const QString &login, const QString &password,
                                    const QString &workstation)
{
    // A connection of a session signed in before would present its token first: not wanted here.
    const QString previous = Session::instance().sessionToken;
    Session::instance().sessionToken.clear();
    TNetConnection net;
    pointAt(net, host, port);
    const auto data = call(net, QStringLiteral("signIn"), {login, password, workstation});
    net.SetConnected(false);
    Session::instance().sessionToken = previous;
    if (!data.ok())
        return core::Expected<SignInAnswer>::failure(data.error());
    const QCborMap m = data->toMap();
    SignInAnswer a;
    a.login = m.value(QStringLiteral("login")).toString();
    a.name = m.value(QStringLiteral("name")).toString();
    a.workstation = m.value(QStringLiteral("workstation")).toString();
    a.token = m.value(QStringLiteral("token")).toString();
    a.allBranches = m.value(QStringLiteral("allBranches")).toBool();
    a.branchBound = m.value(QStringLiteral("branchBound")).toBool();
    a.mayDelete = m.value(QStringLiteral("mayDelete")).toBool();
    for (const QCborValue &b : m.value(QStringLiteral("branches")).toArray())
        a.branches.append({b.toMap().value(QStringLiteral("code")).toString(), b.toMap().value(QStringLiteral("name")).toString()});
    if (a.token.isEmpty() || a.login.isEmpty())
        return core::Expected<SignInAnswer>::failure(QStringLiteral("Resposta inválida do servidor de aplicação à entrada."));
    if (a.branches.isEmpty())
        return core::Expected<SignInAnswer>::failure(
            QStringLiteral("O operador %1 não tem filial liberada. Peça ao administrador.").arg(a.login));
    return a;
}

QString changePassword(const QString &current, const QString &next)
{
    const Session &s = Session::instance();
    TNetConnection net;
    pointAt(net, s.serverHost, quint16(s.serverPort));
    const auto data = call(net, QStringLiteral("changePassword"), {current, next});
    return data.ok() ? QString() : data.error();
}

void signOut()
{
    const Session &s = Session::instance();
    if (s.sessionToken.isEmpty())
        return;
    TNetConnection net;
    pointAt(net, s.serverHost, quint16(s.serverPort));
    // Closing must not wait long for a server that is gone.
    net.SetConnectTimeout(2000);
    net.SetCallTimeout(2000);
    (void)call(net, QStringLiteral("signOut"), {});
}

QString startBranch(const SignInAnswer &answer, const QString &wanted)
{
    for (const auto &[code, name] : answer.branches) {
        if (code == wanted)
            return code;
    }
    return answer.branches.isEmpty() ? QString() : answer.branches.first().first;
}

void applyToSession(const SignInAnswer &answer, const QString &branch)
{
    Session &s = Session::instance();
    s.operatorName = answer.login;
    s.operatorFullName = answer.name;
    s.sessionToken = answer.token;
    s.branchBound = answer.branchBound;
    s.mayDelete = answer.mayDelete;
    s.branch = branch;
    s.refreshProcessingDates();
}

} // namespace signin
