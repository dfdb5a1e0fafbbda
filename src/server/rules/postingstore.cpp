/*
 * Holds the SQL for postings, their accounting entries and the master data the rules check them
 * against. The lookups turn one row into a struct, or give nothing when the code is unknown.
 * insert writes the posting and insertAccounting its entry, lines and apportionment under one
 * entry number; remove undoes both after copying the posting to the deletion log. None of the
 * methods opens or commits a transaction, so the locks and the several statements of a save hold
 * together only inside the caller's. The markers {date} and {ts} take one bound value each, in
 * sequence with the question marks.
 */
#include "server/rules/postingstore.h"

#include "core/sqldate.h"
#include "server/dispatch/sessioninfo.h"
#include "server/storage/database.h"

#include <QDateTime>

namespace server {

// 42 becomes 000000000042. A number of more than 12 digits is kept whole, since rightJustified
// does not cut by default.
QString PostingStore::entryNumberText(qint64 number)
{
    return QString::number(number).rightJustified(12, u'0');
}

std::optional<BranchInfo> PostingStore::branch(const QString &code)
{
    const auto rows = m_db.rows(QStringLiteral(
                                    "SELECT F.CDEMPRESA, E.NMEMPRESA, F.NMFILIAL, F.CDCONTCAIXA,"
                                    " X.CDCONTCTBL, X.CDCONTREDU, X.NMCONTCTBL, F.DTPROC"
                                    " FROM FILIAL F"
                                    " LEFT JOIN EMPRESA E ON E.CDEMPRESA = F.CDEMPRESA"
                                    " LEFT JOIN CONTCTBL X ON X.CDCONTCTBL = F.CDCONTCAIXA"
                                    " WHERE F.CDFILIAL = ?"),
                                {code});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList &r = rows.first();
    BranchInfo b;
    b.company = r.at(0).toString();
    b.companyName = r.at(1).toString();
    b.branchName = r.at(2).toString();
    b.cashAccount = r.at(3).toString().trimmed();
    b.cashAccountInChart = !r.at(4).isNull();
    b.cashReduced = r.at(5).toString();
    b.cashAccountName = r.at(6).toString();
    b.processingDate = core::sqlDate(r.at(7));
    return b;
}

std::optional<TypeInfo> PostingStore::type(qint64 code)
{
    const auto rows = m_db.rows(QStringLiteral(
                                    "SELECT T.NMDESPESA, T.IDCTBLDESP, T.CDCONTCTBL, C.CDCONTCTBL, C.CDCONTREDU,"
                                    " C.NMCONTCTBL, T.CDHISTPADR, H.CDHISTPADR, H.DSHISTPADR"
                                    " FROM TIPODESP T"
                                    " LEFT JOIN CONTCTBL C ON C.CDCONTCTBL = T.CDCONTCTBL"
                                    " LEFT JOIN HISTPADR H ON H.CDHISTPADR = T.CDHISTPADR"
                                    " WHERE T.CDTIPODESP = ?"),
                                {code});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList &r = rows.first();
    TypeInfo t;
    t.code = code;
    t.name = r.at(0).toString();
    // Any value other than N counts as accounted, a null or empty one included.
    t.accounted = r.at(1).toString() != u"N";
    t.account = r.at(2).toString().trimmed();
    // Null here with a code in the column before it means the type names an account that the chart
    // lacks. Columns 6 and 7 work the same way for the history code.
    t.accountInChart = !r.at(3).isNull();
    t.accountReduced = r.at(4).toString();
    t.accountName = r.at(5).toString();
    t.history = r.at(6).toString().trimmed();
    t.historyKnown = !r.at(7).isNull();
    t.historyText = r.at(8).toString();
    return t;
}

std::optional<QString> PostingStore::lockCostCentreOfBranch(const QString &branch, const QString &costCentre)
{
    // The lock marker names CF, the link row, and not the cost centre's own row, which other
    // branches share and would otherwise queue for.
    const auto rows = m_db.rows(QStringLiteral("SELECT C.NMCENTCUST FROM CENTCUSTFIL CF"
                                               " JOIN CENTCUST C ON C.CDCENTCUST = CF.CDCENTCUST"
                                               " WHERE CF.CDFILIAL = ? AND CF.CDCENTCUST = ? {lock:CF}"),
                                {branch, costCentre});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().at(0).toString();
}

bool PostingStore::sequenceUsed(qint64 sequence)
{
    // A deleted posting leaves its number in LANCDESPEXCL: for a deleted 42 the sum is 0 + 1, so
    // 42 stays taken.
    return m_db.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM LANCDESP WHERE NRSEQLANCDESP = ?)"
                                      " + (SELECT COUNT(*) FROM LANCDESPEXCL WHERE NRSEQLANCDESP = ?)"),
                       {sequence, sequence})
               .toLongLong()
        > 0;
}

