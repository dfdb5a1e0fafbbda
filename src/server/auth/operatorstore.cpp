/*
 * Maps operators, their branch lists and their sessions to SQL on the Database given at
 * construction. Logins pass through normalisedLogin before they are bound, so callers may pass
 * them as typed. An operator is spread over OPERADOR and OPERADORFILIAL, so reading or replacing
 * one can take several statements, and only a transaction opened by the caller makes those a unit.
 * Sessions are found by the hash of their token.
 */
#include "server/auth/operatorstore.h"

#include "server/storage/database.h"

namespace server {

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("S") : QStringLiteral("N");
}

// Empty text is stored as a typed NULL and longer text is cut to size, so a workstation of 70
// characters is stored as its first 60.
QVariant nullableText(const QString &s, int size)
{
    return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s.left(size));
}

} // namespace

// Returns nothing for an unknown login. The branch list is read only when the operator is not
// allowed every branch; otherwise codes stays empty and branches.all decides.
std::optional<Operator> OperatorStore::find(const QString &login)
{
    const auto rows = m_db.rows(QStringLiteral("SELECT CDOPERADOR, NMOPERADOR, DSSENHAHASH, IDATIVO, IDTODASFILIAIS,"
                                               " IDEXCLUI, IDADMIN FROM OPERADOR WHERE CDOPERADOR = ?"),
                                {normalisedLogin(login)});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList &r = rows.first();
    Operator op;
    op.login = r.at(0).toString();
    op.name = r.at(1).toString();
    // A NULL hash becomes an empty array, which is how the rest of the code recognises an operator
    // without a password.
    op.passwordHash = r.at(2).toString().toLatin1();
    // Only an exact S counts as yes; NULL or any other text reads as no.
    op.active = r.at(3).toString() == u"S";
    op.branches.all = r.at(4).toString() == u"S";
    op.mayDelete = r.at(5).toString() == u"S";
    op.administers = r.at(6).toString() == u"S";
    if (!op.branches.all) {
        for (const QVariantList &b : m_db.rows(QStringLiteral("SELECT CDFILIAL FROM OPERADORFILIAL"
                                                              " WHERE CDOPERADOR = ? ORDER BY CDFILIAL"),
                                               {op.login}))
            op.branches.codes.append(b.at(0).toString());
    }
    return op;
}

// Goes through find for each login, so three operators with their own branch lists cost 1 + 3 + 3
// = 7 queries.
QList<Operator> OperatorStore::all()
{
    QList<Operator> out;
    for (const QVariantList &r : m_db.rows(QStringLiteral("SELECT CDOPERADOR FROM OPERADOR ORDER BY CDOPERADOR"))) {
        if (auto op = find(r.at(0).toString()))
            out.append(*op);
    }
    return out;
}

// The new operator is active but has no password, no branches and no rights, so signing in has to
// wait for setPasswordHash. The name is cut to 60 characters.
bool OperatorStore::add(const QString &login, const QString &name)
{
    if (find(login))
        return false;
    m_db.exec(QStringLiteral("INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, DSSENHAHASH, IDATIVO, IDTODASFILIAIS,"
                             " IDEXCLUI, IDADMIN, DTINCLUSAO) VALUES (?, ?, NULL, 'S', 'N', 'N', 'N', {ts})"),
              {normalisedLogin(login), name.left(60), Dialect::timestampText(QDateTime::currentDateTime())});
    return true;
}

void OperatorStore::setPasswordHash(const QString &login, const QByteArray &hash)
{
    m_db.exec(QStringLiteral("UPDATE OPERADOR SET DSSENHAHASH = ? WHERE CDOPERADOR = ?"),
              {QString::fromLatin1(hash), normalisedLogin(login)});
}

// Deactivating also deletes the operator's sessions, so tokens already handed out cannot be
// resumed. Activating again does not bring them back.
void OperatorStore::setActive(const QString &login, bool active)
{
    m_db.exec(QStringLiteral("UPDATE OPERADOR SET IDATIVO = ? WHERE CDOPERADOR = ?"),
              {flag(active), normalisedLogin(login)});
    if (!active)
        removeSessionsOf(login);
}

