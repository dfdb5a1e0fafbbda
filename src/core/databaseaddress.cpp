/*
 * Turns the text of a database address into a DatabaseAddress, and back into a form that can be
 * displayed. parse() first separates PostgreSQL URLs from SQLite paths, then fills the fields from
 * the URL and lets its query replace them. redacted() rebuilds a text from the parsed fields,
 * while redact() also copes with text that parse() refuses by masking the raw URL.
 */
#include "core/databaseaddress.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace core {

namespace {

// libpq options that only shape the connection. They become part of the connect string, so
// anything else in the query is refused: a URL cannot smuggle settings we did not mean to accept.
const QStringList kPassedOptions{QStringLiteral("sslmode"), QStringLiteral("connect_timeout"),
                                 QStringLiteral("application_name"), QStringLiteral("sslrootcert"),
                                 QStringLiteral("sslcert"), QStringLiteral("sslkey"),
                                 QStringLiteral("target_session_attrs")};

bool isPostgresUrl(const QString &address)
{
    return address.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// The text with any password replaced by "***", for an address that may not parse.
QString redactText(const QString &address)
{
    if (!address.contains(QLatin1String("://")))
        return address.trimmed();
    // Read in QUrl's default tolerant mode, unlike parse(), so that a slightly malformed URL can
    // still be masked. When even that fails the password cannot be located, and a fixed text
    // replaces the whole address.
    QUrl url(address.trimmed());
    if (!url.isValid())
        return QStringLiteral("(endereço inválido)");
    if (!url.password().isEmpty())
        url.setPassword(QStringLiteral("***"));
    QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("password"))) {
        // All repeated "password" items go and a single masked one is added at the end. The query
        // object is a copy, so it has to be set back on the URL.
        query.removeAllQueryItems(QStringLiteral("password"));
        query.addQueryItem(QStringLiteral("password"), QStringLiteral("***"));
        url.setQuery(query);
    }
    return url.toString();
}

} // namespace

Expected<DatabaseAddress> DatabaseAddress::parse(const QString &raw)
{
    using R = Expected<DatabaseAddress>;
    const QString address = raw.trimmed();
    if (address.isEmpty())
        return R::failure(QStringLiteral("endereço do banco de dados vazio"));
    DatabaseAddress a;
    if (!isPostgresUrl(address)) {
        if (address.contains(QLatin1String("://")))
            return R::failure(QStringLiteral("endereço de banco de dados não suportado: %1").arg(redactText(address)));
        a.kind = Kind::SQLite;
        a.sqlitePath = address.startsWith(QLatin1String("sqlite:")) ? address.mid(7) : address;
        if (a.sqlitePath.isEmpty())
            return R::failure(QStringLiteral("caminho do arquivo SQLite vazio"));
        return a;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return R::failure(QStringLiteral("URL do PostgreSQL inválida"));
    a.kind = Kind::PostgreSQL;
    a.host = url.host(QUrl::FullyDecoded);
    // 0 stands for a port left out, which redacted() then omits.
    a.port = url.port(0);
    a.user = url.userName(QUrl::FullyDecoded);
    a.password = url.password(QUrl::FullyDecoded);
    a.database = url.path(QUrl::FullyDecoded);
    // The URL path "/loja" names the database "loja"; one leading slash is dropped.
    if (a.database.startsWith(u'/'))
        a.database.remove(0, 1);
    QStringList options;
    const QUrlQuery query(url);
    // Runs after the URL's own parts are stored, so the query wins over them, and of two equal
    // names the later one wins. Connection options are collected in order instead, repeats
    // included.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == u"host") {
            a.host = value;
        } else if (key == u"port") {
            bool ok = false;
            a.port = value.toInt(&ok);
            if (!ok || a.port < 1 || a.port > 65535)
                return R::failure(QStringLiteral("porta inválida na URL do PostgreSQL"));
        } else if (key == u"user") {
            a.user = value;
        } else if (key == u"password") {
            a.password = value;
        } else if (kPassedOptions.contains(key)) {
            // The options are joined as "name=value;name=value", so either character inside a
            // value would be read as the start of another option or value.
            if (value.contains(u';') || value.contains(u'='))
                return R::failure(QStringLiteral("opção %1 inválida na URL do PostgreSQL").arg(key));
            options << key + u'=' + value;
        } else {
            return R::failure(QStringLiteral("opção desconhecida na URL do PostgreSQL: %1").arg(key));
        }
    }
    // Has to wait for the query, which may still have set the user.
    if (a.database.isEmpty())
        a.database = a.user.isEmpty() ? QStringLiteral("postgres") : a.user;
    a.connectOptions = options.join(u';');
    return a;
}

QString DatabaseAddress::redacted() const
{
    if (!isPostgres())
        return sqlitePath;
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty()) {
        text += user;
        if (!password.isEmpty())
            text += QStringLiteral(":***");
        text += u'@';
    }
    // A socket directory cannot stand where a host name does: it is shown as the query names it.
    const bool socketDirectory = host.startsWith(u'/');
    if (!socketDirectory)
        text += host.isEmpty() ? QStringLiteral("localhost") : host;
    if (port > 0)
        text += u':' + QString::number(port);
    text += u'/' + database;
    if (socketDirectory)
        text += QStringLiteral("?host=") + host;
    return text;
}

QString DatabaseAddress::redact(const QString &address)
{
    // A parsed address is rebuilt from its fields; the raw text is masked only when parsing fails.
    if (const auto parsed = parse(address))
        return parsed->redacted();
    return redactText(address);
}

} // namespace core
