/*
 * Checks and stores changes to operators through OperatorStore, and renders the operator list as
 * text. The writing methods follow one order: open a WriteTransaction, check inside it, write, and
 * commit last, so a refusal returns before the commit. Password checks and hashing come before the
 * transaction opens. The methods share one Database reference, which has to outlive the object.
 */
#include "admin/admincommands.h"

#include "server/auth/operatorstore.h"
#include "server/auth/passwordhash.h"
#include "server/auth/passwordpolicy.h"
#include "server/storage/database.h"
#include "server/storage/transaction.h"

#include <QRegularExpression>

namespace admin {

using server::BranchAccess;
using server::OperatorStore;

QString AdminCommands::unknownOperator(const QString &login) const
{
    // The message quotes the normalised login, which can differ from what was typed.
    return QStringLiteral("operador «%1» não cadastrado.").arg(server::normalisedLogin(login));
}

QString AdminCommands::checkLogin(const QString &login) const
{
    // One leading character plus up to 39 more gives the limit of 40. The first has to be a letter
    // or digit, so "maria.s" passes and ".maria" does not.
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9][a-z0-9._-]{0,39}$"));
    if (!valid.match(server::normalisedLogin(login)).hasMatch())
        return QStringLiteral("nome de operador inválido: use de 1 a 40 letras sem acento, algarismos, ponto,"
                              " hífen ou sublinhado.");
    return {};
}

QString AdminCommands::checkBranches(const BranchAccess &branches)
{
    // Access to everything carries no codes to look up. Otherwise all unknown codes are named in
    // one message.
    if (branches.all)
        return {};
    const QStringList unknown = OperatorStore(m_db).unknownBranches(branches.codes);
    if (!unknown.isEmpty())
        return QStringLiteral("filial não cadastrada: %1.").arg(unknown.join(QStringLiteral(", ")));
    return {};
}

std::optional<BranchAccess> AdminCommands::parseBranches(const QString &text, QString *error)
{
    // Gives four-character codes without repeats, in the order typed. "1, 0003,0001" becomes 0001
    // and 0003: "1" is padded, the blank is trimmed, and the last part repeats the first.
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QStringLiteral("todas"), Qt::CaseInsensitive) == 0)
        return BranchAccess::everything();
    BranchAccess access;
    static const QRegularExpression code(QStringLiteral("^[0-9A-Za-z]{1,4}$"));
    // Empty parts are skipped, so "0001,,0003" and a trailing comma are accepted. A part holding
    // only a blank is not empty at this point, and fails the pattern once trimmed.
    for (const QString &part : trimmed.split(u',', Qt::SkipEmptyParts)) {
        const QString c = part.trimmed();
        if (!code.match(c).hasMatch()) {
            *error = QStringLiteral("código de filial inválido: «%1».").arg(c);
            return std::nullopt;
        }
        // Padding has to come before the duplicate test, or "1" and "0001" would count as two
        // branches.
        const QString padded = c.rightJustified(4, u'0');
        if (!access.codes.contains(padded))
            access.codes.append(padded);
    }
    // Reached for an empty text or one made only of commas; an empty list is never returned as a
    // result.
    if (access.codes.isEmpty()) {
        *error = QStringLiteral("informe as filiais (por exemplo 0001,0003) ou «todas».");
        return std::nullopt;
    }
    return access;
}

QString AdminCommands::add(const QString &login, const QString &name, const BranchAccess &branches, bool mayDelete,
                           bool administers, const QString &password)
{
    if (const QString e = checkLogin(login); !e.isEmpty())
        return e;
    if (name.trimmed().isEmpty())
        return QStringLiteral("informe o nome completo do operador (--nome).");
    if (const auto problem = server::passwordProblem(server::normalisedLogin(login), password))
        return *problem;
    // Hashing is slow by design, so it is done before the transaction opens and does not prolong
    // it.
    const QByteArray hash = server::passwordhash::hash(password);
    server::WriteTransaction tx(m_db);
    OperatorStore store(m_db);
    if (const QString e = checkBranches(branches); !e.isEmpty())
        return e;
    // A false answer means that the login is taken. The row has to be added first, because the
    // three calls after it address the operator by login.
    if (!store.add(login, name.trimmed()))
        return QStringLiteral("operador «%1» já cadastrado.").arg(server::normalisedLogin(login));
    store.setPasswordHash(login, hash);
    store.setBranches(login, branches);
    store.setRights(login, mayDelete, administers);
    tx.commit();
    return {};
}

