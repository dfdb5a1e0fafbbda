/*
 * Turns the text of a database setting into its parts, and the parts into a form fit for display.
 * parse() takes the two PostgreSQL prefixes as a URL and other non-empty text as an SQLite path. A
 * URL's query is read last, so a host, port, user or password given there replaces the earlier
 * one.
 */
#include "server/storage/databaseaddress.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace server {

namespace {

// libpq options that only shape the connection; anything else in the query is refused so a
// URL cannot smuggle settings we did not mean to accept.
const QStringList kPassedOptions{QStringLiteral("sslmode"), QStringLiteral("connect_timeout"),
                                 QStringLiteral("application_name"), QStringLiteral("sslrootcert"),
                                 QStringLiteral("sslcert"), QStringLiteral("sslkey"),
                                 QStringLiteral("target_session_attrs")};

} // namespace

// Shows a password as :*** and leaves the connect options out. localhost stands in for an empty
// host in this text only; the field stays empty.
QString DatabaseAddress::redacted() const
{
    if (kind == Kind::Sqlite)
        return QStringLiteral("sqlite:%1").arg(sqlitePath);
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty()) {
        text += user;
        if (!password.isEmpty())
            text += QStringLiteral(":***");
        text += u'@';
    }
    text += host.isEmpty() ? QStringLiteral("localhost") : host;
    if (port > 0)
        text += u':' + QString::number(port);
    text += u'/' + database;
    return text;
}

core::Expected<DatabaseAddress> DatabaseAddress::parse(const QString &text)
{
    using R = core::Expected<DatabaseAddress>;
    if (text.trimmed().isEmpty())
        return R::failure(QStringLiteral("endereço do banco de dados vazio"));
    DatabaseAddress a;
    if (!text.startsWith(u"postgresql://") && !text.startsWith(u"postgres://")) {
        a.kind = Kind::Sqlite;
        // Both sqlite:data.db and data.db give data.db.
        a.sqlitePath = text.startsWith(u"sqlite:") ? text.mid(7) : text;
        if (a.sqlitePath.isEmpty())
            return R::failure(QStringLiteral("caminho do arquivo SQLite vazio"));
        return a;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return R::failure(QStringLiteral("URL do PostgreSQL inválida"));
    a.kind = Kind::Postgres;
    a.host = url.host(QUrl::FullyDecoded);
    // 0 marks a URL without a port; redacted() then shows none.
    a.port = url.port(0);
    a.user = url.userName(QUrl::FullyDecoded);
    a.password = url.password(QUrl::FullyDecoded);
    a.database = url.path(QUrl::FullyDecoded);
    // The path /contas names the database contas. Without a path the user name serves, as in
    // libpq, and postgres when there is no user either.
    if (a.database.startsWith(u'/'))
        a.database.remove(0, 1);
    if (a.database.isEmpty())
        a.database = a.user.isEmpty() ? QStringLiteral("postgres") : a.user;
    QStringList options;
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == u"host") {
            a.host = value;
        } else if (key == u"port") {
            bool ok = false;
            a.port = value.toInt(&ok);
            if (!ok)
                return R::failure(QStringLiteral("porta inválida na URL do PostgreSQL"));
        } else if (key == u"user") {
            a.user = value;
        } else if (key == u"password") {
            a.password = value;
        } else if (kPassedOptions.contains(key)) {
            // QPSQL separates options by semicolons, so a value holding one could add an option
            // that is not on the list.
            if (value.contains(u';') || value.contains(u'='))
                return R::failure(QStringLiteral("opção %1 inválida na URL do PostgreSQL").arg(key));
            options << key + u'=' + value;
        } else {
            return R::failure(QStringLiteral("opção desconhecida na URL do PostgreSQL: %1").arg(key));
        }
    }
    // A query of sslmode=require&connect_timeout=5 becomes sslmode=require;connect_timeout=5.
    a.connectOptions = options.join(u';');
    return a;
}

} // namespace server
