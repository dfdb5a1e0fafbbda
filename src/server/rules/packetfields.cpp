/*
 * Defines the column lists of the packets and joins a list with its rows into one CBOR map. Rows
 * carry no column names, so a list's order is the contract with the code that fills it: moving a
 * column here means moving the cell there too.
 */
#include "server/rules/packetfields.h"

#include <QCborArray>
#include <QCborMap>

namespace server {

namespace packetfields {

using core::FieldDef;
using core::FieldType;

namespace {
// Size is the declared width of the text; only the IDMARCADO columns ask for fixed.
FieldDef str(const char *name, int size, bool fixed = false)
{
    return FieldDef{QString::fromLatin1(name), FieldType::String, size, fixed};
}
FieldDef flt(const char *name)
{
    return FieldDef{QString::fromLatin1(name), FieldType::Float, 0, false};
}
FieldDef dt(const char *name)
{
    return FieldDef{QString::fromLatin1(name), FieldType::DateTime, 0, false};
}
} // namespace

// ListingRules::encode() writes these 13 cells by position, with the type's name after the amount
// and the sequence last.
core::FieldList lancamentos()
{
    return {flt("CDTIPODESP"), str("DSLANCDESP", 200), str("CDEMPRESA", 2), str("NMEMPRESA", 40),
            dt("DTLANCDESP"),  str("NRLANCCONT", 12),  str("CDFILIAL", 4),  str("NMFILIAL", 30),
            str("CDCENTCUST", 4), str("NMCENTCUST", 40), flt("VRLANCDESP"), str("NMDESPESA", 4000),
            flt("NRSEQLANCDESP")};
}

core::FieldList geral()
{
    return {flt("QTDIAANTLANC"), flt("QTDIAAPOLANC")};
}

// IDMARCADO comes first here and in the two lists below; LookupRules fills it with an empty text.
core::FieldList tipoDesp()
{
    return {str("IDMARCADO", 1, true), flt("CDTIPODESP"),     str("NMDESPESA", 300),
            str("CDHISTPADR", 4),      str("CDCONTCTBL", 20), str("NMCONTCTBL", 60),
            str("DSHISTPADR", 60),     str("IDCTBLDESP", 1)};
}

core::FieldList filial()
{
    return {str("IDMARCADO", 1, true), str("CDFILIAL", 4), str("NMFILIAL", 30), str("CDEMPRESA", 2),
            str("NMEMPRESA", 40)};
}

core::FieldList centCustFilial()
{
    return {str("IDMARCADO", 1, true), str("CDCENTCUST", 4), str("NMCENTCUST", 40)};
}

// Widths belong to each list: NRSEQCTBTEMP is 5 here but 6 in lancContTemp() and rateio().
core::FieldList errosTemp()
{
    return {str("CDERROTEMP", 3), str("NRSEQCTBTEMP", 5)};
}

core::FieldList lancContTemp()
{
    return {str("CDEMPRESA", 2),     str("CDCONTREDU", 20),   str("NMCONTCTBL", 40),
            str("NRLANCCTBTEMP", 20), str("NRSEQCTBTEMP", 6), str("CDCONTCTBL", 20),
            str("CDHISTPADR", 4),     str("DSHISTCTB", 200),  dt("DTLANCCTBTEMP"),
            flt("VRLANCCTBTEMP"),     str("IDLANCCTBCOME", 1), str("CDLANCCTBCOME", 21),
            str("NMEMPRESA", 40),     str("CDDOCUCONT", 40)};
}

core::FieldList rateio()
{
    return {str("CDFILIAL", 4),      str("NMFILIAL", 30),     str("CDCENTCUST", 4),
            str("NMCENTCUST", 40),   flt("VRLANCCUST"),       str("NRSEQCTBTEMP", 6),
            str("NRLANCCTBTEMP", 12), dt("DTCOMPCTBTEMP"),    str("CDEMPRESA", 2),
            str("NRSEQRATTEMP", 5)};
}

} // namespace packetfields

// Does not compare row lengths with the column count; the caller must keep them equal.
QCborValue makePacket(const core::FieldList &fields, QCborArray rows)
{
    QCborMap packet;
    packet.insert(QStringLiteral("fields"), core::fieldsToCbor(fields));
    packet.insert(QStringLiteral("rows"), std::move(rows));
    return packet;
}

} // namespace server
