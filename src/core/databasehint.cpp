/*
 * Matches the error text of a database driver against a fixed table of phrases and returns the
 * advice of the first entry that fits. databaseFailureText() tidies the driver's text, asks
 * databaseAdvice() about it and puts both after the caller's own description of what failed.
 * Nothing is kept between calls.
 */
#include "core/databasehint.h"

#include <initializer_list>

namespace core {

namespace {

// The markers are compared as Latin-1, so they stay plain ASCII; the advice is UTF-8 and may hold
// accents. An initializer_list does not own its elements: they last here because the table is
// initialised in place with static storage.
struct Advice
{
    std::initializer_list<const char *> markers; // any of them, case-insensitive
    const char *advice;
};

// In the order they are checked: the more specific first.
const Advice kAdvice[] = {
    {{"readonly database", "read-only database"},
     "o banco SQLite não aceita gravação; dê ao usuário que roda o programa permissão de escrita no "
     "arquivo do banco e na sua pasta"},
    {{"unable to open database file"},
     "o arquivo SQLite não pôde ser aberto; confira se a pasta existe e se o usuário que roda o "
     "programa pode ler e gravar nela"},
    {{"database is locked", "database table is locked"},
     "o banco está bloqueado por outro programa; espere um pouco e tente de novo"},
    {{"disk is full", "no space left"}, "não há espaço no disco do banco; libere espaço e tente de novo"},
    {{"file is not a database", "file is encrypted or is not a database", "database disk image is malformed"},
     "o arquivo informado não é um banco SQLite válido; confira o caminho do banco"},
    {{"no password supplied"},
     "o PostgreSQL pediu uma senha e nenhuma foi dada; ponha a senha no ~/.pgpass (ou no arquivo de "
     "PGPASSFILE) do usuário que roda o programa"},
    {{"password authentication failed"},
     "o PostgreSQL recusou o usuário ou a senha; confira-os na URL do banco e no ~/.pgpass"},
    {{"no pg_hba.conf entry"},
     "o PostgreSQL não aceita conexões desta máquina ou deste usuário; peça ao administrador do banco "
     "que a libere no pg_hba.conf"},
    {{"does not exist"},
     "o banco ou o usuário não existe no PostgreSQL; confira o nome na URL ou crie-o (createdb)"},
    {{"connection refused", "could not connect to server", "could not translate host name",
      "no route to host", "timeout expired", "connection to server at"},
     "o servidor PostgreSQL não atende nesse endereço; confira se ele está rodando e o host e a porta "
     "da URL"},
    {{"too many clients", "remaining connection slots"},
     "o PostgreSQL não aceita mais conexões agora; tente de novo em instantes ou aumente o limite de "
     "conexões do banco"},
    {{"server closed the connection", "terminating connection", "connection not open", "no connection to the server"},
     "a conexão com o PostgreSQL caiu; confira se o servidor do banco está no ar e tente de novo"},
    {{"driver not loaded"},
     "falta o driver do Qt para esse banco; instale libqt6sql6-sqlite ou libqt6sql6-psql"},
};

} // namespace

QString databaseAdvice(const QString &libraryText)
{
    // Order decides when several entries fit. A text with both "connection to server at" and
    // "password authentication failed" gets the password advice, since that entry stands earlier;
    // moving the general connection entry up would hide it.
    for (const Advice &a : kAdvice) {
        for (const char *marker : a.markers) {
            if (libraryText.contains(QLatin1String(marker), Qt::CaseInsensitive))
                return QString::fromUtf8(a.advice);
        }
    }
    return {};
}

QString databaseFailureText(const QString &whatFailed, const QString &libraryText)
{
    // Line breaks and runs of blanks become single spaces, which keeps the message on one line and
    // lets a marker match across a line break.
    const QString detail = libraryText.simplified();
    const QString advice = databaseAdvice(detail);
    // Without a driver text there is nothing to put in brackets, so the caller's words stand
    // alone.
    if (detail.isEmpty())
        return whatFailed;
    if (advice.isEmpty())
        return QStringLiteral("%1 (%2)").arg(whatFailed, detail);
    // Passing all the texts to one arg() call replaces the places in one pass, so a "%1" inside
    // the driver's text stays as it is.
    return QStringLiteral("%1: %2 (%3)").arg(whatFailed, advice, detail);
}

} // namespace core