void OperatorStore::setRights(const QString &login, bool mayDelete, bool administers)
{
    m_db.exec(QStringLiteral("UPDATE OPERADOR SET IDEXCLUI = ?, IDADMIN = ? WHERE CDOPERADOR = ?"),
              {flag(mayDelete), flag(administers), normalisedLogin(login)});
}

// Replaces the whole set: old rows go first, then the flag, then the new rows. Run it in a
// transaction, or a failure midway leaves the operator with only part of the new list. An empty
// list with all unset leaves no branch at all.
void OperatorStore::setBranches(const QString &login, const BranchAccess &branches)
{
    const QString key = normalisedLogin(login);
    m_db.exec(QStringLiteral("DELETE FROM OPERADORFILIAL WHERE CDOPERADOR = ?"), {key});
    m_db.exec(QStringLiteral("UPDATE OPERADOR SET IDTODASFILIAIS = ? WHERE CDOPERADOR = ?"), {flag(branches.all), key});
    // With every branch allowed, any codes passed along are ignored.
    if (branches.all)
        return;
    for (const QString &code : branches.codes)
        m_db.exec(QStringLiteral("INSERT INTO OPERADORFILIAL (CDOPERADOR, CDFILIAL) VALUES (?, ?)"), {key, code});
}

QStringList OperatorStore::unknownBranches(const QStringList &codes)
{
    QStringList unknown;
    for (const QString &code : codes) {
        if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM FILIAL WHERE CDFILIAL = ?"), {code}).toLongLong() == 0)
            unknown.append(code);
    }
    return unknown;
}

QList<std::pair<QString, QString>> OperatorStore::branchNames()
{
    QList<std::pair<QString, QString>> out;
    for (const QVariantList &r : m_db.rows(QStringLiteral("SELECT CDFILIAL, NMFILIAL FROM FILIAL ORDER BY CDFILIAL")))
        out.append({r.at(0).toString(), r.at(1).toString()});
    return out;
}

bool OperatorStore::anyOperator()
{
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM OPERADOR")).toLongLong() > 0;
}

// Stores the hash, not the token itself. Each {ts} takes one bound value in order just as ? does,
// so the six values must follow the column order.
void OperatorStore::addSession(const QByteArray &tokenHash, const QString &login, const QString &workstation,
                               const QString &peer, const QDateTime &expires)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Each sign-in clears out the expired sessions of all operators, which keeps the table from
    // growing without end.
    m_db.exec(QStringLiteral("DELETE FROM SESSAO WHERE DTEXPIRA < {ts}"), {Dialect::timestampText(now)});
    m_db.exec(QStringLiteral("INSERT INTO SESSAO (DSTOKENHASH, CDOPERADOR, NMESTACAO, DSENDERECO, DTINICIO, DTEXPIRA)"
                             " VALUES (?, ?, ?, ?, {ts}, {ts})"),
              {QString::fromLatin1(tokenHash), normalisedLogin(login), nullableText(workstation, 60),
               nullableText(peer, 64), Dialect::timestampText(now), Dialect::timestampText(expires)});
}

// A session counts only while its expiry is strictly later than now, so an expired row that has
// not been deleted yet is not returned.
std::optional<OperatorStore::SessionRow> OperatorStore::session(const QByteArray &tokenHash, const QDateTime &now)
{
    const auto rows = m_db.rows(QStringLiteral("SELECT CDOPERADOR, NMESTACAO FROM SESSAO"
                                               " WHERE DSTOKENHASH = ? AND DTEXPIRA > {ts}"),
                                {QString::fromLatin1(tokenHash), Dialect::timestampText(now)});
    if (rows.isEmpty())
        return std::nullopt;
    return SessionRow{rows.first().at(0).toString(), rows.first().at(1).toString()};
}

void OperatorStore::removeSession(const QByteArray &tokenHash)
{
    m_db.exec(QStringLiteral("DELETE FROM SESSAO WHERE DSTOKENHASH = ?"), {QString::fromLatin1(tokenHash)});
}

void OperatorStore::removeSessionsOf(const QString &login)
{
    m_db.exec(QStringLiteral("DELETE FROM SESSAO WHERE CDOPERADOR = ?"), {normalisedLogin(login)});
}

} // namespace server
