/*
 * Turns a configured database address into its parts and produces forms of it fit for messages.
 * parse takes text with a PostgreSQL scheme as a URL, refuses other schemes and treats the rest as
 * an SQLite file path; failures come back as a result, not an exception. redact works on raw text,
 * so parse can quote an address it couldn't accept, while redacted rebuilds one from parts already
 * parsed.
 */
#include "host/db/databaseaddress.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace {

bool isUrl(const QString &address)
{
    return address.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

} // namespace

core::Expected<DatabaseAddress> DatabaseAddress::parse(const QString &raw)
{
    using R = core::Expected<DatabaseAddress>;
    const QString address = raw.trimmed();
    if (address.isEmpty())
        return R::failure(QStringLiteral("endereço do banco de dados não configurado"));
    DatabaseAddress a;
    if (!isUrl(address)) {
        // Without this check, an address with a mistyped or foreign scheme would be opened as an
        // SQLite file of that name.
        if (address.contains(QLatin1String("://")))
            return R::failure(QStringLiteral("endereço de banco de dados não suportado: %1").arg(redact(address)));
        a.kind = Kind::SQLite;
        a.path = address;
        return a;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return R::failure(QStringLiteral("endereço PostgreSQL inválido: %1").arg(redact(address)));
    a.kind = Kind::PostgreSQL;
    a.host = url.host();
    a.port = url.port(5432);
    // The URL path keeps its leading slash, so "/loja" gives "loja"; both "" and "/" leave nothing
    // and fall back to "postgres".
    a.database = url.path().mid(1);
    if (a.database.isEmpty())
        a.database = QStringLiteral("postgres");
    // Decoded because the parts are used outside a URL: a password written "a%40b" is really
    // "a@b".
    a.user = url.userName(QUrl::FullyDecoded);
    a.password = url.password(QUrl::FullyDecoded);
    QStringList options;
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        // Credentials among the query items override those before the host, since they are read
        // later; they also stay out of the options.
        if (key == u"password") {
            a.password = value;
        } else if (key == u"user") {
            a.user = value;
        } else {
            // Option names become part of the connect string: keep to the plain ones.
            static const QStringList allowed = {"sslmode", "connect_timeout", "application_name",
                                                "sslrootcert", "sslcert", "sslkey", "target_session_attrs"};
            if (!allowed.contains(key))
                return R::failure(QStringLiteral("opção '%1' não suportada no endereço do banco de dados").arg(key));
            // Options are joined as "sslmode=require;connect_timeout=5", so either character
            // inside a value would be read as the start of another option or setting.
            if (value.contains(u';') || value.contains(u'='))
                return R::failure(QStringLiteral("valor inválido para a opção '%1'").arg(key));
            options << key + u'=' + value;
        }
    }
    a.options = options.join(u';');
    return a;
}

QString DatabaseAddress::redacted() const
{
    if (!isPostgres())
        return path;
    QString text = QStringLiteral("postgresql://");
    // The mask appears only when a password is set, so a message still shows whether one was
    // configured.
    if (!user.isEmpty())
        text += user + (password.isEmpty() ? QStringLiteral("@") : QStringLiteral(":***@"));
    text += host + u':' + QString::number(port) + u'/' + database;
    if (!options.isEmpty())
        text += u'?' + QString(options).replace(u';', u'&');
    return text;
}

QString DatabaseAddress::redact(const QString &address)
{
    if (!address.contains(QLatin1String("://")))
        return address;
    QUrl url(address.trimmed());
    // Text that can't be split into URL parts gives no way to find the password, so none of it is
    // shown.
    if (!url.isValid())
        return QStringLiteral("(endereço inválido)");
    if (!url.password().isEmpty())
        url.setPassword(QStringLiteral("***"));
    QUrlQuery query(url);
    // The password may also be given as a query item, which parse accepts, so it is masked there
    // too; repeated items collapse into one.
    if (query.hasQueryItem(QStringLiteral("password"))) {
        query.removeAllQueryItems(QStringLiteral("password"));
        query.addQueryItem(QStringLiteral("password"), QStringLiteral("***"));
        url.setQuery(query);
    }
    return url.toString();
}
