/*
 * Answers the lookup requests by checking the argument count, building one query and packing its
 * rows with the matching column list from packetfields. Cells are positional, so the order in each
 * row must follow that list. Requests that take branches pass them through m_access before any SQL
 * is built. Codes are bound as values, appended in the order their placeholders appear in the
 * text. A selection that matches nothing still returns a packet with its columns and no rows.
 */
#include "server/rules/lookuprules.h"

#include "server/dispatch/arguments.h"
#include "server/rules/codefilter.h"
#include "server/rules/packetfields.h"
#include "server/storage/database.h"

#include <QCborArray>

#include <cmath>

namespace server {

namespace {

// Keeps a database NULL distinct from an empty text, which toString() alone would merge.
QCborValue textOrNull(const QVariant &v)
{
    return v.isNull() ? QCborValue(QCborValue::Null) : QCborValue(v.toString());
}

// Sent as a double because the packets declare their numeric columns as Float.
QCborValue numberOrNull(const QVariant &v)
{
    return v.isNull() ? QCborValue(QCborValue::Null) : QCborValue(double(v.toLongLong()));
}

} // namespace

core::ServerResult LookupRules::getGeral(const Arguments &args)
{
    args.expectCount(0);
    // Only the first row is used, should the table hold more.
    const auto rows = m_db.rows(QStringLiteral("SELECT QTDIAANTLANC, QTDIAAPOLANC FROM PARAMGERAL"));
    QCborArray out;
    // Always one row: without parameters the screens take zero days either side.
    const QVariantList row = rows.isEmpty() ? QVariantList{QVariant(), QVariant()} : rows.first();
    out.append(QCborArray{numberOrNull(row.at(0)), numberOrNull(row.at(1))});
    return core::ServerResult::ok(makePacket(packetfields::geral(), std::move(out)));
}

core::ServerResult LookupRules::getTpDesp(const Arguments &args)
{
    args.expectCount(1);
    const double code = args.number(0);
    // The left joins keep a type that has no account or no standard history; those cells then go
    // out as null.
    QString sql = QStringLiteral(
        "SELECT T.CDTIPODESP, T.NMDESPESA, T.CDHISTPADR, T.CDCONTCTBL, C.NMCONTCTBL, H.DSHISTPADR, T.IDCTBLDESP"
        " FROM TIPODESP T"
        " LEFT JOIN CONTCTBL C ON C.CDCONTCTBL = T.CDCONTCTBL"
        " LEFT JOIN HISTPADR H ON H.CDHISTPADR = T.CDHISTPADR");
    QVariantList values;
    // Zero asks for every type, so no WHERE is added and nothing is bound.
    if (code != 0) {
        // A code that is not a whole number names no type.
        if (code != std::trunc(code) || std::fabs(code) > 1e15)
            return core::ServerResult::ok(makePacket(packetfields::tipoDesp(), {}));
        // The checks above make this cast exact: 3.5, NaN and infinity have already returned an
        // empty list rather than an error.
        sql += QStringLiteral(" WHERE T.CDTIPODESP = ?");
        values << qint64(code);
    }
    sql += QStringLiteral(" ORDER BY T.CDTIPODESP");
    QCborArray out;
    for (const QVariantList &r : m_db.rows(sql, values)) {
        // The empty first cell fills the IDMARCADO column, which has no source in the query; the
        // query's own columns follow one place later.
        out.append(QCborArray{QString(), double(r.at(0).toLongLong()), r.at(1).toString(), textOrNull(r.at(2)),
                              textOrNull(r.at(3)), textOrNull(r.at(4)), textOrNull(r.at(5)), r.at(6).toString()});
    }
    return core::ServerResult::ok(makePacket(packetfields::tipoDesp(), std::move(out)));
}

core::ServerResult LookupRules::getFilial(const Arguments &args)
{
    args.expectCount(1);
    const auto selected = readCodeFilter(args.text(0), CodeFilter::Mode::All, QStringLiteral("filiais"));
    if (!selected.ok())
        return core::ServerResult::fail(selected.error());
    // The selection is narrowed before the query is built, so "T" or an empty text cannot reach
    // past the operator's branches.
    const std::optional<CodeFilter> filter = m_access.restrict(*selected);
    QString sql = QStringLiteral("SELECT F.CDFILIAL, F.NMFILIAL, F.CDEMPRESA, E.NMEMPRESA"
                                 " FROM FILIAL F LEFT JOIN EMPRESA E ON E.CDEMPRESA = F.CDEMPRESA");
    QVariantList values;
    // Must come before the IN clause is built: with no codes, placeholders(0) would give "()",
    // which standard SQL does not accept.
    if (filter->none())
        return core::ServerResult::ok(makePacket(packetfields::filial(), {}));
    if (!filter->all()) {
        sql += QStringLiteral(" WHERE F.CDFILIAL IN ") + placeholders(filter->codes.size());
        for (const QString &c : filter->codes)
            values << c;
    }
    sql += QStringLiteral(" ORDER BY F.CDFILIAL");
    QCborArray out;
    // A branch whose company is not found is still listed, with the company name as empty text
    // instead of null.
    for (const QVariantList &r : m_db.rows(sql, values))
        out.append(QCborArray{QString(), r.at(0).toString(), r.at(1).toString(), r.at(2).toString(),
                              r.at(3).toString()});
    return core::ServerResult::ok(makePacket(packetfields::filial(), std::move(out)));
}

core::ServerResult LookupRules::getCentCustFilial(const Arguments &args)
{
    args.expectCount(2);
    // An empty branch box asks for the cost centres of no branch.
    const auto selected = readCodeFilter(args.text(0), CodeFilter::Mode::None, QStringLiteral("filiais"));
    if (!selected.ok())
        return core::ServerResult::fail(selected.error());
    const std::optional<CodeFilter> branches = m_access.restrict(*selected);
    const auto centres = readCodeFilter(args.text(1), CodeFilter::Mode::None, QStringLiteral("centros de custo"));
    if (!centres.ok())
        return core::ServerResult::fail(centres.error());
    // An empty selection on either side gives an empty list, since a cost centre has to match both
    // filters.
    if (branches->none() || centres->none())
        return core::ServerResult::ok(makePacket(packetfields::centCustFilial(), {}));
    // DISTINCT lists a cost centre once even when several selected branches share it. The constant
    // condition lets each optional filter below start with AND, whichever of them is present.
    QString sql = QStringLiteral("SELECT DISTINCT CF.CDCENTCUST, CC.NMCENTCUST"
                                 " FROM CENTCUSTFIL CF JOIN CENTCUST CC ON CC.CDCENTCUST = CF.CDCENTCUST"
                                 " WHERE 1 = 1");
    QVariantList values;
    if (!branches->all()) {
        sql += QStringLiteral(" AND CF.CDFILIAL IN ") + placeholders(branches->codes.size());
        for (const QString &c : branches->codes)
            values << c;
    }
    // Centre codes are appended after the branch codes, as their placeholders are: branches 01 and
    // 02 with centre 10 bind 01, 02, 10. Swapping the two blocks' values alone would compare
    // branches with centres.
    if (!centres->all()) {
        sql += QStringLiteral(" AND CF.CDCENTCUST IN ") + placeholders(centres->codes.size());
        for (const QString &c : centres->codes)
            values << c;
    }
    sql += QStringLiteral(" ORDER BY CF.CDCENTCUST");
    QCborArray out;
    for (const QVariantList &r : m_db.rows(sql, values))
        out.append(QCborArray{QString(), r.at(0).toString(), r.at(1).toString()});
    return core::ServerResult::ok(makePacket(packetfields::centCustFilial(), std::move(out)));
}

} // namespace server
