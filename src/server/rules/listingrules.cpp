#include "server/rules/listingrules.h"

#include "core/framing.h"
#include "core/money.h"
#include "server/dispatch/arguments.h"
#include "server/rules/codefilter.h"
#include "server/rules/packetencoder.h"
#include "server/rules/packetfields.h"
#include "server/storage/database.h"
#include "server/storage/sqlitereader.h"


#include <cmath>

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
    const auto branches = readCodeFilter(c.branches, CodeFilter::Mode::All, QStringLiteral("filiais"));
    if (!branches.ok())
        return fail(branches.error());
    const auto typeFilter = readCodeFilter(c.types, CodeFilter::Mode::All, QStringLiteral("tipos de despesa"));
    if (!typeFilter.ok())
        return fail(typeFilter.error());
    const auto types = readTypeCodes(*typeFilter, QStringLiteral("tipos de despesa"));
    if (!types.ok())
        return fail(types.error());

    QString sql = QStringLiteral(
        "SELECT L.CDTIPODESP, L.DSLANCDESP, L.CDEMPRESA, E.NMEMPRESA, L.DTLANCDESP,"
        " COALESCE(L.NRLANCCONT, ''), L.CDFILIAL, F.NMFILIAL, L.CDCENTCUST, C.NMCENTCUST,"
        " L.VRLANCDESP, T.NMDESPESA, L.NRSEQLANCDESP"
        " FROM LANCDESP L"
        " LEFT JOIN EMPRESA E ON E.CDEMPRESA = L.CDEMPRESA"
        " LEFT JOIN FILIAL F ON F.CDFILIAL = L.CDFILIAL"
        " LEFT JOIN CENTCUST C ON C.CDCENTCUST = L.CDCENTCUST"
        " LEFT JOIN TIPODESP T ON T.CDTIPODESP = L.CDTIPODESP"
        " WHERE L.DTLANCDESP >= {date} AND L.DTLANCDESP <= {date}");
    QVariantList values{Dialect::dateText(c.from), Dialect::dateText(c.to)};
    if (!c.anyValue) {
        // Strictly between the two bounds, in whole cents: the client widens its bounds by a
        // thousandth, so a typed 10,00 to 20,00 selects both ends.
        const long double lo = std::floor((long double)c.valueAbove * 100.0L) + 1;
        const long double hi = std::ceil((long double)c.valueBelow * 100.0L) - 1;
        const long double limit = 9.0e17L;
        sql += QStringLiteral(" AND L.VRLANCDESP >= ? AND L.VRLANCDESP <= ?");
        values << qint64(std::clamp(lo, -limit, limit)) << qint64(std::clamp(hi, -limit, limit));
    }
    if (branches->none() || (typeFilter->mode == CodeFilter::Mode::Codes && types->isEmpty()))
        return PacketEncoder(packetfields::lancamentos()).finish();
    if (!branches->all()) {
        sql += QStringLiteral(" AND L.CDFILIAL IN ") + placeholders(branches->codes.size());
        for (const QString &code : branches->codes)
            values << code;
    }
    if (!typeFilter->all()) {
        sql += QStringLiteral(" AND L.CDTIPODESP IN ") + placeholders(types->size());
        for (qint64 code : *types)
            values << code;
    }
    sql += QStringLiteral(" ORDER BY L.DTLANCDESP, L.NRSEQLANCDESP");

    PacketEncoder out(packetfields::lancamentos());
    if (auto direct = SqliteReader::open(m_db, sql, values)) {
        SqliteReader &r = *direct;
        QHash<QByteArray, QDate> days; // few distinct days, many rows
        while (r.next()) {
            out.beginRow(13);
            out.number(double(r.integer(0)));
            out.utf8Text(r.utf8(1));
            out.utf8Text(r.utf8(2));
            out.utf8Text(r.utf8(3));
            if (r.isNull(4)) {
                out.day(QDate());
            } else {
                const QByteArrayView text = r.utf8(4);
                auto it = days.constFind(text.toByteArray());
                if (it == days.constEnd())
                    it = days.insert(text.toByteArray(), Dialect::parseDay(QString::fromUtf8(text)));
                out.day(it.value());
            }
            out.utf8Text(r.utf8(5));
            out.utf8Text(r.utf8(6));
            out.utf8Text(r.utf8(7));
            out.utf8Text(r.utf8(8));
            out.utf8Text(r.utf8(9));
            out.number(core::fromCents(r.integer(10)));
            out.utf8Text(r.utf8(11));
            out.number(double(r.integer(12)));
            out.endRow();
        }
        direct.reset();
        return checkedSize(out.finish());
    }
    QSqlQuery &q = m_db.run(sql, values);
    while (q.next()) {
        out.beginRow(13);
        out.number(double(q.value(0).toLongLong()));
        out.text(q.value(1).toString());
        out.text(q.value(2).toString());
        out.text(q.value(3).toString());
        out.day(Dialect::dateFrom(q.value(4)));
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
