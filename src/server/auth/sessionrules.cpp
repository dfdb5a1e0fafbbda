/*
 * Ties a connection's SessionInfo to an operator, either by password or by a token from an earlier
 * sign-in. signIn and resume clear the session first and call bind only once every check has
 * passed, so a refused attempt leaves the connection signed out. Reads go through m_db, while
 * changes go through m_write. Password checks first take a turn from the throttle and then report
 * their outcome to it. The client receives the token; the database and the session keep only its
 * hash.
 */
#include "server/auth/sessionrules.h"

#include "server/app/log.h"
#include "server/auth/operatorstore.h"
#include "server/auth/passwordhash.h"
#include "server/auth/passwordpolicy.h"
#include "server/auth/signinthrottle.h"
#include "server/dispatch/arguments.h"
#include "server/dispatch/sessioninfo.h"
#include "server/rules/branchaccess.h"

#include <QCborArray>
#include <QCryptographicHash>
#include <QDateTime>

#include <sodium.h>

namespace server {

namespace {

// What a client sent, made fit for one log line.
QString loggable(const QString &text, int size)
{
    // Control and format characters become question marks, so a login such as "a", newline, "b" is
    // logged as "a?b" and cannot start a line of its own.
    QString out = text.left(size);
    for (QChar &c : out) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u'?';
    }
    return out;
}

// 32 random bytes written as 64 hexadecimal characters, the length resume insists on. The raw
// bytes are wiped once encoded.
QByteArray newToken()
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    const QByteArray token = QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex();
    sodium_memzero(bytes, sizeof bytes);
    return token;
}

QByteArray tokenHash(const QByteArray &token)
{
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex();
}

} // namespace

// Lists the branches by name even for an operator with access to all, by filtering the current
// branch table through allows().
QCborMap SessionRules::describe(const Operator &op)
{
    QCborArray branches;
    for (const auto &[code, name] : OperatorStore(m_db).branchNames()) {
        if (op.branches.allows(code))
            branches.append(QCborMap{{QStringLiteral("code"), code}, {QStringLiteral("name"), name}});
    }
    return QCborMap{
        {QStringLiteral("login"), op.login},
        {QStringLiteral("name"), op.name},
        {QStringLiteral("branches"), branches},
        {QStringLiteral("allBranches"), op.branches.all},
        {QStringLiteral("branchBound"), op.branches.boundToOne()},
        {QStringLiteral("mayDelete"), op.mayDelete},
        {QStringLiteral("administers"), op.administers},
    };
}

// A wait of zero or more was already spent and is used up here: with 1500 stored, this call
// returns 1500 ms and resets the field to -1, so a second attempt waits on its own.
std::chrono::milliseconds SessionRules::turnTaken(const QString &login)
{
    // The connection's thread normally waited already (Dispatcher::waitForSignInTurn).
    const qint64 waited = m_session.signInWaitedMs;
    m_session.signInWaitedMs = -1;
    if (waited >= 0)
        return std::chrono::milliseconds(waited);
    return m_throttle.wait(login, m_session.peer);
}

void SessionRules::bind(const Operator &op, const QString &workstation, const QByteArray &hash)
{
    m_session.signedIn = true;
    m_session.operatorName = op.login;
    m_session.workstation = workstation;
    m_session.tokenHash = hash;
}