void PostingStore::insert(const Posting &p, const QString &entryNumber, const QString &operatorName)
{
    // Eleven columns take eleven bound values. An empty entry number or operator is stored as
    // null, not as an empty text, and the operator's name is cut to 40 characters.
    m_db.exec(QStringLiteral("INSERT INTO LANCDESP (NRSEQLANCDESP, CDTIPODESP, DSLANCDESP, CDEMPRESA, CDFILIAL,"
                             " CDCENTCUST, DTLANCDESP, VRLANCDESP, NRLANCCONT, DTINCLUSAO, CDOPERADOR)"
                             " VALUES (?, ?, ?, ?, ?, ?, {date}, ?, ?, {ts}, ?)"),
              {p.sequence, p.type, p.description, p.company, p.branch, p.costCentre, Dialect::dateText(p.day),
               p.cents, entryNumber.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(entryNumber),
               Dialect::timestampText(QDateTime::currentDateTime()),
               operatorName.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(operatorName.left(40))});
}

void PostingStore::insertAccounting(const Posting &p, const QString &entryNumber, const Accounting &a)
{
    // The entry comes first, then its lines, then the apportionment, whose NRSEQCTB names the line
    // it belongs to. remove deletes in the reverse order.
    m_db.exec(QStringLiteral("INSERT INTO LANCCONT (NRLANCCONT, CDEMPRESA, DTLANCCONT, NRSEQLANCDESP)"
                             " VALUES (?, ?, {date}, ?)"),
              {entryNumber, p.company, Dialect::dateText(p.day), p.sequence});
    for (const AccountingLine &line : a.lines) {
        m_db.exec(QStringLiteral("INSERT INTO LANCCONTITEM (NRLANCCONT, NRSEQCTB, CDCONTCTBL, IDDEBCRED,"
                                 " VRLANCCTB, CDHISTPADR, DSHISTCTB) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {entryNumber, line.sequence, line.account, QString(line.debitCredit), line.cents,
                   line.history.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(line.history),
                   line.historyText});
    }
    for (const Apportionment &r : a.apportionment) {
        m_db.exec(QStringLiteral("INSERT INTO RATEIO (NRLANCCONT, NRSEQCTB, NRSEQRAT, CDFILIAL, CDCENTCUST, VRRATEIO)"
                                 " VALUES (?, ?, ?, ?, ?, ?)"),
                  {entryNumber, r.lineSequence, r.sequence, r.branch, r.costCentre, r.cents});
    }
}

std::optional<PostingStore::Stored> PostingStore::lockPosting(qint64 sequence)
{
    // The branch's date comes from a subquery, so the lock marker covers the posting alone, and a
    // posting whose branch row is absent is still found.
    const auto rows = m_db.rows(QStringLiteral("SELECT L.CDEMPRESA, L.CDFILIAL, L.DTLANCDESP, L.VRLANCDESP,"
                                               " (SELECT F.DTPROC FROM FILIAL F WHERE F.CDFILIAL = L.CDFILIAL)"
                                               " FROM LANCDESP L WHERE L.NRSEQLANCDESP = ? {lock:L}"),
                                {sequence});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList &r = rows.first();
    return Stored{r.at(0).toString(), r.at(1).toString(), core::sqlDate(r.at(2)), r.at(3).toLongLong(),
                  core::sqlDate(r.at(4))};
}

bool PostingStore::remove(qint64 sequence, const SessionInfo &session)
{
    const auto nullable = [](const QString &s, int size) {
        return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s.left(size));
    };
    // Copied before the deletes, while the posting still exists. If it is already gone the SELECT
    // yields no row, so nothing enters the deletion log.
    m_db.exec(QStringLiteral("INSERT INTO LANCDESPEXCL (NRSEQLANCDESP, CDTIPODESP, DSLANCDESP, CDEMPRESA,"
                             " CDFILIAL, CDCENTCUST, DTLANCDESP, VRLANCDESP, NRLANCCONT, DTINCLUSAO, CDOPERADOR,"
                             " DTEXCLUSAO, CDOPERADOR_EXCL, NMESTACAO, DSENDERECO)"
                             " SELECT NRSEQLANCDESP, CDTIPODESP, DSLANCDESP, CDEMPRESA, CDFILIAL, CDCENTCUST,"
                             " DTLANCDESP, VRLANCDESP, NRLANCCONT, DTINCLUSAO, CDOPERADOR, {ts}, ?, ?, ?"
                             " FROM LANCDESP WHERE NRSEQLANCDESP = ?"),
              {Dialect::timestampText(QDateTime::currentDateTime()), nullable(session.operatorName, 40),
               nullable(session.workstation, 60), nullable(session.peer, 64), sequence});
    // Apportionment and lines are found through LANCCONT, so its row must go after them; were it
    // deleted earlier, the subqueries would match nothing and leave them behind.
    m_db.exec(QStringLiteral("DELETE FROM RATEIO WHERE NRLANCCONT IN"
                             " (SELECT NRLANCCONT FROM LANCCONT WHERE NRSEQLANCDESP = ?)"),
              {sequence});
    m_db.exec(QStringLiteral("DELETE FROM LANCCONTITEM WHERE NRLANCCONT IN"
                             " (SELECT NRLANCCONT FROM LANCCONT WHERE NRSEQLANCDESP = ?)"),
              {sequence});
    m_db.exec(QStringLiteral("DELETE FROM LANCCONT WHERE NRSEQLANCDESP = ?"), {sequence});
    // The count of deleted rows is the answer: 1 when the posting was there, 0 when it was not.
    return m_db.exec(QStringLiteral("DELETE FROM LANCDESP WHERE NRSEQLANCDESP = ?"), {sequence}) == 1;
}

} // namespace server
