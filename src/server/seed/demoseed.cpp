/*
 * Fills an empty database with demo companies, accounts, branches, cost centres, expense types,
 * periods, cash allotments and postings, in one write transaction. Master data goes in first,
 * because the post lambda reads branches, types and cost centres back through PostingStore to
 * build the accounting entries. Postings are written by the store directly and not through
 * PostingRules, so no period, balance or rights check runs on them. Dates are derived from the day
 * passed in and not fixed. At the end the posting counter is moved to the last number used.
 */
#include "server/seed/demoseed.h"

#include "server/dispatch/sessioninfo.h"
#include "server/rules/accountinggenerator.h"
#include "server/rules/postingstore.h"
#include "server/storage/database.h"
#include "server/storage/numbering.h"
#include "server/storage/transaction.h"

namespace server {

namespace {

// One demo expense. Texts are UTF-8 and amounts whole cents, so 18950 is R$ 189,50. branch and
// costCentre must be a pair in the links table of seedIfEmpty, and type a code in its types table,
// since post dereferences the lookups without a test.
struct DemoPosting
{
    const char *branch;
    const char *costCentre;
    int type;
    int dayOffset; // from the processing date
    qint64 cents;
    const char *description;
};

// Type 9 has no account and is left out: its postings cannot be accounted.
const DemoPosting kPostings[] = {
    {"0001", "0001", 1, -25, 18950, "Compra de papel A4 e cartuchos de toner"},
    {"0001", "0001", 5, -24, 4720, "Envio de contratos por Sedex"},
    {"0001", "0002", 4, -23, 23480, "Almoço com a equipe de vendas"},
    {"0001", "0003", 2, -22, 31200, "Abastecimento do caminhão de entregas"},
    {"0001", "0002", 8, -21, 5690, "Corrida por aplicativo até cliente no Barreiro"},
    {"0001", "0003", 7, -20, 12740, "Produtos de limpeza para o depósito"},
    {"0001", "0001", 10, -19, 50000, "Adiantamento de viagem ao vendedor Carlos"},
    {"0001", "0002", 3, -18, 87630, "Passagem aérea Belo Horizonte - São Paulo"},
    {"0002", "0001", 1, -17, 9310, "Pastas, canetas e grampos"},
    {"0002", "0002", 4, -16, 15800, "Lanche na reunião com fornecedores"},
    {"0002", "0004", 6, -15, 20000, "Troca de lâmpadas e reatores do galpão"},
    {"0002", "0001", 5, -14, 3850, "Malote bancário semanal"},
    {"0002", "0002", 2, -13, 27540, "Combustível do carro da equipe comercial"},
    {"0002", "0004", 6, -8, 15000, "Reparo da porta de enrolar"},
    {"0003", "0001", 1, -25, 14320, "Resmas de papel e envelopes timbrados"},
    {"0003", "0005", 5, -22, 6180, "Envio de boletos por carta registrada"},
    {"0003", "0006", 3, -20, 64500, "Hospedagem para treinamento em Campinas"},
    {"0003", "0001", 4, -18, 19870, "Café da manhã da diretoria"},
    {"0003", "0005", 8, -16, 4330, "Táxi até o banco para entrega de documentos"},
    {"0003", "0006", 7, -12, 8990, "Limpeza da sala de servidores"},
    {"0003", "0001", 6, -9, 45000, "Conserto do ar-condicionado da recepção"},
    {"0003", "0005", 10, -7, 30000, "Adiantamento ao tesoureiro para despesas miúdas"},
    {"0004", "0002", 2, -24, 29860, "Abastecimento do veículo de visitas"},
    {"0004", "0003", 1, -21, 7640, "Etiquetas e fitas para expedição"},
    {"0004", "0005", 4, -19, 12450, "Refeição da equipe no fechamento do mês"},
    {"0004", "0002", 3, -17, 112000, "Passagens Ribeirão Preto - Brasília"},
    {"0004", "0003", 7, -14, 15670, "Material de limpeza para o armazém"},
    {"0004", "0005", 5, -11, 2900, "Postagem de notificações a clientes"},
    {"0004", "0002", 8, -6, 6420, "Transporte por aplicativo para feira regional"},
    {"0001", "0001", 4, -5, 8760, "Lanche do plantão de sábado"},
    {"0001", "0003", 6, -4, 33300, "Pintura da área de carga e descarga"},
    {"0002", "0001", 7, -3, 5480, "Sacos de lixo e desinfetante"},
    {"0003", "0006", 1, -2, 11990, "Cabos de rede e etiquetas para o CPD"},
    {"0004", "0003", 2, -1, 24330, "Diesel da empilhadeira"},
    {"0001", "0002", 5, 0, 2750, "Envio de amostras a cliente"},
    {"0003", "0001", 8, 1, 3980, "Corrida de táxi para o cartório"},
};

// In the closed period: shown in the list, refused on deletion.
const DemoPosting kClosedPeriodPostings[] = {
    {"0001", "0001", 1, 0, 21500, "Compra de suprimentos de informática"},
    {"0003", "0005", 5, 0, 5470, "Correspondência de cobrança do trimestre"},
};

} // namespace

bool DemoSeed::seedIfEmpty(Database &db, const QDate &today)
{
    WriteTransaction tx(db);
    // Of two servers seeding the same database at once, the second waits here until the first
    // one's transaction ends, and its count then finds the companies. The lock is released with
    // the transaction.
    if (db.isPostgres())
        db.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(5620002)"));
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPRESA")).toLongLong() > 0)
        return false;

    const QDate proc = processingDate(today);
    const QDate month(today.year(), today.month(), 1);
    // For a day in May, month is 1 May and closedMonth 1 February, the one period seeded as closed
    // below.
    const QDate closedMonth = month.addMonths(-3);
    const auto run = [&](const QString &sql, const QVariantList &values) { db.exec(sql, values); };

    // std::pair{...} deduces const char * for both members, so names of different length still
    // give the same type and can share one list.
    for (const auto &[code, name] : {std::pair{"01", "Comercial Horizonte Ltda."},
                                     std::pair{"02", "Distribuidora Vale Verde S.A."}})
        run(QStringLiteral("INSERT INTO EMPRESA (CDEMPRESA, NMEMPRESA) VALUES (?, ?)"),
            {QString::fromUtf8(code), QString::fromUtf8(name)});

    struct Account { const char *code; const char *name; const char *reduced; };
    // Branches (cash) and types (account) refer to these codes by text, so a code changed here
    // must be changed there too.
    const Account accounts[] = {
        {"1.1.01.001", "Caixa - Matriz Belo Horizonte", "1001"},
        {"1.1.01.002", "Caixa - Filial Contagem", "1002"},
        {"1.1.01.003", "Caixa - Matriz Campinas", "1003"},
        {"1.1.01.004", "Caixa - Filial Ribeirão Preto", "1004"},
        {"1.1.03.001", "Adiantamentos a empregados", "1301"},
        {"3.1.01.001", "Material de expediente", "3101"},
        {"3.1.01.002", "Combustíveis e lubrificantes", "3102"},
        {"3.1.01.003", "Viagens e estadias", "3103"},
        {"3.1.01.004", "Refeições e lanches", "3104"},
        {"3.1.01.005", "Correios e telégrafos", "3105"},
        {"3.1.01.006", "Manutenção e reparos de imóveis", "3106"},
        {"3.1.01.007", "Limpeza e conservação", "3107"},
        {"3.1.01.008", "Conduções e transportes urbanos", "3108"},
    };
    for (const Account &a : accounts)
        run(QStringLiteral("INSERT INTO CONTCTBL (CDCONTCTBL, NMCONTCTBL, CDCONTREDU) VALUES (?, ?, ?)"),
            {QString::fromUtf8(a.code), QString::fromUtf8(a.name), QString::fromUtf8(a.reduced)});

    struct Branch { const char *code; const char *name; const char *company; const char *cash; };
    const Branch branches[] = {
        {"0001", "Matriz Belo Horizonte", "01", "1.1.01.001"},
        {"0002", "Filial Contagem", "01", "1.1.01.002"},
        {"0003", "Matriz Campinas", "02", "1.1.01.003"},
        {"0004", "Filial Ribeirão Preto", "02", "1.1.01.004"},
    };
    // The four branches start with the same processing date, the day from which the offsets in
    // kPostings are counted.
    for (const Branch &b : branches)
        run(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL, CDEMPRESA, DTPROC, CDCONTCAIXA)"
                           " VALUES (?, ?, ?, {date}, ?)"),
            {QString::fromUtf8(b.code), QString::fromUtf8(b.name), QString::fromUtf8(b.company),
             Dialect::dateText(proc), QString::fromUtf8(b.cash)});

    for (const auto &[code, name] : {std::pair{"0001", "Administração"}, std::pair{"0002", "Comercial"},
                                     std::pair{"0003", "Logística"}, std::pair{"0004", "Manutenção"},
                                     std::pair{"0005", "Financeiro"}, std::pair{"0006", "Tecnologia da Informação"}})
        run(QStringLiteral("INSERT INTO CENTCUST (CDCENTCUST, NMCENTCUST) VALUES (?, ?)"),
            {QString::fromUtf8(code), QString::fromUtf8(name)});

    // Branch first, cost centre second: {"0002", "0004"} links Filial Contagem to Manutenção.
    // Codes 0001 to 0004 exist both as branches and as cost centres, so swapped members can still
    // look like a valid pair.
    const std::pair<const char *, const char *> links[] = {
        {"0001", "0001"}, {"0001", "0002"}, {"0001", "0003"}, {"0002", "0001"}, {"0002", "0002"}, {"0002", "0004"},
        {"0003", "0001"}, {"0003", "0005"}, {"0003", "0006"}, {"0004", "0002"}, {"0004", "0003"}, {"0004", "0005"},
    };
    for (const auto &[branch, cc] : links)
        run(QStringLiteral("INSERT INTO CENTCUSTFIL (CDFILIAL, CDCENTCUST) VALUES (?, ?)"),
            {QString::fromUtf8(branch), QString::fromUtf8(cc)});

    for (const auto &[code, text] : {std::pair{"001", "Pagamento de despesa"},
                                     std::pair{"002", "Despesa com veículos e transporte"},
                                     std::pair{"003", "Despesa com viagem"},
                                     std::pair{"004", "Despesa com alimentação"},
                                     std::pair{"005", "Despesa com manutenção e conservação"}})
        run(QStringLiteral("INSERT INTO HISTPADR (CDHISTPADR, DSHISTPADR) VALUES (?, ?)"),
            {QString::fromUtf8(code), QString::fromUtf8(text)});

    struct Type { int code; const char *name; const char *account; const char *history; const char *accounted; };
    // Type 10 is the one marked N, so post stores its two postings without an accounting entry.
    const Type types[] = {
        {1, "Material de escritório", "3.1.01.001", "001", "S"},
        {2, "Combustível e lubrificantes", "3.1.01.002", "002", "S"},
        {3, "Passagens e hospedagem", "3.1.01.003", "003", "S"},
        {4, "Alimentação e refeições", "3.1.01.004", "004", "S"},
        {5, "Correios e malotes", "3.1.01.005", "001", "S"},
        {6, "Manutenção predial", "3.1.01.006", "005", "S"},
        {7, "Limpeza e conservação", "3.1.01.007", "005", "S"},
        {8, "Táxi e transporte por aplicativo", "3.1.01.008", "002", "S"},
        {9, "Despesas diversas", nullptr, "001", "S"},
        {10, "Adiantamento a funcionários", "1.1.03.001", "001", "N"},
    };
    for (const Type &t : types)
        run(QStringLiteral("INSERT INTO TIPODESP (CDTIPODESP, NMDESPESA, CDCONTCTBL, CDHISTPADR, IDCTBLDESP)"
                           " VALUES (?, ?, ?, ?, ?)"),
            {t.code, QString::fromUtf8(t.name),
             t.account ? QVariant(QString::fromUtf8(t.account)) : QVariant(QMetaType::fromType<QString>()),
             QString::fromUtf8(t.history), QString::fromUtf8(t.accounted)});

    for (const char *company : {"01", "02"}) {
        // Six months for each company, from three back to two ahead. The oldest, closedMonth, gets
        // F and the others A.
        for (int m = -3; m <= 2; ++m) {
            const QDate start = month.addMonths(m);
            // A period ends on the day before the next month starts, which gets month lengths and
            // leap years right: 1 February plus one month, less one day, is 28 or 29 February.
            run(QStringLiteral("INSERT INTO CONTOPECTBL (CDEMPRESA, DTINICCTBL, DTFINACCTBL, IDSITUACAO)"
                               " VALUES (?, {date}, {date}, ?)"),
                {QString::fromUtf8(company), Dialect::dateText(start),
                 Dialect::dateText(start.addMonths(1).addDays(-1)),
                 m == -3 ? QStringLiteral("F") : QStringLiteral("A")});
        }
    }

    // An UPDATE, so it takes effect only if PARAMGERAL already holds a row; unlike the other
    // tables, it gets no row here.
    run(QStringLiteral("UPDATE PARAMGERAL SET QTDIAANTLANC = ?, QTDIAAPOLANC = ?"), {30, 30});

    qint64 allotment = 0;
    const auto allot = [&](const char *branch, const char *cc, const QDate &day, qint64 cents, const QString &text) {
        run(QStringLiteral("INSERT INTO SUPRCAIXA (NRSEQSUPR, CDFILIAL, CDCENTCUST, DTSUPR, DSSUPR, VRSUPR)"
                           " VALUES (?, ?, ?, {date}, ?, ?)"),
            {++allotment, QString::fromUtf8(branch), QString::fromUtf8(cc), Dialect::dateText(day), text, cents});
    };
    for (const auto &[branch, cc] : links) {
        // The two postings on this pair are dated 15 and 8 days before the processing date, after
        // the allotment at 20 days: 50000 - 20000 - 15000 = 15000 cents. Without the continue, the
        // general allotments below would raise that balance.
        if (qstrcmp(branch, "0002") == 0 && qstrcmp(cc, "0004") == 0) {
            // Kept tight on purpose: R$ 500,00 in, R$ 350,00 spent, R$ 150,00 left.
            allot(branch, cc, proc.addDays(-20), 50000, QStringLiteral("Suprimento de caixa para manutenção"));
            continue;
        }
        // The first allotment falls on day 1 of the closed month, ahead of the postings there on
        // day 15; the second, 28 days back, comes before the earliest offset, -25. Together the
        // three give 1000000 cents, R$ 10.000,00, per pair.
        allot(branch, cc, closedMonth, 300000, QStringLiteral("Suprimento inicial de caixa"));
        allot(branch, cc, proc.addDays(-28), 500000, QStringLiteral("Suprimento mensal de caixa"));
        allot(branch, cc, proc.addDays(-10), 200000, QStringLiteral("Reforço de caixa"));
    }

    PostingStore store(db);
    Numbering numbering(db);
    qint64 sequence = 0;
    // Does the writing part of PostingRules::insertRow: look up, then insert with an entry, or
    // without one for an unaccounted type. The day is a parameter because the two lists count from
    // different dates.
    const auto post = [&](const DemoPosting &d, const QDate &day) {
        Posting p;
        // Counts up across both lists: the two closed-period postings get 1 and 2, the 36 others 3
        // to 38.
        p.sequence = ++sequence;
        p.type = d.type;
        p.description = QString::fromUtf8(d.description);
        p.branch = QString::fromUtf8(d.branch);
        p.costCentre = QString::fromUtf8(d.costCentre);
        p.day = day;
        p.cents = d.cents;
        const BranchInfo branch = *store.branch(p.branch);
        const TypeInfo type = *store.type(p.type);
        // Taken from the branch, so posting and branch agree on the company, as insertRow demands
        // of a client's posting.
        p.company = branch.company;
        const QString ccName = *store.lockCostCentreOfBranch(p.branch, p.costCentre);
        if (!type.accounted) {
            store.insert(p, QString(), QStringLiteral("DEMO"));
            return;
        }
        const QString entry = PostingStore::entryNumberText(numbering.next(Numbering::Counter::AccountingEntry));
        store.insert(p, entry, QStringLiteral("DEMO"));
        store.insertAccounting(p, entry, AccountingGenerator::generate(p, type, branch, ccName));
    };
    for (const DemoPosting &d : kClosedPeriodPostings)
        post(d, closedMonth.addDays(14));
    // Offset 0 falls on the processing date itself and 1 on the day after it.
    for (const DemoPosting &d : kPostings)
        post(d, proc.addDays(d.dayOffset));
    // Without this the counter would not know of the 38 numbers given out here, and numbers it
    // issued later could meet these and be refused by PostingRules as used.
    numbering.advanceTo(Numbering::Counter::Posting, sequence);
    tx.commit();
    return true;
}

} // namespace server