// Every refusal takes one path: the true reason goes to the log, the throttle is told, and the
// client gets the same WrongLogin text.
core::ServerResult SessionRules::signIn(const Arguments &args)
{
    args.expectCount(3);
    const QString login = normalisedLogin(args.text(0));
    const QString password = args.text(1);
    const QString workstation = loggable(args.text(2).trimmed(), 60);
    const QString who = loggable(login, 40);

    m_session.signOut();
    const std::chrono::milliseconds waited = turnTaken(login);

    std::optional<Operator> op;
    // An oversized login or password skips the lookup and is handled as an unknown operator, which
    // bounds the hashing work.
    if (login.size() <= 40 && password.size() <= kMaxPasswordLength)
        op = OperatorStore(m_db).find(login);
    QString reason;
    if (!op) {
        // Spends the time of a real verification, so a quick answer does not reveal that the login
        // is unknown.
        passwordhash::verifyNothing(password.left(kMaxPasswordLength));
        reason = QStringLiteral("operador desconhecido");
    } else if (op->passwordHash.isEmpty()) {
        passwordhash::verifyNothing(password);
        reason = QStringLiteral("operador sem senha definida");
    } else if (!passwordhash::verify(op->passwordHash, password)) {
        // The active flag is looked at only after the password has been verified, so a deactivated
        // operator costs the same time as an active one.
        reason = QStringLiteral("senha errada");
    } else if (!op->active) {
        reason = QStringLiteral("operador desativado");
    }
    if (!reason.isEmpty()) {
        m_throttle.recordFailure(login, m_session.peer);
        logLine(QStringLiteral("entrada recusada: operador «%1», estação «%2», endereço %3 (%4; esperou %5 ms;"
                               " próxima tentativa espera %6 ms)")
                    .arg(who, workstation, m_session.peer, reason)
                    .arg(qint64(waited.count()))
                    .arg(qint64(m_throttle.delayFor(login, m_session.peer).count())));
        return core::ServerResult::fail(sessiontexts::WrongLogin);
    }
    m_throttle.recordSuccess(login);

    const QByteArray token = newToken();
    const QByteArray hash = tokenHash(token);
    const QDateTime expires = QDateTime::currentDateTime().addSecs(qint64(kSessionHours) * 3600);
    // The work captures locals by reference, so m_write must finish it before returning. The row
    // is stored before bind, so if the write throws, the connection stays signed out.
    m_write([&](Database &db) { OperatorStore(db).addSession(hash, op->login, workstation, m_session.peer, expires); });
    bind(*op, workstation, hash);
    logLine(QStringLiteral("entrada: %1").arg(m_session.describe()));
    QCborMap answer = describe(*op);
    answer.insert(QStringLiteral("workstation"), workstation);
    answer.insert(QStringLiteral("token"), QString::fromLatin1(token));
    return core::ServerResult::ok(answer);
}

// Takes up a stored session without a password. The operator is read again, so changed rights
// apply and a deactivated one is refused. The expiry is not extended: it still counts from the
// sign-in.
core::ServerResult SessionRules::resume(const Arguments &args)
{
    args.expectCount(1);
    const QByteArray token = args.text(0).toLatin1();
    m_session.signOut();
    if (token.size() != 64)
        return core::ServerResult::fail(accesstexts::NotSignedIn);
    const QByteArray hash = tokenHash(token);
    OperatorStore store(m_db);
    const auto row = store.session(hash, QDateTime::currentDateTime());
    const auto op = row ? store.find(row->login) : std::nullopt;
    if (!op || !op->active) {
        logLine(QStringLiteral("sessão não reconhecida: endereço %1").arg(m_session.peer));
        return core::ServerResult::fail(accesstexts::NotSignedIn);
    }
    bind(*op, row->workstation, hash);
    QCborMap answer = describe(*op);
    answer.insert(QStringLiteral("workstation"), row->workstation);
    return core::ServerResult::ok(answer);
}

// Asks for the current password even though the session is signed in, and makes that check wait
// its turn and count failures as a sign-in does.
core::ServerResult SessionRules::changePassword(const Arguments &args)
{
    args.expectCount(2);
    if (!m_session.signedIn)
        return core::ServerResult::fail(accesstexts::NotSignedIn);
    const QString current = args.text(0);
    const QString next = args.text(1);
    const QString login = m_session.operatorName;
    turnTaken(login);
    const auto op = OperatorStore(m_db).find(login);
    if (!op || !op->active)
        return core::ServerResult::fail(accesstexts::NotSignedIn);
    // An operator with no stored hash fails here too, since verify matches nothing against an
    // empty hash.
    if (current.size() > kMaxPasswordLength || !passwordhash::verify(op->passwordHash, current)) {
        m_throttle.recordFailure(login, m_session.peer);
        logLine(QStringLiteral("troca de senha recusada (%1): senha atual errada").arg(m_session.describe()));
        return core::ServerResult::fail(sessiontexts::WrongCurrentPassword);
    }
    // Reported before the new password is examined, so a new one that breaks the policy does not
    // count as a failed attempt.
    m_throttle.recordSuccess(login);
    if (const auto problem = passwordProblem(login, next))
        return core::ServerResult::fail(*problem);
    const QByteArray hash = passwordhash::hash(next);
    m_write([&](Database &db) { OperatorStore(db).setPasswordHash(login, hash); });
    logLine(QStringLiteral("senha trocada (%1)").arg(m_session.describe()));
    return core::ServerResult::ok(true);
}

// Deletes the stored session, so its token cannot be resumed elsewhere, then clears the
// connection. Without a session it still answers ok, so repeating it does no harm.
core::ServerResult SessionRules::signOut(const Arguments &args)
{
    args.expectCount(0);
    if (m_session.signedIn && !m_session.tokenHash.isEmpty()) {
        const QByteArray hash = m_session.tokenHash;
        m_write([&](Database &db) { OperatorStore(db).removeSession(hash); });
        logLine(QStringLiteral("saída: %1").arg(m_session.describe()));
    }
    m_session.signOut();
    return core::ServerResult::ok(true);
}

} // namespace server
