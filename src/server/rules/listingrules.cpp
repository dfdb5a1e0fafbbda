#include "server/rules/listingrules.h"

#include "core/framing.h"
#include "core/money.h"
#include "core/sqldate.h"
#include "server/dispatch/arguments.h"
#include "server/rules/codefilter.h"
#include "server/rules/packetencoder.h"
#include "server/rules/packetfields.h"
#include "server/storage/database.h"
#include "server/storage/sqlitereader.h"
#include "server/storage/storageerror.h"

#include <QScopeGuard>
#include <QSqlQuery>


#include <cmath>
#include <type_traits>

namespace server {

QByteArray ListingRules::getLancamentos(const Arguments &args)
{
    args.expectCount(7);
    Criteria c;
    c.from = args.day(0);
    c.to = args.day(1);
    c.valueAbove = args.number(2);
    c.valueBelow = args.number(3);
    c.anyValue = args.text(4) == u"T";
    c.branches = args.text(5);
    c.types = args.text(6);
    return list(c);
}

QByteArray ListingRules::list(const Criteria &c)
{
    const auto fail = [](const QString &text) { return core::ServerResult::fail(text).toCbor().toCbor(); };
    const auto selected = readCodeFilter(c.branches, CodeFilter::Mode::All, QStringLiteral("filiais"));
    if (!selected.ok())
        return fail(selected.error());
    const std::optional<CodeFilter> branches = m_access.restrict(*selected);
    const auto typeFilter = readCodeFilter(c.types, CodeFilter::Mode::All, QStringLiteral("tipos de despesa"));
    if (!typeFilter.ok())
        return fail(typeFilter.error());
    const auto types = readTypeCodes(*typeFilter, QStringLiteral("tipos de despesa"));
    if (!types.ok())
        return fail(types.error());

    // The filter, shared by both ways of reading.
    QString where = QStringLiteral(" WHERE L.DTLANCDESP >= {date} AND L.DTLANCDESP <= {date}");
    QVariantList values{Dialect::dateText(c.from), Dialect::dateText(c.to)};
    if (!c.anyValue) {
        // Strictly between the two bounds, in whole cents: the client widens its bounds by a
        // thousandth, so a typed 10,00 to 20,00 selects both ends.
        const long double lo = std::floor((long double)c.valueAbove * 100.0L) + 1;
        const long double hi = std::ceil((long double)c.valueBelow * 100.0L) - 1;
        const long double limit = 9.0e17L;
        where += QStringLiteral(" AND L.VRLANCDESP >= ? AND L.VRLANCDESP <= ?");
        values << qint64(std::clamp(lo, -limit, limit)) << qint64(std::clamp(hi, -limit, limit));
    }
    if (branches->none() || (typeFilter->mode == CodeFilter::Mode::Codes && types->isEmpty()))
        return PacketEncoder(packetfields::lancamentos()).finish();
    if (!branches->all()) {
        where += QStringLiteral(" AND L.CDFILIAL IN ") + placeholders(branches->codes.size());
        for (const QString &code : branches->codes)
            values << code;
    }
    if (!typeFilter->all()) {
        where += QStringLiteral(" AND L.CDTIPODESP IN ") + placeholders(types->size());
        for (qint64 code : *types)
            values << code;
    }
    where += QStringLiteral(" ORDER BY L.DTLANCDESP, L.NRSEQLANCDESP");

    if (auto encoded = listDirect(where, values))
        return checkedSize(std::move(*encoded));

    PacketEncoder out(packetfields::lancamentos());
    QSqlQuery &q = m_db.run(QStringLiteral(
                                "SELECT L.CDTIPODESP, L.DSLANCDESP, L.CDEMPRESA, E.NMEMPRESA, L.DTLANCDESP,"
                                " COALESCE(L.NRLANCCONT, ''), L.CDFILIAL, F.NMFILIAL, L.CDCENTCUST, C.NMCENTCUST,"
                                " L.VRLANCDESP, T.NMDESPESA, L.NRSEQLANCDESP"
                                " FROM LANCDESP L"
                                " LEFT JOIN EMPRESA E ON E.CDEMPRESA = L.CDEMPRESA"
                                " LEFT JOIN FILIAL F ON F.CDFILIAL = L.CDFILIAL"
                                " LEFT JOIN CENTCUST C ON C.CDCENTCUST = L.CDCENTCUST"
                                " LEFT JOIN TIPODESP T ON T.CDTIPODESP = L.CDTIPODESP")
                                + where,
                            values);
    while (q.next()) {
        out.beginRow(13);
        out.number(double(q.value(0).toLongLong()));
        out.text(q.value(1).toString());
        out.text(q.value(2).toString());
        out.text(q.value(3).toString());
        out.day(core::sqlDate(q.value(4)));
        out.text(q.value(5).toString());
        out.text(q.value(6).toString());
        out.text(q.value(7).toString());
        out.text(q.value(8).toString());
        out.text(q.value(9).toString());
        out.number(core::fromCents(q.value(10).toLongLong()));
        out.text(q.value(11).toString());
        out.number(double(q.value(12).toLongLong()));
        out.endRow();
    }
    q.finish();
    return checkedSize(out.finish());
}

namespace {

// The names of one small table by code, as the wire's UTF-8.
template <typename Key>
QHash<Key, QByteArray> namesOf(Database &db, const QString &sql)
{
    QHash<Key, QByteArray> names;
    auto r = SqliteReader::open(db, sql, {});
    while (r && r->next()) {
        if constexpr (std::is_same_v<Key, qint64>)
            names.insert(r->integer(0), r->utf8(1).toByteArray());
        else
            names.insert(r->utf8(0).toByteArray(), r->utf8(1).toByteArray());
    }
    return names;
}

QByteArrayView nameOf(const QHash<QByteArray, QByteArray> &names, QByteArrayView code)
{
    const auto it = names.constFind(QByteArray::fromRawData(code.data(), code.size()));
    return it == names.constEnd() ? QByteArrayView() : QByteArrayView(it.value());
}

} // namespace

std::optional<QByteArray> ListingRules::listDirect(const QString &where, const QVariantList &values)
{
    auto postings = SqliteReader::open(m_db,
                                       QStringLiteral("SELECT L.CDTIPODESP, L.DSLANCDESP, L.CDEMPRESA, L.DTLANCDESP,"
                                                      " COALESCE(L.NRLANCCONT, ''), L.CDFILIAL, L.CDCENTCUST,"
                                                      " L.VRLANCDESP, L.NRSEQLANCDESP FROM LANCDESP L")
                                           + where,
                                       values);
    if (!postings)
        return std::nullopt;
    // One read transaction: the names and the postings come from the same moment.
    m_db.control(QStringLiteral("BEGIN"));
    const auto endRead = qScopeGuard([&] {
        postings.reset();
        try {
            m_db.control(QStringLiteral("COMMIT"));
        } catch (const StorageError &) {
            m_db.markBroken();
        }
    });
    // The companies, branches, cost centres and types are few and the postings many: their
    // names are looked up here rather than joined in row by row.
    const auto companies = namesOf<QByteArray>(m_db, QStringLiteral("SELECT CDEMPRESA, NMEMPRESA FROM EMPRESA"));
    const auto branches = namesOf<QByteArray>(m_db, QStringLiteral("SELECT CDFILIAL, NMFILIAL FROM FILIAL"));
    const auto centres = namesOf<QByteArray>(m_db, QStringLiteral("SELECT CDCENTCUST, NMCENTCUST FROM CENTCUST"));
    const auto types = namesOf<qint64>(m_db, QStringLiteral("SELECT CDTIPODESP, NMDESPESA FROM TIPODESP"));

    PacketEncoder out(packetfields::lancamentos());
    SqliteReader &r = *postings;
    QHash<QByteArray, QDate> days; // few distinct days, many rows
    while (r.next()) {
        const QByteArrayView company = r.utf8(2);
        out.beginRow(13);
        const qint64 type = r.integer(0);
        out.number(double(type));
        out.utf8Text(r.utf8(1));
        out.utf8Text(company);
        out.utf8Text(nameOf(companies, company));
        if (r.isNull(3)) {
            out.day(QDate());
        } else {
            const QByteArrayView text = r.utf8(3);
            auto it = days.constFind(QByteArray::fromRawData(text.data(), text.size()));
            if (it == days.constEnd())
                it = days.insert(text.toByteArray(), core::sqlDay(QString::fromUtf8(text)));
            out.day(it.value());
        }
        out.utf8Text(r.utf8(4));
        const QByteArrayView branch = r.utf8(5);
        out.utf8Text(branch);
        out.utf8Text(nameOf(branches, branch));
        const QByteArrayView centre = r.utf8(6);
        out.utf8Text(centre);
        out.utf8Text(nameOf(centres, centre));
        out.number(core::fromCents(r.integer(7)));
        const auto typeName = types.constFind(type);
        out.utf8Text(!r.isNull(0) && typeName != types.constEnd() ? QByteArrayView(typeName.value()) : QByteArrayView());
        out.number(double(r.integer(8)));
        out.endRow();
    }
    return out.finish();
}

QByteArray ListingRules::checkedSize(QByteArray encoded)
{
    // A frame holds at most 64 MiB; the client could not read a larger answer.
    if (encoded.size() > qsizetype(core::kMaxFrameSize) - 1024)
        return core::ServerResult::fail(
                   QStringLiteral("A consulta selecionou lançamentos demais para uma resposta; restrinja o período ou os filtros."))
            .toCbor()
            .toCbor();
    return encoded;
}

} // namespace server
