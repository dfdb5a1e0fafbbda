/*
 * Turns the five-element array handed over into an accounting entry for display. Splitting comes
 * first and leaves the three packets undecoded, which is enough to tell whether a stored entry is
 * being asked for; decoding them into lines, apportionment and errors is a separate step. Null
 * packets, absent columns and short rows read as empty, while a malformed packet or a missing
 * required column ends in a failure carrying a Portuguese message. Nothing here touches the
 * database.
 */
#include "accounting/accountingparams.h"

#include "core/datapacket.h"
#include "core/money.h"

#include <QCborMap>
#include <QDateTime>

namespace {

// Looks into the raw CBOR without decoding the packet. Null, a map without "rows" and a packet
// with an empty "rows" array all count as having no rows.
bool packetHasRows(const QCborValue &packet)
{
    return packet.isMap() && !packet.toMap().value(QStringLiteral("rows")).toArray().isEmpty();
}

// Null or undefined becomes a packet with no fields and no rows, so callers can loop over the
// result without a special case. The label is read as UTF-8 because the Portuguese names carry
// accents.
core::Expected<core::DataPacket> readPacket(const QCborValue &value, const char *what)
{
    using Result = core::Expected<core::DataPacket>;
    if (value.isNull() || value.isUndefined())
        return core::DataPacket{};
    auto packet = core::DataPacket::fromCbor(value);
    if (!packet)
        return Result::failure(QStringLiteral("pacote de %1 inválido: %2")
                                   .arg(QString::fromUtf8(what), packet.error()));
    return packet;
}

// Reads the columns of one row by name; a column missing from the packet reads as empty.
class RowReader
{
public:
    // Keeps references only, so the packet and the row must outlive the reader.
    RowReader(const core::DataPacket &packet, const core::Row &row)
        : m_packet(packet), m_row(row) {}

    QVariant value(const char *name) const
    {
        // An unknown column, or a row shorter than the field list, gives a null QVariant, which
        // the readers below turn into an empty text, 0 or an invalid date.
        const int i = m_packet.fieldIndex(QString::fromLatin1(name));
        return i >= 0 && i < m_row.size() ? m_row[i] : QVariant();
    }
    QString text(const char *name) const { return value(name).toString().trimmed(); }
    double number(const char *name) const { return value(name).toDouble(); }
    QDate date(const char *name) const { return value(name).toDateTime().date(); }

private:
    const core::DataPacket &m_packet;
    const core::Row &m_row;
};

// Returns a message naming the first missing column, or an empty string when they are all present.
QString requireFields(const core::DataPacket &packet, std::initializer_list<const char *> names,
                      const char *what)
{
    for (const char *name : names)
        if (packet.fieldIndex(QString::fromLatin1(name)) < 0)
            return QStringLiteral("pacote de %1 sem o campo %2")
                .arg(QString::fromUtf8(what), QString::fromLatin1(name));
    return {};
}

} // namespace

core::Expected<AccountingParams> AccountingParams::fromArray(const QCborArray &array)
{
    using Result = core::Expected<AccountingParams>;
    if (array.size() != 5)
        return Result::failure(QStringLiteral("esperados 5 parâmetros, recebidos %1").arg(array.size()));
    // Only the packet slots are checked for type. The number in the message is the array index
    // counted from 0, so the lines packet is parameter 2.
    for (int i = 2; i < 5; ++i) {
        const QCborValue &v = array.at(i);
        if (!v.isNull() && !v.isUndefined() && !core::DataPacket::looksLikePacket(v))
            return Result::failure(QStringLiteral("o parâmetro %1 não é um pacote de dados").arg(i));
    }
    AccountingParams params;
    params.company = array.at(0).toString().trimmed();
    params.entryNumber = array.at(1).toString().trimmed();
    params.lines = array.at(2);
    params.apportionment = array.at(3);
    params.errors = array.at(4);
    return params;
}

bool AccountingParams::asksForStoredEntry() const
{
    // One row in any of the packets, even just an error, means there is generated content to show,
    // and the entry number alone no longer decides.
    return !entryNumber.isEmpty() && !packetHasRows(lines) && !packetHasRows(apportionment)
        && !packetHasRows(errors);
}

core::Expected<AccountingEntry> entryFromPackets(const AccountingParams &params)
{
    using Result = core::Expected<AccountingEntry>;
    AccountingEntry entry;
    entry.company = params.company;
    entry.entryNumber = params.entryNumber;

    // All three packets are decoded before any row is read, so a malformed one fails the whole
    // call instead of giving half an entry.
    const auto lines = readPacket(params.lines, "lançamentos contábeis");
    if (!lines)
        return Result::failure(lines.error());
    const auto apportionment = readPacket(params.apportionment, "rateio");
    if (!apportionment)
        return Result::failure(apportionment.error());
    const auto errors = readPacket(params.errors, "erros");
    if (!errors)
        return Result::failure(errors.error());

    // Columns are required only when there are rows, because a null packet was read as one without
    // fields.
    if (!lines->rows.isEmpty()) {
        if (const QString missing = requireFields(*lines, {"CDCONTCTBL", "VRLANCCTBTEMP"}, "lançamentos contábeis");
            !missing.isEmpty())
            return Result::failure(missing);
    }
    for (const core::Row &row : lines->rows) {
        const RowReader r(*lines, row);
        AccountingLine line;
        line.sequence = r.text("NRSEQCTBTEMP");
        line.account = r.text("CDCONTCTBL");
        line.reducedAccount = r.text("CDCONTREDU");
        line.accountName = r.text("NMCONTCTBL");
        line.history = r.text("CDHISTPADR");
        line.historyText = r.text("DSHISTCTB");
        line.date = r.date("DTLANCCTBTEMP");
        const qint64 cents = core::toCents(r.number("VRLANCCTBTEMP"));
        // The side travels in IDLANCCTBCOME ('D'/'C'); a line without it is read by its sign.
        const QString side = r.text("IDLANCCTBCOME").toUpper();
        // A given side wins over the sign. Without one, -1250 cents becomes a credit of 1250, and
        // zero counts as a debit.
        if (side == QLatin1String("D") || side == QLatin1String("C"))
            line.debit = side == QLatin1String("D");
        else
            line.debit = cents >= 0;
        line.cents = cents < 0 ? -cents : cents;
        // The array has no slot for the company's name or the date: the name comes from the first
        // line that has one, the date from the first line with a valid date.
        if (entry.companyName.isEmpty())
            entry.companyName = r.text("NMEMPRESA");
        if (!entry.date.isValid())
            entry.date = line.date;
        entry.lines.append(line);
    }
    for (const core::Row &row : apportionment->rows) {
        const RowReader r(*apportionment, row);
        Apportionment a;
        a.lineSequence = r.text("NRSEQCTBTEMP");
        a.sequence = r.text("NRSEQRATTEMP");
        a.branch = r.text("CDFILIAL");
        a.branchName = r.text("NMFILIAL");
        a.costCentre = r.text("CDCENTCUST");
        a.costCentreName = r.text("NMCENTCUST");
        a.cents = core::toCents(r.number("VRLANCCUST"));
        entry.apportionment.append(a);
    }
    if (!errors->rows.isEmpty()) {
        if (const QString missing = requireFields(*errors, {"CDERROTEMP"}, "erros"); !missing.isEmpty())
            return Result::failure(missing);
    }
    for (const core::Row &row : errors->rows) {
        const RowReader r(*errors, row);
        entry.errors.append({r.text("CDERROTEMP"), r.text("NRSEQCTBTEMP"), QString()});
    }
    return entry;
}
