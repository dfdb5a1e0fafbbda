#include "server/rules/listingrules.h"

#include "core/framing.h"
#include "core/money.h"
#include "server/dispatch/arguments.h"
#include "server/rules/codefilter.h"
#include "core/packetencoder.h"
#include "server/rules/packetfields.h"
#include "server/storage/database.h"
#include "server/storage/postinglistreader.h"
#include "server/storage/storageerror.h"

#include <QLocale>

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

    PostingListReader::Filter filter;
    filter.from = c.from;
    filter.to = c.to;
    if (!c.anyValue) {
        // Strictly between the two bounds, in whole cents: the client widens its bounds by a
        // thousandth, so a typed 10,00 to 20,00 selects both ends.
        const long double lo = std::floor((long double)c.valueAbove * 100.0L) + 1;
        const long double hi = std::ceil((long double)c.valueBelow * 100.0L) - 1;
        const long double limit = 9.0e17L;
        filter.cents = std::make_pair(qint64(std::clamp(lo, -limit, limit)), qint64(std::clamp(hi, -limit, limit)));
    }
    if (branches->none() || (typeFilter->mode == CodeFilter::Mode::Codes && types->isEmpty()))
        return core::PacketEncoder(packetfields::lancamentos()).finish();
    if (!branches->all())
        filter.branches = branches->codes;
    if (!typeFilter->all())
        filter.types = *types;
    return encode(filter);
}

namespace {

// The names of one small table by code, as the wire's UTF-8.
template <typename Key>
QHash<Key, QByteArray> namesOf(Database &db, const QString &sql)
{
    QHash<Key, QByteArray> names;
    for (const QVariantList &row : db.rows(sql)) {
        if constexpr (std::is_same_v<Key, qint64>)
            names.insert(row.value(0).toLongLong(), row.value(1).toString().toUtf8());
        else
            names.insert(row.value(0).toString().toUtf8(), row.value(1).toString().toUtf8());
    }
    return names;
}

// The name of a code, remembering the last one: a list's rows mostly repeat the code of the
// row before (one company, one branch), and comparing a few bytes costs less than hashing.
class NameLookup
{
public:
    explicit NameLookup(QHash<QByteArray, QByteArray> names) : m_names(std::move(names)) {}

    QByteArrayView nameOf(QByteArrayView code)
    {
        if (m_known && code == QByteArrayView(m_lastCode))
            return m_lastName;
        const auto it = m_names.constFind(QByteArray::fromRawData(code.data(), code.size()));
        m_lastCode = code.toByteArray();
        m_lastName = it == m_names.constEnd() ? QByteArrayView() : QByteArrayView(it.value());
        m_known = true;
        return m_lastName;
    }

private:
    const QHash<QByteArray, QByteArray> m_names;
    QByteArray m_lastCode;
    QByteArrayView m_lastName;
    bool m_known = false;
};

} // namespace

QByteArray ListingRules::encode(const PostingListReader::Filter &filter)
{
    using C = PostingListReader;
    auto postings = PostingListReader::open(m_db, filter);
    // The companies, branches, cost centres and types are few and the postings many: their
    // names are looked up here rather than joined in row by row. They are read inside the
    // reader's transaction, so names and postings come from the same moment.
    NameLookup companies(namesOf<QByteArray>(m_db, QStringLiteral("SELECT CDEMPRESA, NMEMPRESA FROM EMPRESA")));
    NameLookup branches(namesOf<QByteArray>(m_db, QStringLiteral("SELECT CDFILIAL, NMFILIAL FROM FILIAL")));
    NameLookup centres(namesOf<QByteArray>(m_db, QStringLiteral("SELECT CDCENTCUST, NMCENTCUST FROM CENTCUST")));
    const auto types = namesOf<qint64>(m_db, QStringLiteral("SELECT CDTIPODESP, NMDESPESA FROM TIPODESP"));
    const auto fail = [](const QString &text) { return core::ServerResult::fail(text).toCbor().toCbor(); };

    core::PacketEncoder out(packetfields::lancamentos());
    PostingListReader &r = *postings;
    qint64 rows = 0;
    while (r.next()) {
        if (++rows > m_limits.maxRows)
            return fail(QStringLiteral("A consulta selecionou mais lançamentos do que uma resposta pode levar (no "
                                       "máximo %1); restrinja o período ou os filtros.")
                            .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(m_limits.maxRows)));
        const QByteArrayView company = r.utf8(C::Company);
        out.beginRow(13);
        const qint64 type = r.integer(C::Type);
        out.number(double(type));
        out.utf8Text(r.utf8(C::Description));
        out.utf8Text(company);
        out.checkedText(companies.nameOf(company)); // names made from QStrings: UTF-8
        out.day(r.day(C::Day));
        out.utf8Text(r.utf8(C::AccountingNumber));
        const QByteArrayView branch = r.utf8(C::Branch);
        out.utf8Text(branch);
        out.checkedText(branches.nameOf(branch));
        const QByteArrayView centre = r.utf8(C::Centre);
        out.utf8Text(centre);
        out.checkedText(centres.nameOf(centre));
        out.number(core::fromCents(r.integer(C::Cents)));
        const auto typeName = types.constFind(type);
        out.checkedText(!r.isNull(C::Type) && typeName != types.constEnd() ? QByteArrayView(typeName.value()) : QByteArrayView());
        out.number(double(r.integer(C::Sequence)));
        out.endRow();
        if (m_parts) {
            if ((out.rowCount() >= m_limits.partRows || out.size() >= ListingLimits::kMaxPartBytes)
                && !m_parts(out.takePart()))
                return fail(QStringLiteral("Resposta abandonada.")); // the peer is gone: nobody reads this
        } else if (out.size() > qsizetype(core::kMaxFrameSize) - 1024) {
            // One frame holds at most 64 MiB; a client that reads no parts could not read more.
            return fail(QStringLiteral(
                "A consulta selecionou lançamentos demais para uma resposta; restrinja o período ou os filtros."));
        }
    }
    return out.finish();
}

} // namespace server
