/*
 * Fills a database with reproducible cash movements and, on its own path, works out from the
 * stored rows the balances a cash book over them has to show. generate() writes everything in one
 * transaction, through statements prepared once and run for each row. expectedBooks() reads the
 * movements back without filter or order in the SQL, then selects, sorts and sums them in memory.
 * Small helpers bridge the two ways dates are stored and turn a failed statement into an
 * exception. Amounts stay whole cents throughout, and brl() turns them into text.
 */
#include "cashbookfixture.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <tuple>
#include <map>
#include <stdexcept>

namespace cashbook {

namespace {

// Accepts a date column as a date, a timestamp or text. Text is cut to its first ten characters,
// so "2025-03-07 09:00:00" gives 7 March 2025. Text that does not parse gives an invalid date,
// which compares lower than every valid one.
QDate dateOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

bool selected(const QString &selection, const QString &code)
{
    // Splitting first makes the match one of whole codes: "0001,0003" selects "0001" but not
    // "000". Spaces around a comma are not trimmed.
    return selection == u"T" || selection.split(u',').contains(code);
}

bool isPostgres(const QSqlDatabase &db)
{
    return db.driverName().startsWith(u"QPSQL");
}

QVariant dateValue(const QSqlDatabase &db, const QDate &d)
{
    // SQLite has no date type of its own; ISO text keeps date order when compared as text.
    return isPostgres(db) ? QVariant(d) : QVariant(d.toString(Qt::ISODate));
}

QVariant stampValue(const QSqlDatabase &db, const QDateTime &t)
{
    return isPostgres(db) ? QVariant(t) : QVariant(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// Binds by position, so the values must follow the order of the placeholders, one for each.
void run(QSqlQuery &q, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

QSqlQuery prepared(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    return q;
}

} // namespace

std::vector<Book> expectedBooks(const QSqlDatabase &db, const QString &branches, const QString &centres,
                                const QDate &from, const QDate &to)
{
    struct Raw
    {
        QString branch, centre;
        Line line;
    };
    std::vector<Raw> raw;
    // Both statements return their columns in the same positions, so one loop can read either
    // table. The number is the rank within a day: allotments come before postings.
    const struct
    {
        const char *sql;
        int order;
    } sources[] = {
        {"SELECT CDFILIAL, CDCENTCUST, DTSUPR, NRSEQSUPR, VRSUPR FROM SUPRCAIXA", 1},
        {"SELECT CDFILIAL, CDCENTCUST, DTLANCDESP, NRSEQLANCDESP, VRLANCDESP FROM LANCDESP", 2},
    };
    for (const auto &src : sources) {
        QSqlQuery q(db);
        if (!q.exec(QString::fromLatin1(src.sql)))
            throw std::runtime_error(q.lastError().text().toStdString());
        while (q.next()) {
            Raw r;
            r.branch = q.value(0).toString();
            r.centre = q.value(1).toString();
            r.line.date = dateOf(q.value(2));
            r.line.order = src.order;
            r.line.seq = q.value(3).toLongLong();
            // Just one of the two amounts is set and the other stays 0, so entry minus exit is the
            // signed movement.
            const qint64 v = q.value(4).toLongLong();
            (src.order == 1 ? r.line.entry : r.line.exit) = v;
            raw.push_back(r);
        }
    }

    // The map's key order gives the result its order by branch, then cost centre.
    std::map<std::pair<QString, QString>, Book> books;
    for (const Raw &r : raw) {
        // This test comes before the map lookup, which creates a book on first use: a cash whose
        // movements all fall after `to` gets no book, while one with earlier movements only gets a
        // book without lines.
        if (!selected(branches, r.branch) || !selected(centres, r.centre) || r.line.date > to)
            continue;
        Book &b = books[{r.branch, r.centre}];
        b.branch = r.branch;
        b.centre = r.centre;
        // With 2000 allotted and 500 posted before `from`, the book opens at 1500 and neither row
        // becomes a line.
        if (r.line.date < from)
            b.opening += r.line.entry - r.line.exit;
        else
            b.lines.push_back(r.line);
    }
    std::vector<Book> out;
    for (auto &[key, b] : books) {
        // The rows arrive in no promised order. Sorting by day, then rank, then sequence number
        // makes each running balance well defined.
        std::sort(b.lines.begin(), b.lines.end(), [](const Line &x, const Line &y) {
            return std::tie(x.date, x.order, x.seq) < std::tie(y.date, y.order, y.seq);
        });
        // An opening of 1500 followed by an entry of 1000 and an exit of 700 gives balances 2500
        // and 1800, and closes at 1800. Without lines, closing equals opening.
        qint64 balance = b.opening;
        for (const Line &l : b.lines) {
            balance += l.entry - l.exit;
            b.entries += l.entry;
            b.exits += l.exit;
            b.balances.push_back(balance);
        }
        b.closing = balance;
        out.push_back(b);
    }
    return out;
}

Generated generate(const QSqlDatabase &db, const GenerateOptions &o)
{
    // A copy of a QSqlDatabase refers to the same connection; it is needed because transaction()
    // and commit() are not const.
    QSqlDatabase conn = db;
    if (!conn.transaction())
        throw std::runtime_error(conn.lastError().text().toStdString());
    // The same options and seed repeat the same data. An added, removed or moved draw changes the
    // values that follow it.
    QRandomGenerator rng(o.seed);
    Generated g;

    static const char *const branchNames[] = {"Loja Centro", "Loja Norte", "Depósito Sul", "Filial Oeste",
                                              "Loja Shopping", "Escritório Leste"};
    static const char *const centreNames[] = {"Administrativo", "Comercial", "Logística", "Oficina", "Financeiro"};
    static const char *const typeNames[] = {"Combustível", "Material de escritório", "Alimentação e café",
                                            "Serviços de entrega", "Manutenção predial", "Taxas e emolumentos fiscais"};
    static const char *const descriptions[] = {"NF 4512 - Posto Boa Viagem", "Recibo d'Ávila Transportes",
                                               "Gráfica Confiança - impressos", "Conserto do ar-condicionado",
                                               "Táxi para o cartório", "Lanche da equipe \"plantão\"",
                                               "Certidão fiscal da filial", "Chaveiro - cópia de chaves"};

    QSqlQuery company = prepared(db, QStringLiteral("INSERT INTO EMPRESA (CDEMPRESA, NMEMPRESA) VALUES (?, ?)"));
    QSqlQuery branch = prepared(db, QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL, CDEMPRESA, DTPROC) VALUES (?, ?, ?, ?)"));
    QSqlQuery centre = prepared(db, QStringLiteral("INSERT INTO CENTCUST (CDCENTCUST, NMCENTCUST) VALUES (?, ?)"));
    QSqlQuery link = prepared(db, QStringLiteral("INSERT INTO CENTCUSTFIL (CDFILIAL, CDCENTCUST) VALUES (?, ?)"));
    QSqlQuery type = prepared(db, QStringLiteral("INSERT INTO TIPODESP (CDTIPODESP, NMDESPESA, IDCTBLDESP) VALUES (?, ?, 'N')"));
    QSqlQuery allot = prepared(db, QStringLiteral("INSERT INTO SUPRCAIXA (NRSEQSUPR, CDFILIAL, CDCENTCUST, DTSUPR, DSSUPR, VRSUPR) VALUES (?, ?, ?, ?, ?, ?)"));
    QSqlQuery post = prepared(db, QStringLiteral("INSERT INTO LANCDESP (NRSEQLANCDESP, CDTIPODESP, DSLANCDESP, CDEMPRESA, CDFILIAL, CDCENTCUST, DTLANCDESP, VRLANCDESP, DTINCLUSAO, CDOPERADOR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));

    // Capped by the names at hand: asking for 8 centres gives 5. The centres are created once and
    // linked to each branch below.
    const int centreCount = std::min(o.centresPerBranch, int(std::size(centreNames)));
    for (int c = 0; c < centreCount; ++c) {
        const QString code = QStringLiteral("%1").arg(c + 1, 4, 10, QChar(u'0'));
        run(centre, {code, QString::fromUtf8(centreNames[c])});
        g.centres.append(code);
    }
    for (int t = 0; t < int(std::size(typeNames)); ++t)
        run(type, {t + 1, QString::fromUtf8(typeNames[t])});

    // Both sequences run on across companies and branches, so no number is used twice within a
    // table.
    qint64 allotSeq = 0;
    qint64 postSeq = 0;
    int nameIndex = 0;
    for (int e = 0; e < o.companies; ++e) {
        const QString companyCode = QStringLiteral("%1").arg(e + 1, 2, 10, QChar(u'0'));
        run(company, {companyCode, QStringLiteral("Comercial Exemplo %1 Ltda.").arg(e + 1)});
        for (int b = 0; b < o.branchesPerCompany; ++b) {
            // Branch 1 of company "02" becomes "0201", which keeps branch codes distinct between
            // companies.
            const QString code = QStringLiteral("%1%2").arg(companyCode).arg(b + 1, 2, 10, QChar(u'0'));
            run(branch, {code, QString::fromUtf8(branchNames[nameIndex++ % int(std::size(branchNames))]), companyCode,
                         dateValue(db, o.last)});
            g.branches.append(code);
            for (const QString &cc : g.centres) {
                run(link, {code, cc});
                // Each pair of branch and cost centre is a cash of its own, starting empty.
                qint64 balance = 0;
                for (QDate d = o.first; d <= o.last; d = d.addDays(1)) {
                    // The first day counts even in mid-month, so a cash has money before its first
                    // posting. Other days get an extra allotment about once in 40.
                    if (d.day() == 1 || d == o.first || (rng.bounded(40) == 0)) {
                        const qint64 value = (150000 + qint64(rng.bounded(650000))) * o.allotmentFactor + (rng.bounded(4) == 0 ? 99 : 0);
                        run(allot, {++allotSeq, code, cc, dateValue(db, d),
                                    QStringLiteral("Suprimento %1/%2").arg(d.month(), 2, 10, QChar(u'0')).arg(d.year()), value});
                        balance += value;
                        ++g.allotments;
                    }
                    // The fraction is the chance of one more posting: 0.6 gives one on about 60%
                    // of days, 2.25 gives two and a third on about a quarter of them.
                    int count = int(o.postingsPerDay);
                    const double frac = o.postingsPerDay - count;
                    if (frac > 0 && rng.generateDouble() < frac)
                        ++count;
                    for (int k = 0; k < count && balance > 0; ++k) {
                        // The cap keeps the cash from going below zero: with 5000 left, a draw of
                        // 30000 posts 5000 and ends the day's loop.
                        const qint64 value = std::min<qint64>(balance, 100 + qint64(rng.bounded(90000)));
                        // Matches the type codes inserted above, which start at 1.
                        const int tp = 1 + int(rng.bounded(int(std::size(typeNames))));
                        run(post, {++postSeq, tp, QString::fromUtf8(descriptions[rng.bounded(int(std::size(descriptions)))]),
                                   companyCode, code, cc, dateValue(db, d), value,
                                   stampValue(db, QDateTime(d, QTime(9, 0))), QStringLiteral("gerador")});
                        balance -= value;
                        ++g.postings;
                    }
                }
            }
        }
    }
    if (!conn.commit())
        throw std::runtime_error(conn.lastError().text().toStdString());
    return g;
}

QString brl(qint64 cents)
{
    const bool negative = cents < 0;
    // Negating as unsigned also works for the lowest qint64, whose magnitude does not fit in a
    // qint64.
    const quint64 m = negative ? quint64(0) - quint64(cents) : quint64(cents);
    QString whole = QString::number(m / 100);
    // Works from the right so that earlier insertions do not shift later ones: "1234567" becomes
    // "1234.567", then "1.234.567". Three digits or fewer get no point.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u'.');
    // Cents are padded to two digits, so -5 gives "-0,05".
    return (negative ? QStringLiteral("-") : QString()) + whole + u',' + QStringLiteral("%1").arg(int(m % 100), 2, 10, QChar(u'0'));
}

} // namespace cashbook