QString AdminCommands::setPassword(const QString &login, const QString &password)
{
    {
        // This first lookup refuses an unknown operator before the password is checked and hashed.
        // It is repeated inside the transaction, since the operator may have been removed in the
        // meantime.
        OperatorStore store(m_db);
        if (!store.find(login))
            return unknownOperator(login);
    }
    if (const auto problem = server::passwordProblem(server::normalisedLogin(login), password))
        return *problem;
    const QByteArray hash = server::passwordhash::hash(password);
    server::WriteTransaction tx(m_db);
    OperatorStore store(m_db);
    if (!store.find(login))
        return unknownOperator(login);
    store.setPasswordHash(login, hash);
    // Committed together with the new hash, so the password does not change without the old
    // sessions ending.
    store.removeSessionsOf(login);
    tx.commit();
    return {};
}

QString AdminCommands::setActive(const QString &login, bool active)
{
    server::WriteTransaction tx(m_db);
    OperatorStore store(m_db);
    if (!store.find(login))
        return unknownOperator(login);
    store.setActive(login, active);
    tx.commit();
    return {};
}

QString AdminCommands::setBranches(const QString &login, const BranchAccess &branches)
{
    server::WriteTransaction tx(m_db);
    OperatorStore store(m_db);
    if (!store.find(login))
        return unknownOperator(login);
    // Checked in the same transaction that stores the codes, and before the first write.
    if (const QString e = checkBranches(branches); !e.isEmpty())
        return e;
    store.setBranches(login, branches);
    tx.commit();
    return {};
}

QString AdminCommands::setRights(const QString &login, std::optional<bool> mayDelete, std::optional<bool> administers)
{
    server::WriteTransaction tx(m_db);
    OperatorStore store(m_db);
    const auto op = store.find(login);
    if (!op)
        return unknownOperator(login);
    // The store takes both rights at once, so one that was not given is filled from the stored
    // operator. With mayDelete true and administers false stored, passing only administers = true
    // writes true and true.
    store.setRights(login, mayDelete.value_or(op->mayDelete), administers.value_or(op->administers));
    tx.commit();
    return {};
}

QString AdminCommands::list(QString *out)
{
    const QList<server::Operator> operators = OperatorStore(m_db).all();
    if (operators.isEmpty()) {
        *out = QStringLiteral("Nenhum operador cadastrado.\n");
        return {};
    }
    // Negative widths pad on the right and do not cut, so a name longer than 30 characters pushes
    // the later columns along. The rows below have to use the same widths.
    QString text = QStringLiteral("%1 %2 %3 %4 %5\n")
                       .arg(QStringLiteral("OPERADOR"), -16)
                       .arg(QStringLiteral("NOME"), -30)
                       .arg(QStringLiteral("SITUAÇÃO"), -10)
                       .arg(QStringLiteral("FILIAIS"), -20)
                       .arg(QStringLiteral("DIREITOS"));
    for (const server::Operator &op : operators) {
        QStringList rights;
        if (op.mayDelete)
            rights << QStringLiteral("exclui");
        if (op.administers)
            rights << QStringLiteral("administra");
        const QString branches = op.branches.all ? QStringLiteral("todas")
            : op.branches.codes.isEmpty()        ? QStringLiteral("nenhuma")
                                                 : op.branches.codes.join(u',');
        QString state = op.active ? QStringLiteral("ativo") : QStringLiteral("desativado");
        // A missing password outranks the active flag, so such an operator is shown as "sem senha"
        // in either state.
        if (op.passwordHash.isEmpty())
            state = QStringLiteral("sem senha");
        text += QStringLiteral("%1 %2 %3 %4 %5\n")
                    .arg(op.login, -16)
                    .arg(op.name, -30)
                    .arg(state, -10)
                    .arg(branches, -20)
                    .arg(rights.isEmpty() ? QStringLiteral("-") : rights.join(QStringLiteral(", ")));
    }
    *out = text;
    return {};
}

} // namespace admin
