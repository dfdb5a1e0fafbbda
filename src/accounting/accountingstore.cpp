/*
 * Reads accounting entries with plain bound queries. A stored entry is built in three steps: the
 * header row decides whether the entry exists and belongs to the company asked for, then its lines
 * are read, then its apportionment. A query that fails ends the read with a failure, whereas an
 * entry that is absent, foreign or without lines is a normal result carrying a notice. Error
 * descriptions are the exception: a failed lookup is written into the error's own text.
 */
#include "accounting/accountingstore.h"

#include "core/sqldate.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Takes its text from the query's last error, so it must be called before that query is used
// again.
QString failure(const QSqlQuery &query)
{
    return QStringLiteral("Erro ao ler a contabilização no banco de dados: %1")
        .arg(query.lastError().text());
}

} // namespace

AccountingStore::AccountingStore(QSqlDatabase database)
    : m_db(std::move(database))
{
}

// The company is compared exactly as given, so it must arrive without surrounding blanks; an empty
// one accepts an entry of any company.
core::Expected<AccountingEntry> AccountingStore::storedEntry(const QString &company,
                                                             const QString &entryNumber)
{
    using Result = core::Expected<AccountingEntry>;
    AccountingEntry entry;
    entry.company = company;
    entry.entryNumber = entryNumber;
    entry.stored = true;

    QSqlQuery header(m_db);
    // The left join keeps the entry when its company has no row in EMPRESA; the name is then just
    // empty.
    header.prepare(QStringLiteral(
        "SELECT LC.CDEMPRESA, LC.DTLANCCONT, E.NMEMPRESA FROM LANCCONT LC"
        " LEFT JOIN EMPRESA E ON E.CDEMPRESA = LC.CDEMPRESA WHERE LC.NRLANCCONT = ?"));
    header.addBindValue(entryNumber);
    if (!header.exec())
        return Result::failure(failure(header));
    // The company's name is still looked up here, so the window can show who was asked for beside
    // the notice.
    if (!header.next()) {
        const auto name = companyName(company);
        if (!name)
            return Result::failure(name.error());
        entry.companyName = *name;
        entry.notice = QStringLiteral("Lançamento contábil %1 não encontrado.").arg(entryNumber);
        return entry;
    }
    // Trimmed before comparing, because padding in the column would make equal codes look
    // different.
    const QString storedCompany = header.value(0).toString().trimmed();
    if (!company.isEmpty() && storedCompany != company) {
        const auto name = companyName(company);
        if (!name)
            return Result::failure(name.error());
        entry.companyName = *name;
        entry.notice = QStringLiteral("Lançamento contábil %1 não pertence à empresa %2.")
                           .arg(entryNumber, company);
        return entry;
    }
    // From here on the database's company replaces the requested one, which may have been empty.
    entry.company = storedCompany;
    entry.date = core::sqlDate(header.value(1));
    entry.companyName = header.value(2).toString().trimmed();

    QSqlQuery lines(m_db);
    // The account is left-joined too, so a line whose account is not in CONTCTBL still appears and
    // still counts in the totals.
    lines.prepare(QStringLiteral(
        "SELECT I.NRSEQCTB, I.CDCONTCTBL, C.CDCONTREDU, C.NMCONTCTBL, I.IDDEBCRED, I.VRLANCCTB,"
        " I.CDHISTPADR, I.DSHISTCTB FROM LANCCONTITEM I"
        " LEFT JOIN CONTCTBL C ON C.CDCONTCTBL = I.CDCONTCTBL"
        " WHERE I.NRLANCCONT = ? ORDER BY I.NRSEQCTB"));
    lines.addBindValue(entryNumber);
    if (!lines.exec())
        return Result::failure(failure(lines));
    while (lines.next()) {
        AccountingLine line;
        line.sequence = lines.value(0).toString();
        line.account = lines.value(1).toString().trimmed();
        line.reducedAccount = lines.value(2).toString().trimmed();
        line.accountName = lines.value(3).toString().trimmed();
        // Anything but "C", including null, is read as a debit.
        line.debit = lines.value(4).toString().trimmed().toUpper() != QLatin1String("C");
        line.cents = lines.value(5).toLongLong();
        // Needs the side read just above: "C" with -1250 becomes a debit of 1250, which keeps the
        // amount positive.
        if (line.cents < 0) { // a negative amount is the other side
            line.cents = -line.cents;
            line.debit = !line.debit;
        }
        line.history = lines.value(6).toString().trimmed();
        line.historyText = lines.value(7).toString().trimmed();
        // The item query selects no date, so each line takes the header's.
        line.date = entry.date;
        entry.lines.append(line);
    }

    QSqlQuery rateio(m_db);
    // Ordered by line first, so the shares of one line stay together.
    rateio.prepare(QStringLiteral(
        "SELECT R.NRSEQCTB, R.NRSEQRAT, R.CDFILIAL, F.NMFILIAL, R.CDCENTCUST, CC.NMCENTCUST,"
        " R.VRRATEIO FROM RATEIO R"
        " LEFT JOIN FILIAL F ON F.CDFILIAL = R.CDFILIAL"
        " LEFT JOIN CENTCUST CC ON CC.CDCENTCUST = R.CDCENTCUST"
        " WHERE R.NRLANCCONT = ? ORDER BY R.NRSEQCTB, R.NRSEQRAT"));
    rateio.addBindValue(entryNumber);
    if (!rateio.exec())
        return Result::failure(failure(rateio));
    while (rateio.next()) {
        Apportionment a;
        a.lineSequence = rateio.value(0).toString();
        a.sequence = rateio.value(1).toString();
        a.branch = rateio.value(2).toString().trimmed();
        a.branchName = rateio.value(3).toString().trimmed();
        a.costCentre = rateio.value(4).toString().trimmed();
        a.costCentreName = rateio.value(5).toString().trimmed();
        a.cents = rateio.value(6).toLongLong();
        entry.apportionment.append(a);
    }
    // A header without lines still comes back as an entry, with its apportionment, if any, and
    // this notice.
    if (entry.lines.isEmpty())
        entry.notice = QStringLiteral("Lançamento contábil %1 sem partidas.").arg(entryNumber);
    return entry;
}

// One prepared query serves the whole list, with only the code bound anew. A failure marks that
// error alone and the loop goes on to the next.
void AccountingStore::describeErrors(QList<AccountingError> &errors)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT DSERRO FROM ERROCTB WHERE CDERRO = ?"));
    for (AccountingError &error : errors) {
        query.bindValue(0, error.code);
        if (!query.exec()) {
            error.text = QStringLiteral("(descrição indisponível: %1)").arg(query.lastError().text());
            continue;
        }
        error.text = query.next() ? query.value(0).toString().trimmed()
                                  : QStringLiteral("Erro de contabilização %1 sem descrição cadastrada.").arg(error.code);
        // Releases the result set before the next round binds and executes the same query again.
        query.finish();
    }
}

core::Expected<QString> AccountingStore::companyName(const QString &company)
{
    if (company.isEmpty())
        return QString();
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT NMEMPRESA FROM EMPRESA WHERE CDEMPRESA = ?"));
    query.addBindValue(company);
    if (!query.exec())
        return core::Expected<QString>::failure(failure(query));
    // No row and a null name both give an empty string, which callers show as a company without a
    // name.
    return query.next() ? query.value(0).toString().trimmed() : QString();
}
