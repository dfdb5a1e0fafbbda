/*
 * Holds the byte-level packet decoders against a reference and against each other. treeDecode()
 * builds a QCborValue tree of a whole answer; decodePacketResponseGeneral() reads the same bytes
 * as a stream, decodePacketResponseFast() takes a narrow set of forms or declines, and
 * decodePacketResponse() has to agree with the tree whichever of them did the work. The bodies
 * come largely from Cbor, which can also write illegal bytes, and difference() returns an empty
 * text when two results match. RecordingSink receives rows value by value, and the last slot
 * checks how frames are cut into bodies.
 */
#include "core/datapacket.h"
#include "core/framing.h"
#include "core/packetstream.h"
#include "core/rpcmessage.h"
#include "core/serverresult.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace core;

// Decoding packets straight from bytes gives what the QCborValue path gives, and refuses what
// it refuses; the byte cursor in front gives what the stream reader gives and declines the rest.
class RecordingSink final : public core::RowSink
{
public:
    // Has to be set before decoding: beginRows() reads it when the layout arrives, and false plays
    // a receiver that cannot take that layout.
    bool accept = true;
    bool discarded = false;
    core::FieldList fields;
    // Values of all rows in one flat list, in the order they arrive: row r, column c stands at r *
    // fields.size() + c. Nulls take a place too, or the columns after them would shift.
    QList<QVariant> values;

    // Keeps the layout only when it accepts, so after a decline fields stays empty and complete()
    // is false. The decoder then has to leave the rows in the packet.
    bool beginRows(const core::FieldList &f) override
    {
        if (!accept)
            return false;
        fields = f;
        return true;
    }
    void null() override { values.append(QVariant()); }
    // Copies out of the view into a string of its own, so nothing here depends on how long the
    // decoder's bytes live.
    void text(QByteArrayView utf8) override { values.append(QString::fromUtf8(utf8)); }
    void value(const QVariant &v) override { values.append(v); }
    // Can come after whole rows were taken, when the decoder finds the bytes unusable further on.
    // Drops the values but keeps fields, so complete() can still be true afterwards, with no rows.
    void discard() override
    {
        discarded = true;
        values.clear();
    }
    // The test for an empty field list comes first, as it also guards the modulo against a
    // division by zero. With five fields, 40 values pass and 42 do not.
    bool complete() const { return !fields.isEmpty() && values.size() % fields.size() == 0; }
    // Call it once complete() holds: the loop advances by fields.size(), which must not be 0. Cuts
    // the flat list into rows, for 40 values and five fields eight of them.
    QList<core::Row> rows() const
    {
        QList<core::Row> out;
        for (qsizetype i = 0; i + fields.size() <= values.size(); i += fields.size())
            out.append(values.mid(i, fields.size()));
        return out;
    }
};

class tst_packetstream : public QObject
{
    Q_OBJECT

private:
    // The Row literals paired with this list follow its order by position, so a new field needs a
    // new value in them.
    static FieldList allTypes()
    {
        return {{QStringLiteral("DSLANCDESP"), FieldType::String, 4000, false},
                {QStringLiteral("VRLANCDESP"), FieldType::Float},
                {QStringLiteral("QTDIA"), FieldType::Integer},
                {QStringLiteral("IDATIVO"), FieldType::Boolean},
                {QStringLiteral("DTLANCDESP"), FieldType::DateTime}};
    }
    // Takes plain QCborValues, so a test can put a text where the rows belong. The rows are
    // inserted last and so encoded last, which the invalid UTF-8 case relies on when it overwrites
    // the final byte.
    static QCborValue packetMap(const QCborValue &fields, const QCborValue &rows)
    {
        QCborMap m;
        m.insert(QStringLiteral("fields"), fields);
        m.insert(QStringLiteral("rows"), rows);
        return m;
    }
    static QByteArray answer(quint64 id, const QCborValue &result)
    {
        // The first toCbor() builds the value tree, the second turns it into bytes.
        return RpcResponse::success(id, result).toCbor().toCbor();
    }

    // CBOR written by hand, as the server's list encoder writes it, with every length form.
    struct Cbor
    {
        // Nothing checks that heads and contents agree, which is what lets the tests write
        // truncated or illegal items; a caller that wants valid CBOR has to count its entries
        // itself.
        QByteArray bytes;
        // width: 0 the shortest form, else 1, 2, 4 or 8 bytes of argument
        Cbor &head(int major, quint64 value, int width = 0)
        {
            // A value below 24 fits in the low five bits of the first byte, marked here by width
            // -1: head(4, 2) gives 0x82, since 4 << 5 is 0x80. Larger ones take the smallest
            // argument that holds them, so head(0, 30) gives 0x18 0x1e.
            if (width == 0)
                width = value < 24 ? -1 : value <= 0xff ? 1 : value <= 0xffff ? 2 : value <= 0xffffffffu ? 4 : 8;
            if (width < 0)
                return byte(major << 5 | int(value));
            // The low bits 24 to 27 announce 1, 2, 4 or 8 argument bytes. An explicit width may be
            // wider than needed, as in head(0, 5, 8), which writes 0x1b and then 5 in eight bytes.
            // Readers have to take that as a plain 5.
            return byte(major << 5 | (width == 1 ? 24 : width == 2 ? 25 : width == 4 ? 26 : 27)).bigEndian(value, width);
        }
        Cbor &bigEndian(quint64 value, int width)
        {
            // Most significant byte first, as CBOR wants it: 0x3fc00000 in four bytes becomes 3f
            // c0 00 00.
            for (int i = width - 1; i >= 0; --i)
                byte(int(value >> (8 * i)) & 0xff);
            return *this;
        }
        Cbor &byte(int b)
        {
            bytes.append(char(b));
            return *this;
        }
        // Adds no head, so it takes items that are already encoded, or the pieces of one.
        Cbor &raw(const QByteArray &b)
        {
            bytes.append(b);
            return *this;
        }
        // The length is counted in UTF-8 bytes, not characters: "Café" has four characters but
        // five bytes and gets the head 0x65.
        Cbor &text(const QByteArray &utf8, int width = 0) { return head(3, quint64(utf8.size()), width).raw(utf8); }
        Cbor &text(const QString &s) { return text(s.toUtf8()); }
        // A literal can convert to both QByteArray and QString; this exact match settles which
        // overload is taken.
        Cbor &text(const char *utf8) { return text(QByteArray(utf8)); }
        Cbor &number(double d)
        {
            quint64 bits;
            // Copies the bit pattern, as a cast would convert the value. A double is always
            // written in the nine-byte form, so number(12.0) stays a float on the wire.
            std::memcpy(&bits, &d, sizeof bits);
            return byte(0xfb).bigEndian(bits, 8);
        }
        // 0xc0 is tag 0, a date as text; the text goes unchecked, so an impossible date can be
        // written too.
        Cbor &date(const QByteArray &text) { return byte(0xc0).text(text); }
    };

    static const FieldList &formFields()
    {
        // One column per type, in an order other code counts on: formRows() writes five values in
        // it, and the withValue() helper further down picks a column by index, 4 being the date.
        static const FieldList f{{QStringLiteral("S"), FieldType::String, 0},
                                 {QStringLiteral("F"), FieldType::Float},
                                 {QStringLiteral("I"), FieldType::Integer},
                                 {QStringLiteral("B"), FieldType::Boolean},
                                 {QStringLiteral("D"), FieldType::DateTime}};
        return f;
    }
    // Rows using every form the cursor takes; long texts only when asked (cut tests stay quick).
    static QList<QByteArray> formRows(bool longTexts)
    {
        QList<QByteArray> rows;
        // Puts the head 0x85 in front, so the values handed in have to be exactly five.
        const auto row = [&](const Cbor &values) { rows.append(Cbor().head(4, 5).raw(values.bytes).bytes); };
        row(Cbor().text(QStringLiteral("Café")).number(1234.5).head(0, 30).byte(0xf5).date("2026-12-18T00:00:00Z"));
        // A text length in a separate byte, 0x78 0x02, where 0x62 would do; 0xfa with 0x3fc00000,
        // the single-precision form of 1.5; and head(1, 6), which means -1 - 6, so -7.
        row(Cbor().text(QByteArray("ab"), 1).byte(0xfa).bigEndian(0x3fc00000, 4).head(1, 6)
                .byte(0xf4).date("2026-12-18T00:00:00Z"));
        // 300 characters make 600 bytes and so a two-byte length. 0xf9 opens a half-precision
        // float, 0x3555 being about 0.333. The integer column gets 12.0 as a float, which is
        // accepted because it has no fraction.
        row(Cbor().text(QString(300, u'ç')).byte(0xf9).bigEndian(0x3555, 2).number(12.0).byte(0xf6)
                .date("2026-12-19T13:45:07.120Z"));
        // The float column gets the unsigned integer 2^64 - 1, which no qint64 holds, and the
        // integer column the largest qint64. 0xf7, undefined, stands where a boolean belongs and
        // has to be accepted just as 0xf6 is.
        row(Cbor().text(QByteArray()).head(0, ~quint64(0)).head(0, quint64(std::numeric_limits<qint64>::max()))
                .byte(0xf7).byte(0xf6));
        // A negative head means -1 - n: the integer column gets -1 - (2^63 - 1), exactly the
        // smallest qint64. "Café" repeats the first row's text after three others, for the buffer
        // check in shouldDecodeTheServersFormsFastAsTheStreamDoes(), which compares rows 0 and 4;
        // moving rows about breaks those indexes.
        row(Cbor().text(QStringLiteral("Café")).head(1, ~quint64(0) - 1)
                .head(1, quint64(std::numeric_limits<qint64>::max())).byte(0xf5).byte(0xf7));
        // A one-byte text with its length in eight bytes, 0x7c00 as half-precision infinity, an
        // integer wider than needed, and a date with an offset in place of Z.
        row(Cbor().text(QByteArray("x"), 8).byte(0xf9).bigEndian(0x7c00, 2).head(0, 5, 8).byte(0xf4)
                .date("2026-12-18T00:00:00-03:00"));
        row(Cbor().byte(0xf7).head(0, 0).byte(0xf6).byte(0xf6).date("2026-12-18T00:00:00Z"));
        // 70000 bytes exceed 0xffff, so this text has a four-byte length. -9.0e15 + 1 is still
        // below 2^53 in size and so an exact whole number, fit for the integer column though
        // written as a float.
        if (longTexts)
            row(Cbor().text(QString(70000, u'a')).number(-0.01).number(-9.0e15 + 1).byte(0xf5)
                    .date("1899-12-30T13:45:07Z"));
        return rows;
    }
    static QByteArray packetBytes(const QList<QByteArray> &rows, bool indefinite, const FieldList &fields = formFields())
    {
        Cbor c;
        // The fields are written before the rows, the order the cursor needs. The rows come in
        // already encoded and are not compared with the field list, so a test can pass a short
        // one.
        c.head(5, 2).text("fields").raw(fieldsToCbor(fields).toCbor()).text("rows");
        // 0x9f opens a list of unknown length, which the 0xff below must close; without it the
        // item has no end.
        if (indefinite)
            c.byte(0x9f);
        else
            c.head(4, quint64(rows.size()));
        for (const QByteArray &r : rows)
            c.raw(r);
        if (indefinite)
            c.byte(0xff);
        return c.bytes;
    }
    // The body of the server's answer to a list call.
    static QByteArray listAnswer(quint64 id, const QByteArray &packet)
    {
        // Puts the packet under data, inside result, behind the id. It is the last thing in the
        // body, so cutting bytes off the end cuts into the rows.
        return Cbor().head(5, 2).text("id").head(0, id).text("result").head(5, 1)
            .text("data").raw(packet).bytes;
    }

    // Empty when both are the same down to value types, timeSpec() and null texts.
    static QString difference(const DataPacket &a, const DataPacket &b)
    {
        // Fields and row counts come first: the loops index b with a's positions and would run
        // past its end if the sizes differed.
        if (a.fields != b.fields)
            return QStringLiteral("fields differ");
        if (a.rows.size() != b.rows.size())
            return QStringLiteral("%1 rows against %2").arg(a.rows.size()).arg(b.rows.size());
        for (qsizetype i = 0; i < a.rows.size(); ++i) {
            if (a.rows[i].size() != b.rows[i].size())
                return QStringLiteral("row %1: sizes differ").arg(i);
            for (qsizetype j = 0; j < a.rows[i].size(); ++j) {
                const QVariant &x = a.rows[i][j];
                const QVariant &y = b.rows[i][j];
                // NaN is unequal even to itself, so two equal decodings would differ without this.
                const bool bothNaN = x.typeId() == QMetaType::Double && y.typeId() == QMetaType::Double
                    && std::isnan(x.toDouble()) && std::isnan(y.toDouble());
                // Variant equality alone is too lenient: it finds the integer 2 equal to 2.0, two
                // date-times equal when they name one instant in different time specs, and a null
                // QString equal to an empty one. The extra terms tell those apart.
                const bool same = x.typeId() == y.typeId() && x.isNull() == y.isNull() && (x == y || bothNaN)
                    && (x.typeId() != QMetaType::QDateTime
                        || (x.toDateTime().timeSpec() == y.toDateTime().timeSpec()
                            && x.toDateTime().time() == y.toDateTime().time()))
                    && (x.typeId() != QMetaType::QString || x.toString().isNull() == y.toString().isNull());
                if (!same)
                    return QStringLiteral("row %1 value %2: %3 against %4").arg(i).arg(j).arg(x.toString(), y.toString());
            }
        }
        return {};
    }
    static QString difference(const Expected<PacketResponse> &a, const Expected<PacketResponse> &b)
    {
        // Error texts are part of the comparison, so two decoders that refuse the same bytes for
        // different stated reasons count as different.
        if (a.ok() != b.ok() || a.error() != b.error())
            return QStringLiteral("\"%1\" against \"%2\"").arg(a.error(), b.error());
        if (!a.ok())
            return {};
        // rowsInSink is not among the compared members, so a test that uses a sink has to check it
        // itself.
        if (a->id != b->id || a->isFault != b->isFault || a->fault != b->fault || a->failed != b->failed
            || a->error != b->error || a->packetError != b->packetError)
            return QStringLiteral("answers differ: \"%1%2%3\" against \"%4%5%6\"")
                .arg(a->fault, a->error, a->packetError, b->fault, b->error, b->packetError);
        return difference(a->packet, b->packet);
    }


    // What a QCborValue tree of the whole body makes of an answer: the reference the stream
    // reader is held against for everything the list reading does not take.
    static Expected<PacketResponse> treeDecode(const QByteArray &body)
    {
        using R = Expected<PacketResponse>;
        // Works from the outside in: bytes, envelope, server result, packet. Trouble in the first
        // two gives a failure, as no answer was recognised; later trouble goes into packetError
        // and leaves the id usable.
        QCborValue item;
        QString error;
        if (!decodeSingleItem(body, &item, &error))
            return R::failure(error);
        auto response = RpcResponse::fromCbor(item);
        if (!response)
            return R::failure(response.error());
        PacketResponse out;
        out.id = response->id;
        // Decided before the result is looked at, so a fault beside a result wins, and a broken
        // result next to it goes unnoticed.
        if (response->isFault) {
            out.isFault = true;
            out.fault = response->fault;
            return out;
        }
        auto result = ServerResult::fromCbor(response->result);
        if (!result) {
            out.packetError = result.error();
            return out;
        }
        // In the same way a refusal is settled before the data, so a broken packet next to an
        // error text is not reported.
        if (result->failed) {
            out.failed = true;
            out.error = result->error;
            return out;
        }
        auto packet = DataPacket::fromCbor(result->data);
        if (!packet)
            out.packetError = packet.error();
        else
            out.packet = std::move(packet).value();
        return out;
    }

    // What an answer turned out to be, for reading a table of them.
    static QString kindOf(const Expected<PacketResponse> &a)
    {
        // The order follows treeDecode(): a failure has no members to read, and an answer counts
        // as a packet only when nothing before it applied. A list without rows is a packet too.
        if (!a.ok())
            return QStringLiteral("no answer");
        if (a->isFault)
            return QStringLiteral("fault");
        if (a->failed)
            return QStringLiteral("refusal");
        if (!a->packetError.isEmpty())
            return QStringLiteral("no packet");
        return QStringLiteral("packet");
    }

    struct AnswerCase
    {
        // Becomes the name of the table row and is printed with a mismatch.
        const char *name;
        QByteArray body;
        // One of the texts kindOf() returns, spelled the same.
        const char *kind;
    };
    // Answers of every shape a peer or a broken line can hand over, with what they are.
    static QList<AnswerCase> answerCases()
    {
        // The base layout is a float column and an integer column, so a row that is meant to be
        // good needs a number or a null in both places. Cases about texts and dates bring a layout
        // of one column.
        const FieldList two{{QStringLiteral("A"), FieldType::Float}, {QStringLiteral("B"), FieldType::Integer}};
        const QByteArray fields2 = fieldsToCbor(two).toCbor();
        // Two rows, [1.5, 2] and [null, undefined]. Later cases cut it by position: mid(1) drops
        // the list head, and mid(1, 11) is the first row, with one head byte, nine for the double
        // and one for the 2.
        const QByteArray goodRows = Cbor().head(4, 2).head(4, 2).number(1.5).head(0, 2)
                                        .head(4, 2).byte(0xf6).byte(0xf7).bytes;
        const auto packetOf = [&](const QByteArray &rows) {
            return Cbor().head(5, 2).text("fields").raw(fields2).text("rows").raw(rows).bytes;
        };
        const QByteArray good = packetOf(goodRows);
        // entries counts the id as well, so rest has to hold entries - 1 pairs. A wrong count
        // would make the body malformed and hide what the case is about.
        const auto withId = [](quint64 id, const QByteArray &rest, int entries) {
            return Cbor().head(5, quint64(entries)).text("id").head(0, id).raw(rest).bytes;
        };
        const auto withResult = [&](const QByteArray &result) {
            return withId(4, Cbor().text("result").raw(result).bytes, 2);
        };
        const auto withData = [&](const QByteArray &data) {
            return withResult(Cbor().head(5, 1).text("data").raw(data).bytes);
        };
        // Wraps one row in an otherwise good answer, so a refusal can come from that row alone.
        const auto withRow = [&](const QByteArray &row) { return withData(packetOf(Cbor().head(4, 1).raw(row).bytes)); };
        // Pairs one hand-made field with an empty row list; no value is there to fail, so the
        // outcome rests on the field description.
        const auto fieldsWith = [&](const QCborMap &field) {
            return withData(Cbor().head(5, 2).text("fields").raw(QCborValue(QCborArray{field}).toCbor())
                                .text("rows").head(4, 0).bytes);
        };
        const QString a = QStringLiteral("A");
        const QString name = QStringLiteral("name");
        const QString type = QStringLiteral("type");
        const QString fl = QStringLiteral("float");
        // 1100 lists, one inside the other, around the integer 1. That is deeper than the 1024
        // levels QCborValue reads, so the tree fails and the stream reader has to give up as well.
        QByteArray deep(1100, '\x81');
        deep.append('\x01');
        // The answer, its result, the packet, the row list and the row add five levels around it:
        // 1019 + 5 = 1024.
        QByteArray limit(1019, '\x81'); // a row value as deep as the tree goes
        limit.append('\x01');
        const QByteArray goodAnswer = withData(good);
        // The kinds draw the line between layers: bytes that are not valid CBOR, wherever they
        // stand, make the whole body "no answer", while well-formed bytes of the wrong type inside
        // the result cost only the packet. Since error texts are compared too, a case with two
        // faults also pins down which of them is reported.
        QList<AnswerCase> c;
        // well-formed answers
        c.append({"list", goodAnswer, "packet"});
        // goodRows without its counting head, between an open list head and a break.
        c.append({"list, rows of unknown number",
                  withData(packetOf(Cbor().byte(0x9f).raw(goodRows.mid(1)).byte(0xff).bytes)), "packet"});
        c.append({"list without rows", withData(packetOf(Cbor().head(4, 0).bytes)), "packet"});
        // The values cannot be typed until the fields are known, so a reader has to put the rows
        // aside or come back for them.
        c.append({"list with rows before fields",
                  withData(Cbor().head(5, 2).text("rows").raw(goodRows).text("fields").raw(fields2).bytes), "packet"});
        // Unknown pairs stand in the answer, the result and the packet, one with an integer key,
        // and the id comes last. A reader has to step over a pair's value whole, whatever its
        // shape.
        c.append({"list with other keys everywhere",
                  Cbor().head(5, 3).head(0, 7).text("x").text("result").head(5, 2).text("data")
                      .raw(Cbor().head(5, 3).raw(good.mid(1)).text("extra").head(4, 1).byte(0xf6).bytes)
                      .text("more").byte(0xf5).text("id").head(0, 4).bytes,
                  "packet"});
        // 0x7f opens a text made of chunks, here "i" and "d". Comparing the raw bytes of a key
        // with "id" would miss it.
        c.append({"keys in chunks", Cbor().head(5, 2).byte(0x7f).text("i").text("d").byte(0xff).head(0, 4)
                                        .text("result").head(5, 1).text("data").raw(good).bytes,
                  "packet"});
        c.append({"answer of unknown length", Cbor().byte(0xbf).raw(goodAnswer.mid(1)).byte(0xff).bytes, "packet"});
        // The first id counts, so the text under the second one does no harm.
        c.append({"first of two ids", withId(4, Cbor().text("id").text("x").text("result").head(5, 1).text("data")
                                                    .raw(good).bytes, 3),
                  "packet"});
        // 0xc1 is tag 1, seconds since 1970. 1766016000 is 20440 whole days of 86400 seconds,
        // midnight UTC on 18 December 2025; the second row adds a quarter of a second.
        c.append({"date as epoch seconds",
                  withData(Cbor().head(5, 2).text("fields").raw(fieldsToCbor({{a, FieldType::DateTime}}).toCbor())
                               .text("rows").head(4, 2).head(4, 1).byte(0xc1).head(0, 1766016000)
                               .head(4, 1).byte(0xc1).number(1766016000.25).bytes),
                  "packet"});
        // The skipped value under y is the text "id" inside two tags. A reader that skipped a tag
        // but not its content would take that text for the next key.
        c.append({"tagged values under other keys",
                  withId(4, Cbor().text("x").head(6, 1).head(0, 5).text("result").head(5, 2).text("y").head(6, 2)
                                .head(6, 3).text("id").text("data").raw(good).bytes, 3),
                  "packet"});
        // The envelope is sound and the tag right, but 1e300 seconds lie outside what a date can
        // hold, so the packet alone is lost.
        c.append({"epoch seconds beyond any date text",
                  withData(Cbor().head(5, 2).text("fields").raw(fieldsToCbor({{a, FieldType::DateTime}}).toCbor())
                               .text("rows").head(4, 1).head(4, 1).byte(0xc1).number(1e300).bytes),
                  "no packet"});
        // c3 a7 is the letter ç, and its two bytes lie in different chunks. CBOR wants valid UTF-8
        // in each chunk by itself, so joining first and checking afterwards would wrongly accept
        // it.
        c.append({"utf-8 split between chunks of a row text",
                  withData(Cbor().head(5, 2).text("fields").raw(fieldsToCbor({{a, FieldType::String}}).toCbor())
                               .text("rows").head(4, 1).head(4, 1).byte(0x7f).head(3, 1).byte(0xc3).head(3, 1)
                               .byte(0xa7).byte(0xff).bytes),
                  "no answer"});
        // Counterpart to the 1100 lists: just within the limit the bytes are still readable, and
        // the refusal comes from a list standing in a float column.
        c.append({"row value nested to the tree's limit, refused by type",
                  withRow(Cbor().head(4, 2).raw(limit).head(0, 1).bytes), "no packet"});
        // malformed bytes
        c.append({"empty", QByteArray(), "no answer"});
        c.append({"cut", goodAnswer.left(goodAnswer.size() - 2), "no answer"});
        c.append({"trailing byte", goodAnswer + QByteArray(1, '\0'), "no answer"});
        c.append({"break alone", QByteArray("\xff", 1), "no answer"});
        // Low bits 28, as in 0x1c, are reserved and announce no argument length.
        c.append({"reserved length", withResult(QByteArray("\x1c", 1)), "no answer"});
        // 0xf8 takes the simple value from the next byte, where numbers below 32 are not allowed;
        // 0x10 is 16.
        c.append({"illegal simple value", withResult(QByteArray("\xf8\x10", 2)), "no answer"});
        // The break arrives where the value of result should stand, which leaves a key without a
        // partner.
        c.append({"map missing a value", Cbor().byte(0xbf).text("id").head(0, 1).text("result").byte(0xff).bytes,
                  "no answer"});
        c.append({"bytes chunk in a text", withRow(Cbor().head(4, 2).byte(0x7f).head(2, 1).byte('a').byte(0xff)
                                                       .head(0, 1).bytes),
                  "no answer"});
        // mid(1 + 3 + 1) drops the map head, the three bytes of the key "id" and the id 4, leaving
        // the result pair to follow the bad key.
        c.append({"invalid utf-8 in a key", Cbor().head(5, 2).head(3, 2).raw(QByteArray("\xc3\x28", 2)).head(0, 1)
                                                .raw(goodAnswer.mid(1 + 3 + 1)).bytes,
                  "no answer"});
        c.append({"invalid utf-8 in a row text",
                  withData(Cbor().head(5, 2).text("fields").raw(fieldsToCbor({{a, FieldType::String}}).toCbor())
                               .text("rows").head(4, 1).head(4, 1).head(3, 2).raw(QByteArray("\xc3\x28", 2)).bytes),
                  "no answer"});
        c.append({"utf-8 split between chunks of a fault",
                  withId(4, Cbor().text("fault").byte(0x7f).head(3, 1).byte(0xc3).head(3, 1).byte(0xa7).byte(0xff).bytes, 2),
                  "no answer"});
        c.append({"nesting too deep in a row", withRow(Cbor().head(4, 2).raw(deep).head(0, 1).bytes), "no answer"});
        c.append({"nesting too deep in a fault", withId(4, Cbor().text("fault").raw(deep).bytes, 2), "no answer"});
        c.append({"tags nested too deep", withResult(QByteArray(1100, '\xc6') + QByteArray(1, '\x01')), "no answer"});
        // Promises a million rows and then ends, so a reader must find the bytes missing rather
        // than rely on the count.
        c.append({"array longer than the bytes", withData(packetOf(Cbor().head(4, 1000000).bytes)), "no answer"});
        c.append({"array of impossible length",
                  withData(packetOf(Cbor().head(4, ~quint64(0), 8).bytes)), "no answer"});
        // This length is 8 short of the largest qint64, so adding it to a read position beyond 8
        // overflows. A bounds check has to compare it with the bytes that remain instead. The next
        // case is one lower.
        c.append({"bytes of a length beyond any", withId(4, Cbor().text("fault").head(2, 0x7ffffffffffffff7u, 8).bytes, 2),
                  "no answer"});
        c.append({"text just short of that length",
                  withRow(Cbor().head(4, 2).head(3, 0x7ffffffffffffff6u, 8).text("x").head(0, 1).bytes), "no answer"});
        c.append({"text far longer than the body", withId(4, Cbor().text("fault").head(3, 0x0400000039a46269u, 8).bytes, 2),
                  "no answer"});
        c.append({"row text far longer than the body",
                  withData(Cbor().head(5, 2).text("fields").raw(fieldsToCbor({{a, FieldType::String}}).toCbor())
                               .text("rows").head(4, 1).head(4, 1).head(3, 0x0400000039a46269u, 8).text("x").bytes),
                  "no answer"});
        // One chunk of 1400000 bytes followed by a short one. A reader that fetches text in pieces
        // has to join them in order and keep both.
        c.append({"row text in chunks, one of them long",
                  withData(Cbor().head(5, 2).text("fields").raw(fieldsToCbor({{a, FieldType::String}}).toCbor())
                               .text("rows").head(4, 1).head(4, 1).byte(0x7f).text(QString(700000, u'ç'))
                               .text("fim").byte(0xff).bytes),
                  "packet"});
        c.append({"chunk far longer than the body",
                  withId(4, Cbor().text("fault").byte(0x7f).head(3, 0x0400000039a46269u, 8).byte(0xff).bytes, 2),
                  "no answer"});
        c.append({"text longer than the bytes", withId(4, Cbor().text("fault").head(3, 1u << 30).text("x").bytes, 2),
                  "no answer"});
        // the envelope
        c.append({"not a map", QCborValue(QCborArray{1, 2}).toCbor(), "no answer"});
        c.append({"a number", QCborValue(12).toCbor(), "no answer"});
        // Tag 55799 marks data as CBOR and changes nothing in its meaning; an answer wrapped in it
        // is refused all the same.
        c.append({"tagged answer", Cbor().head(6, 55799).raw(goodAnswer).bytes, "no answer"});
        c.append({"no id", Cbor().head(5, 1).text("result").head(5, 1).text("data").raw(good).bytes, "no answer"});
        c.append({"id as text", Cbor().head(5, 2).text("id").text("4").text("result").head(5, 1).text("data")
                                    .raw(good).bytes,
                  "no answer"});
        c.append({"negative id", Cbor().head(5, 2).text("id").head(1, 3).text("fault").text("x").bytes, "no answer"});
        // 4.0 is whole, yet an id has to be an integer on the wire. The integer column is more
        // lenient and takes 12.0.
        c.append({"id as a float", Cbor().head(5, 2).text("id").number(4.0).text("fault").text("x").bytes,
                  "no answer"});
        c.append({"id beyond 63 bits", Cbor().head(5, 2).text("id").head(0, ~quint64(0)).text("fault").text("x").bytes,
                  "no answer"});
        // 2^63 - 1 is the upper bound and still accepted; the case before it has 2^64 - 1.
        c.append({"largest id", Cbor().head(5, 2).text("id").head(0, quint64(std::numeric_limits<qint64>::max()))
                                    .text("fault").text("x").bytes,
                  "fault"});
        c.append({"tagged id", Cbor().head(5, 2).text("id").head(6, 2).head(0, 4).text("fault").text("x").bytes,
                  "no answer"});
        c.append({"null id", Cbor().head(5, 2).text("id").byte(0xf6).text("fault").text("x").bytes, "no answer"});
        // The key has the right letters but major type 2, a byte string, so it is not the text key
        // the envelope looks for and the answer has no id.
        c.append({"id as a byte-string key", Cbor().head(5, 2).head(2, 2).raw("id").head(0, 4).text("fault")
                                                 .text("x").bytes,
                  "no answer"});
        c.append({"fault", RpcResponse::failure(9, QStringLiteral("método desconhecido")).toCbor().toCbor(), "fault"});
        c.append({"fault in chunks", withId(9, Cbor().text("fault").byte(0x7f).text("mét").text("odo").byte(0xff).bytes, 2),
                  "fault"});
        c.append({"fault that is a number", withId(9, Cbor().text("fault").head(0, 3).bytes, 2), "no answer"});
        c.append({"null fault", withId(9, Cbor().text("fault").byte(0xf6).bytes, 2), "no answer"});
        // A reader going front to back has already passed a good packet here and has to let the
        // fault override it; the next case has the two in reverse order.
        c.append({"fault after a result", withId(9, Cbor().text("result").head(5, 1).text("data").raw(good)
                                                    .text("fault").text("falhou").bytes, 3),
                  "fault"});
        c.append({"fault before a broken result", withId(9, Cbor().text("fault").text("falhou").text("result")
                                                            .head(5, 1).text("data").head(0, 1).bytes, 3),
                  "fault"});
        c.append({"neither result nor fault", withId(9, Cbor().text("other").head(0, 1).bytes, 2), "no answer"});
        // the server's result
        c.append({"result not a map", withResult(QCborValue(12.0).toCbor()), "no packet"});
        c.append({"null result", withResult(QByteArray("\xf6", 1)), "no packet"});
        c.append({"tagged result", withResult(Cbor().head(6, 40).head(5, 1).text("data").raw(good).bytes), "no packet"});
        c.append({"result without data or error", withResult(Cbor().head(5, 1).text("x").head(0, 1).bytes), "no packet"});
        c.append({"refusal", answer(8, ServerResult::fail(QStringLiteral("Filial inválida.")).toCbor()), "refusal"});
        // The error overrides the data, whether that is broken as here or good as in the next
        // case. A reader must not settle on the packet's trouble before it has seen the whole
        // result map.
        c.append({"refusal after a broken packet",
                  withResult(Cbor().head(5, 2).text("data").head(0, 1).text("error").text("Filial inválida.").bytes),
                  "refusal"});
        c.append({"refusal after a good packet",
                  withResult(Cbor().head(5, 2).text("data").raw(good).text("error").text("Sem acesso.").bytes),
                  "refusal"});
        c.append({"error that is a number", withResult(Cbor().head(5, 1).text("error").head(0, 1).bytes), "no packet"});
        // A null under error is not the same as no error key: even good data beside it gives no
        // packet.
        c.append({"null error", withResult(Cbor().head(5, 2).text("data").raw(good).text("error").byte(0xf6).bytes),
                  "no packet"});
        c.append({"hello's answer", answer(1, ServerResult::ok(QCborValue(true)).toCbor()), "no packet"});
        // the packet
        c.append({"null data", withData(QByteArray("\xf6", 1)), "no packet"});
        c.append({"data a list of packets", withData(Cbor().head(4, 2).raw(good).raw(good).bytes), "no packet"});
        c.append({"tagged packet", withData(Cbor().head(6, 55799).raw(good).bytes), "no packet"});
        c.append({"no fields", withData(Cbor().head(5, 1).text("rows").head(4, 0).bytes), "no packet"});
        c.append({"no fields, rows not a list", withData(Cbor().head(5, 1).text("rows").head(0, 0).bytes), "no packet"});
        // Two faults at once, with the rows first. The message has to be the one the tree decoding
        // gives, whatever order a stream meets them in.
        c.append({"rows not a list before broken fields",
                  withData(Cbor().head(5, 2).text("rows").text("x").text("fields").head(0, 1).bytes), "no packet"});
        // replace() swaps the encoded field list for another single item, here the integer 1 and
        // in the next case a list holding 1, so the counts around it stay right.
        c.append({"fields not a list", withData(packetOf(Cbor().head(4, 0).bytes).replace(fields2, "\x01")), "no packet"});
        c.append({"field not a map", withData(packetOf(Cbor().head(4, 0).bytes).replace(fields2, "\x81\x01")), "no packet"});
        c.append({"field without name", fieldsWith(QCborMap{{type, fl}}), "no packet"});
        c.append({"field with empty name", fieldsWith(QCborMap{{name, QString()}, {type, fl}}), "no packet"});
        c.append({"field without type", fieldsWith(QCborMap{{name, a}}), "no packet"});
        c.append({"unknown field type", fieldsWith(QCborMap{{name, a}, {type, QStringLiteral("money")}}), "no packet"});
        c.append({"negative size", fieldsWith(QCborMap{{name, a}, {type, fl}, {QStringLiteral("size"), -1}}), "no packet"});
        // 1 << 25 is 33554432, more than a field may give as its size.
        c.append({"oversized size", fieldsWith(QCborMap{{name, a}, {type, fl}, {QStringLiteral("size"), 1 << 25}}),
                  "no packet"});
        c.append({"fixed not a boolean", fieldsWith(QCborMap{{name, a}, {type, fl}, {QStringLiteral("fixed"), 1}}),
                  "no packet"});
        c.append({"no rows", withData(Cbor().head(5, 1).text("fields").raw(fields2).bytes), "no packet"});
        c.append({"rows not a list", withData(packetOf(Cbor().text("x").bytes)), "no packet"});
        c.append({"null rows", withData(packetOf(Cbor().byte(0xf6).bytes)), "no packet"});
        c.append({"tagged rows", withData(packetOf(Cbor().head(6, 99).raw(goodRows).bytes)), "no packet"});
        c.append({"row not a list", withData(packetOf(Cbor().head(4, 1).text("x").bytes)), "no packet"});
        c.append({"null row", withData(packetOf(Cbor().head(4, 1).byte(0xf6).bytes)), "no packet"});
        c.append({"short row", withRow(Cbor().head(4, 1).number(1).bytes), "no packet"});
        c.append({"long row", withRow(Cbor().head(4, 3).number(1).head(0, 1).head(0, 2).bytes), "no packet"});
        c.append({"long row of unknown length",
                  withRow(Cbor().byte(0x9f).number(1).head(0, 1).head(0, 2).byte(0xff).bytes), "no packet"});
        // mid(1, 11) takes the good first row, and a row with one value in place of two follows.
        // One bad row costs the whole packet, also when a good one came before it.
        c.append({"broken second row", withData(packetOf(Cbor().head(4, 2).raw(goodRows.mid(1, 11)).head(4, 1)
                                                             .head(0, 1).bytes)),
                  "no packet"});
        c.append({"text in a float", withRow(Cbor().head(4, 2).text("12,5").head(0, 1).bytes), "no packet"});
        c.append({"fraction in an integer", withRow(Cbor().head(4, 2).number(1).number(2.5).bytes), "no packet"});
        c.append({"integer beyond 64 signed bits", withRow(Cbor().head(4, 2).number(1).head(0, ~quint64(0)).bytes),
                  "no packet"});
        // Tag 2 makes the byte string 01 a big number of value 1. It would fit, but the form is
        // refused.
        c.append({"bignum in an integer", withRow(Cbor().head(4, 2).number(1).head(6, 2).head(2, 1).byte(1).bytes),
                  "no packet"});
        c.append({"map in a float", withRow(Cbor().head(4, 2).raw(good).head(0, 1).bytes), "no packet"});
        // Tag 32 marks a web address. The content is a text, yet a tagged text is not taken for a
        // plain one.
        c.append({"url in a text",
                  withData(Cbor().head(5, 2).text("fields").raw(fieldsToCbor({{a, FieldType::String}}).toCbor())
                               .text("rows").head(4, 1).head(4, 1).head(6, 32).text("http://x/").bytes),
                  "no packet"});
        c.append({"bytes in a text",
                  withData(Cbor().head(5, 2).text("fields").raw(fieldsToCbor({{a, FieldType::String}}).toCbor())
                               .text("rows").head(4, 1).head(4, 1).head(2, 1).byte('a').bytes),
                  "no packet"});
        c.append({"untagged date",
                  withData(Cbor().head(5, 2).text("fields").raw(fieldsToCbor({{a, FieldType::DateTime}}).toCbor())
                               .text("rows").head(4, 1).head(4, 1).text("2026-12-18T00:00:00Z").bytes),
                  "no packet"});
        c.append({"impossible date",
                  withData(Cbor().head(5, 2).text("fields").raw(fieldsToCbor({{a, FieldType::DateTime}}).toCbor())
                               .text("rows").head(4, 1).head(4, 1).date("31/02/2026").bytes),
                  "no packet"});
        // Tag 0 promises a text, so the integer 5 under it is no date, while tag 1 further up
        // takes numbers.
        c.append({"date tag on a number",
                  withData(Cbor().head(5, 2).text("fields").raw(fieldsToCbor({{a, FieldType::DateTime}}).toCbor())
                               .text("rows").head(4, 1).head(4, 1).byte(0xc0).head(0, 5).bytes),
                  "no packet"});
        return c;
    }

private slots:
    void shouldDecodeBytesAsTheTreeDoes_data()
    {
        QTest::addColumn<Row>("row");
        QTest::newRow("typical") << Row{QStringLiteral("Combustível ç ã"), 1234567.89, QVariant::fromValue<qint64>(30),
                                        true, QVariant(QDateTime(QDate(2026, 12, 18), QTime(0, 0), Qt::LocalTime))};
        QTest::newRow("nulls") << Row{QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
        // -(2^53 + 1) would lose its last digit in a double, and 1899 lies before 1970, where a
        // time since the epoch is negative.
        QTest::newRow("extremes") << Row{QString(5000, u'é'), -0.01, QVariant::fromValue<qint64>(-Q_INT64_C(9007199254740993)),
                                         false, QVariant(QDateTime(QDate(1899, 12, 30), QTime(13, 45, 7, 120), Qt::LocalTime))};
        // QStringLiteral("") is empty but not null, and 3.0 has to stay a double; the type
        // comparison at the end of the test would show a path that made it an integer.
        QTest::newRow("empty text, whole float") << Row{QStringLiteral(""), 3.0, QVariant::fromValue<qint64>(0), true,
                                                        QVariant(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::LocalTime))};
    }
    void shouldDecodeBytesAsTheTreeDoes()
    {
        // Given a packet of several equal rows and one other
        QFETCH(Row, row);
        const Row other{QStringLiteral("outra"), 1.5, QVariant::fromValue<qint64>(7), false,
                        QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::LocalTime))};
        // The other row stands between equal ones, so a reader that reuses earlier values of a
        // column is caught if it hands out the wrong one.
        const DataPacket packet{allTypes(), {row, other, row, row}};
        const QByteArray bytes = packet.toCbor().toCbor();
        // When it is decoded from its bytes
        auto streamed = DataPacket::fromCborBytes(bytes);
        // Then it is what the tree decoding gives
        QVERIFY2(streamed.ok(), qPrintable(streamed.error()));
        auto tree = DataPacket::fromCbor(QCborValue::fromCbor(bytes));
        QVERIFY(tree.ok());
        QCOMPARE(streamed->fields, tree->fields);
        QCOMPARE(streamed->rows, tree->rows);
        for (qsizetype i = 0; i < row.size(); ++i)
            QCOMPARE(streamed->rows.at(0).at(i).typeId(), tree->rows.at(0).at(i).typeId());
    }

    void shouldShareEqualStringsOfAColumn()
    {
        const FieldList f{{QStringLiteral("NMFILIAL"), FieldType::String, 30}};
        QCborArray rows;
        // Odd rows carry Centro and even ones Norte, so equal texts are never neighbours, and a
        // reader remembering just the previous value would not pass.
        for (int i = 0; i < 10; ++i)
            rows.append(QCborArray{i % 2 ? QStringLiteral("Filial Centro") : QStringLiteral("Filial Norte")});
        auto p = DataPacket::fromCborBytes(packetMap(fieldsToCbor(f), rows).toCbor());
        QVERIFY(p.ok());
        QCOMPARE(p->rows.at(3).at(0).toString(), QStringLiteral("Filial Centro"));
        // one buffer per distinct text, not per row
        QCOMPARE(p->rows.at(1).at(0).toString().constData(), p->rows.at(9).at(0).toString().constData());
        // toString() shares the buffer held by the row, so equal constData() pointers prove that
        // two rows hold one string. Comparing the texts would pass without sharing.
        QCOMPARE(p->rows.at(0).at(0).toString().constData(), p->rows.at(8).at(0).toString().constData());
    }

    void shouldTakeRowsSentBeforeFieldsAndIgnoreOtherKeys()
    {
        const FieldList f{{QStringLiteral("A"), FieldType::Float}, {QStringLiteral("B"), FieldType::String}};
        QByteArray bytes;
        QCborStreamWriter w(&bytes);
        // The stream writer puts the keys down in the order of the calls. startMap(3) fixes the
        // count, so three pairs have to follow before endMap().
        w.startMap(3);
        w.append(QStringLiteral("rows"));
        // 2 goes out as an integer into a float column and has to arrive as 2.0.
        QCborArray{QCborArray{2, QStringLiteral("x")}}.toCborValue().toCbor(w);
        w.append(QStringLiteral("extra"));
        w.append(42);
        w.append(QStringLiteral("fields"));
        fieldsToCbor(f).toCbor(w);
        w.endMap();
        auto p = DataPacket::fromCborBytes(bytes);
        QVERIFY2(p.ok(), qPrintable(p.error()));
        QCOMPARE(p->rows, (QList<Row>{Row{2.0, QStringLiteral("x")}}));
    }

    void shouldRefuseWhatTheTreeRefuses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const FieldList two{{QStringLiteral("A"), FieldType::Float}, {QStringLiteral("B"), FieldType::Integer}};
        const FieldList dt{{QStringLiteral("D"), FieldType::DateTime}};
        const FieldList text{{QStringLiteral("S"), FieldType::String}};
        const QCborValue f2 = fieldsToCbor(two);
        const QByteArray good = packetMap(f2, QCborArray{QCborArray{1.0, 2}}).toCbor();
        QTest::newRow("not a map") << QCborValue(QCborArray{1, 2}).toCbor();
        QTest::newRow("no fields") << QCborMap{{QStringLiteral("rows"), QCborArray()}}.toCborValue().toCbor();
        QTest::newRow("no rows") << QCborMap{{QStringLiteral("fields"), f2}}.toCborValue().toCbor();
        QTest::newRow("rows not an array") << packetMap(f2, QStringLiteral("x")).toCbor();
        QTest::newRow("unknown field type")
            << packetMap(QCborArray{QCborMap{{QStringLiteral("name"), QStringLiteral("A")},
                                             {QStringLiteral("type"), QStringLiteral("money")}}},
                         QCborArray())
                   .toCbor();
        QTest::newRow("row not an array") << packetMap(f2, QCborArray{QStringLiteral("x")}).toCbor();
        QTest::newRow("short row") << packetMap(f2, QCborArray{QCborArray{1.0}}).toCbor();
        QTest::newRow("long row") << packetMap(f2, QCborArray{QCborArray{1.0, 2, 3}}).toCbor();
        QTest::newRow("text in a float") << packetMap(f2, QCborArray{QCborArray{QStringLiteral("12,5"), 2}}).toCbor();
        QTest::newRow("fraction in an integer") << packetMap(f2, QCborArray{QCborArray{1.0, 2.5}}).toCbor();
        QTest::newRow("number in a text") << packetMap(fieldsToCbor(text), QCborArray{QCborArray{5}}).toCbor();
        QTest::newRow("bytes in a text")
            << packetMap(fieldsToCbor(text), QCborArray{QCborArray{QByteArray("ab")}}).toCbor();
        QTest::newRow("untagged date")
            << packetMap(fieldsToCbor(dt), QCborArray{QCborArray{QStringLiteral("2026-12-18T00:00:00Z")}}).toCbor();
        QTest::newRow("impossible date")
            << packetMap(fieldsToCbor(dt),
                         QCborArray{QCborArray{QCborValue(QCborKnownTags::DateTimeString, QStringLiteral("31/02/2026"))}})
                   .toCbor();
        QTest::newRow("truncated") << good.left(good.size() - 3);
        // The added 0x01 is a valid item by itself; the buffer has to hold one item and nothing
        // more.
        QTest::newRow("trailing bytes") << good + QByteArray(1, '\x01');
        QTest::newRow("empty") << QByteArray();
        // The final byte of this packet is the b of "ab". Overwriting it with 0xff, a byte UTF-8
        // never uses, keeps the length right and spoils just the text.
        QByteArray badUtf8 = packetMap(fieldsToCbor(text), QCborArray{QCborArray{QStringLiteral("ab")}}).toCbor();
        badUtf8[badUtf8.size() - 1] = char(0xff);
        QTest::newRow("invalid utf-8") << badUtf8;
        QTest::newRow("integer above 64 signed bits")
            << packetBytes({Cbor().head(4, 2).number(1.0).head(0, ~quint64(0)).bytes}, false, two);
    }
    void shouldRefuseWhatTheTreeRefuses()
    {
        QFETCH(QByteArray, bytes);
        auto streamed = DataPacket::fromCborBytes(bytes);
        QVERIFY(!streamed.ok());
        QVERIFY(!streamed.error().isEmpty());
        // the general path agrees that it is no packet
        QCborValue tree;
        QString error;
        // The tree path can refuse at either of two points, in the bytes or in the packet they
        // hold; the || covers both, and fromCbor() runs only on a tree that was read.
        QVERIFY(!decodeSingleItem(bytes, &tree, &error) || !DataPacket::fromCbor(tree).ok());
    }

    void shouldRefuseEveryCutOfAPacketWithoutCrashing()
    {
        const DataPacket packet{allTypes(),
                                {Row{QStringLiteral("Café"), 1.25, QVariant::fromValue<qint64>(3), true,
                                     QVariant(QDateTime(QDate(2026, 12, 18), QTime(0, 0), Qt::LocalTime))}}};
        const QByteArray bytes = packet.toCbor().toCbor();
        // Runs from no byte at all to all but one. The full packet is decoded afterwards, which
        // shows that the cuts failed for being cut.
        for (qsizetype n = 0; n < bytes.size(); ++n)
            QVERIFY2(!DataPacket::fromCborBytes(bytes.left(n)).ok(), qPrintable(QString::number(n)));
        QVERIFY(DataPacket::fromCborBytes(bytes).ok());
    }


    void shouldAnswerAsTheTreeDecodingDoes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kind");
        for (const AnswerCase &c : answerCases())
            QTest::newRow(c.name) << c.body << QString::fromLatin1(c.kind);
    }
    void shouldAnswerAsTheTreeDecodingDoes()
    {
        // Given an answer of some shape
        QFETCH(QByteArray, body);
        QFETCH(QString, kind);
        // When the stream reader decodes it
        const auto streamed = decodePacketResponseGeneral(body);
        // Then it gives what a tree of the whole body gives, message for message
        const auto tree = treeDecode(body);
        const QString diff = difference(streamed, tree);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // Guards against both decoders being wrong in the same way: agreement alone would pass if
        // they refused everything.
        QCOMPARE(kindOf(streamed), kind);
        // and so does the whole decoding, whatever the byte cursor takes of it
        const QString whole = difference(decodePacketResponse(body), tree);
        QVERIFY2(whole.isEmpty(), qPrintable(whole));
    }

    void shouldAnswerEveryCutAndChangedByteAsTheTreeDecodingDoes()
    {
        // Every prefix of every answer, and every answer with one byte changed to a few heads
        // that change its shape, is refused or read as a tree of it would be.
        const QList<uchar> heads{0x00, 0x18, 0x1f, 0x3f, 0x5f, 0x61, 0x7f, 0x80, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1, 0xf6, 0xfb, 0xff};
        // Counts comparisons, so that an emptied case list or a tighter size limit cannot make the
        // test pass by doing next to nothing.
        int checked = 0;
        for (const AnswerCase &c : answerCases()) {
            // A body of n bytes gives n cuts and 16 * n changes, so 17 * n comparisons: 6800 at
            // the limit of 400. The limit leaves out the case with the 1400000-byte chunk and
            // those with 1100 nested lists or tags.
            if (c.body.size() > 400)
                continue;
            // Returns the outcome in place of asserting, since QVERIFY inside a lambda would leave
            // just the lambda. The warning prints the body as hex, from which a mismatch can be
            // replayed.
            const auto same = [&](const QByteArray &body, const QString &how) {
                const QString diff = difference(decodePacketResponse(body), treeDecode(body));
                if (!diff.isEmpty())
                    qWarning("%s, %s: %s [%s]", c.name, qPrintable(how), qPrintable(diff), body.toHex().constData());
                ++checked;
                return diff.isEmpty();
            };
            for (qsizetype n = 0; n < c.body.size(); ++n)
                QVERIFY(same(c.body.left(n), QStringLiteral("cut at %1").arg(n)));
            for (qsizetype i = 0; i < c.body.size(); ++i) {
                // 0x5f, 0x7f, 0x9f and 0xbf open strings, lists and maps of unknown length and
                // 0xff closes them, so one such byte can move the borders of the items after it. A
                // change may also leave valid CBOR with another meaning; the decoders then have to
                // agree on that meaning.
                for (uchar h : heads) {
                    QByteArray changed = c.body;
                    changed[i] = char(h);
                    QVERIFY(same(changed, QStringLiteral("byte %1 as %2").arg(i).arg(h, 2, 16, QLatin1Char('0'))));
                }
            }
        }
        QVERIFY(checked > 10000);
    }

    void shouldDecodeAnswersCarryingPackets()
    {
        const DataPacket packet{allTypes(),
                                {Row{QStringLiteral("x"), 2.0, QVariant::fromValue<qint64>(1), false, QVariant()}}};
        // a list
        auto ok = decodePacketResponse(answer(7, ServerResult::ok(packet.toCbor()).toCbor()));
        QVERIFY2(ok.ok(), qPrintable(ok.error()));
        QCOMPARE(ok->id, quint64(7));
        // An ordinary list has all three signs of trouble unset; a caller has to look at them
        // before it uses packet.
        QVERIFY(!ok->isFault && !ok->failed && ok->packetError.isEmpty());
        QCOMPARE(ok->packet.rows, packet.rows);
        // a business refusal
        auto refused = decodePacketResponse(answer(8, ServerResult::fail(QStringLiteral("Filial inválida.")).toCbor()));
        QVERIFY(refused.ok());
        QVERIFY(refused->failed);
        QCOMPARE(refused->error, QStringLiteral("Filial inválida."));
        // a fault
        auto fault = decodePacketResponse(RpcResponse::failure(9, QStringLiteral("método desconhecido")).toCbor().toCbor());
        QVERIFY(fault.ok());
        QVERIFY(fault->isFault);
        QCOMPARE(fault->id, quint64(9));
        QCOMPARE(fault->fault, QStringLiteral("método desconhecido"));
        // an answer without a packet (the hello's) keeps its id and says why
        auto other = decodePacketResponse(answer(1, ServerResult::ok(QCborValue(true)).toCbor()));
        QVERIFY(other.ok());
        QCOMPARE(other->id, quint64(1));
        // true is a fine server result but no packet, so the answer decodes and the reason goes
        // into packetError. The id has to survive, since it tells which call was answered.
        QVERIFY(!other->packetError.isEmpty());
        auto plain = decodePacketResponse(answer(2, QCborValue(12.0)));
        QVERIFY(plain.ok());
        QVERIFY(!plain->packetError.isEmpty());
        // a broken packet inside a well-formed answer
        auto broken = decodePacketResponse(
            answer(3, ServerResult::ok(packetMap(fieldsToCbor(allTypes()), QCborArray{QCborArray{1}})).toCbor()));
        // One value for five fields breaks the packet, yet the answer still counts as read, unlike
        // the three bodies below.
        QVERIFY(broken.ok());
        QCOMPARE(broken->id, quint64(3));
        QVERIFY(!broken->packetError.isEmpty());
        // not an answer at all
        QVERIFY(!decodePacketResponse(QCborValue(QCborArray{1}).toCbor()).ok());
        QVERIFY(!decodePacketResponse(QByteArray("\xa1", 1)).ok());
        QVERIFY(!decodePacketResponse(QCborMap{{QStringLiteral("result"), 1}}.toCborValue().toCbor()).ok());
    }

    void shouldDecodeTheServersFormsFastAsTheStreamDoes_data()
    {
        QTest::addColumn<bool>("indefinite");
        QTest::newRow("rows of unknown number") << true;
        QTest::newRow("rows counted") << false;
    }
    void shouldDecodeTheServersFormsFastAsTheStreamDoes()
    {
        // Given a list answer in every form the server's encoder and the cursor know
        QFETCH(bool, indefinite);
        const QByteArray packet = packetBytes(formRows(true), indefinite);
        const QByteArray body = listAnswer(41, packet);
        // When the cursor decodes it
        const auto fast = decodePacketResponseFast(body);
        const auto bare = decodeDataPacketFast(packet);
        // Then it takes it and gives exactly what the stream reader gives
        QVERIFY(fast && bare);
        QCborStreamReader reader(packet);
        const auto streamed = readDataPacket(reader);
        QVERIFY2(streamed.ok(), qPrintable(streamed.error()));
        // The reader has to stop exactly behind the packet. Stopping short, say before the break
        // of an open list, would leave the rest to be taken for the next key of an enclosing map.
        QCOMPARE(reader.currentOffset(), packet.size());
        QCOMPARE(fast->id, quint64(41));
        QVERIFY(!fast->isFault && !fast->failed && fast->packetError.isEmpty());
        const QString diff = difference(fast->packet, streamed.value());
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QVERIFY(difference(*bare, streamed.value()).isEmpty());
        // *fast is wrapped as a success so that both sides have the type this difference()
        // expects.
        QVERIFY(difference(Expected<PacketResponse>(*fast), decodePacketResponseGeneral(body)).isEmpty());
        // and what the stream reader makes of it is what a tree of it makes of it
        auto tree = DataPacket::fromCbor(QCborValue::fromCbor(packet));
        QVERIFY(tree.ok());
        // Plain equality works as long as formRows() has no NaN, which difference() allows for and
        // this comparison would not. The infinity in row 5 compares equal.
        QCOMPARE(fast->packet.rows, tree->rows);
        // 2^64 - 1 has no exact double; the literal and the decoded integer both round to 2^64.
        QCOMPARE(fast->packet.rows.at(3).at(1).toDouble(), 18446744073709551615.0);
        QCOMPARE(fast->packet.rows.at(4).at(2), QVariant::fromValue(std::numeric_limits<qint64>::min()));
        // and the texts of a column share their buffers, as in the stream reader
        QCOMPARE(fast->packet.rows.at(0).at(0).toString().constData(), fast->packet.rows.at(4).at(0).toString().constData());
    }

    void shouldGiveASinkTheRowsTheCursorDecodes_data()
    {
        QTest::addColumn<bool>("indefinite");
        QTest::newRow("rows of unknown number") << true;
        QTest::newRow("rows counted") << false;
    }
    void shouldGiveASinkTheRowsTheCursorDecodes()
    {
        // Given a list answer in the server's forms and a sink that takes it
        QFETCH(bool, indefinite);
        const QByteArray body = listAnswer(42, packetBytes(formRows(true), indefinite));
        RecordingSink sink;
        // When it is decoded into the sink
        const auto intoSink = decodePacketResponse(body, &sink);
        // Then the sink holds exactly the rows the decoding gives without one, and the packet none
        QVERIFY(intoSink.ok());
        // Tells the caller where the rows went. An empty packet.rows cannot do that, as a list
        // without rows looks the same.
        QVERIFY(intoSink->rowsInSink);
        QVERIFY(intoSink->packet.rows.isEmpty());
        const auto plain = decodePacketResponse(body);
        QVERIFY(plain.ok() && !plain->rowsInSink);
        QCOMPARE(intoSink->packet.fields, plain->packet.fields);
        QCOMPARE(sink.fields, plain->packet.fields);
        // Has to come before rows(), which relies on a non-empty field list.
        QVERIFY(sink.complete());
        QCOMPARE(sink.rows(), plain->packet.rows);
        for (qsizetype r = 0; r < plain->packet.rows.size(); ++r)
            for (qsizetype c = 0; c < plain->packet.rows[r].size(); ++c)
                QCOMPARE(sink.rows()[r][c].typeId(), plain->packet.rows[r][c].typeId());
    }

    void shouldLeaveTheRowsInThePacketWhenTheSinkDeclinesOrTheCursorCannot()
    {
        const QByteArray body = listAnswer(43, packetBytes(formRows(true), true));
        // a sink that declines the layout
        RecordingSink declining;
        // From here on beginRows() answers false; the decoding must go on as if no sink had been
        // given and not hand over a single value.
        declining.accept = false;
        const auto declined = decodePacketResponse(body, &declining);
        QVERIFY(declined.ok() && !declined->rowsInSink);
        QCOMPARE(declined->packet.rows, decodePacketResponse(body)->packet.rows);
        QVERIFY(declining.values.isEmpty());
        // an answer the cursor gives up on half-way: the sink is told to drop what it took
        const QByteArray cut = body.left(body.size() - 3);
        // The three missing bytes are the break of the row list and the last two of the final
        // date, so seven whole rows come before the place where the cursor fails, and values may
        // already be in the sink.
        RecordingSink taking;
        const auto broken = decodePacketResponse(cut, &taking);
        QVERIFY(taking.discarded);
        QVERIFY(taking.values.isEmpty());
        // Either outcome will do; what must not happen is an answer that sends the caller to a
        // sink just emptied.
        QVERIFY(!broken.ok() || !broken->rowsInSink);
    }

    void shouldDecodeABusinessRefusalFast()
    {
        // The result stands before the id here, the reverse of listAnswer(), so the cursor has to
        // take the two keys in either order.
        const QByteArray body = Cbor().head(5, 2).text("result").head(5, 1).text("error")
                                    .text(QStringLiteral("Filial inválida.")).text("id").head(0, 8).bytes;
        const auto fast = decodePacketResponseFast(body);
        QVERIFY(fast);
        QVERIFY(fast->failed);
        QCOMPARE(fast->error, QStringLiteral("Filial inválida."));
        QCOMPARE(fast->id, quint64(8));
        QVERIFY(difference(Expected<PacketResponse>(*fast), decodePacketResponseGeneral(body)).isEmpty());
    }

    void shouldLeaveOtherFormsToTheGeneralDecodings_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decoded"); // the stream reader finds a packet in it
        const QList<QByteArray> rows = formRows(false);
        const QByteArray good = listAnswer(5, packetBytes(rows, true));
        // Puts the value under test into one column and a null into the others, so the cursor can
        // decline because of that value alone.
        const auto withValue = [&](const Cbor &value, int column) {
            Cbor values;
            for (int i = 0; i < formFields().size(); ++i)
                i == column ? values.raw(value.bytes) : values.byte(0xf6);
            return listAnswer(5, packetBytes({Cbor().head(4, 5).raw(values.bytes).bytes}, true));
        };
        QTest::newRow("text in chunks") << withValue(Cbor().byte(0x7f).text("ab").text("c").byte(0xff), 0) << true;
        QTest::newRow("date as epoch seconds") << withValue(Cbor().byte(0xc1).head(0, 1766016000), 4) << true;
        QTest::newRow("date in chunks")
            << withValue(Cbor().byte(0xc0).byte(0x7f).text("2026-12-18").text("T00:00:00Z").byte(0xff), 4)
            << true;
        // The cursor takes an open list of rows but not an open row: 0x9f stands here for the row
        // itself, inside a counted list.
        QTest::newRow("row of unknown length")
            << listAnswer(5, packetBytes({Cbor().byte(0x9f).text("a").number(1).head(0, 1).byte(0xf5).byte(0xf6)
                                              .byte(0xff).bytes},
                                         false))
            << true;
        QTest::newRow("rows before fields")
            << listAnswer(5, Cbor().head(5, 2).text("rows").head(4, 1).raw(rows.at(0)).text("fields")
                                 .raw(fieldsToCbor(formFields()).toCbor()).bytes)
            << true;
        // mid(1) drops the map head for two pairs, and head(5, 3) takes its place to count the
        // extra one.
        QTest::newRow("other key in the packet")
            << listAnswer(5, Cbor().head(5, 3).raw(packetBytes(rows, false).mid(1)).text("extra").head(0, 1).bytes)
            << true;
        QTest::newRow("other key in the answer")
            << Cbor().head(5, 3).raw(good.mid(1)).text("extra").byte(0xf6).bytes << true;
        QTest::newRow("answer of unknown length") << Cbor().byte(0xbf).raw(good.mid(1)).byte(0xff).bytes << true;
        QTest::newRow("fault") << RpcResponse::failure(9, QStringLiteral("método desconhecido")).toCbor().toCbor() << false;
        QTest::newRow("no packet") << answer(1, ServerResult::ok(QCborValue(true)).toCbor()) << false;
        QTest::newRow("trailing byte") << good + QByteArray(1, '\0') << false;
        QTest::newRow("invalid utf-8 text") << withValue(Cbor().head(3, 2).raw(QByteArray("\xc3\x28", 2)), 0) << false;
        QTest::newRow("invalid utf-8 date")
            << withValue(Cbor().byte(0xc0).head(3, 2).raw(QByteArray("\xc3\x28", 2)), 4) << false;
        QTest::newRow("impossible date") << withValue(Cbor().date("31/02/2026"), 4) << false;
        QTest::newRow("short row")
            << listAnswer(5, packetBytes({Cbor().head(4, 1).text("a").bytes}, true)) << false;
        QTest::newRow("text in a float") << withValue(Cbor().text("12,5"), 1) << false;
        QTest::newRow("integer beyond 64 signed bits") << withValue(Cbor().head(0, ~quint64(0)), 2) << false;
        // indexOf("result") - 1 points at the length byte before the word, so the slice keeps the
        // whole result pair behind the new id.
        QTest::newRow("id beyond 63 bits")
            << Cbor().head(5, 2).text("id").head(0, ~quint64(0)).raw(good.mid(good.indexOf("result") - 1)).bytes
            << false;
    }
    void shouldLeaveOtherFormsToTheGeneralDecodings()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, decoded);
        // the cursor declines it
        QVERIFY(!decodePacketResponseFast(body));
        // and the answer is what it was before the cursor existed
        const auto general = decodePacketResponseGeneral(body);
        const QString diff = difference(decodePacketResponse(body), general);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // ok() has to come first, as the other terms read the answer. The last one makes a list
        // without rows count as not decoded; the cases marked true have at least one.
        QCOMPARE(general.ok() && !general->isFault && general->packetError.isEmpty() && !general->packet.rows.isEmpty(),
                 decoded);
    }

    void shouldDeclineEveryCutOfAnAnswer()
    {
        const QByteArray packet = packetBytes(formRows(false), true);
        const QByteArray body = listAnswer(3, packet);
        // The packet ends with the break of its open row list, so no proper prefix is complete;
        // even with the last row fully present the cursor must not accept the body.
        for (qsizetype n = 0; n < body.size(); ++n) {
            const QByteArray cut = body.left(n);
            QVERIFY2(!decodePacketResponseFast(cut), qPrintable(QString::number(n)));
            // Declining is half of it: decodePacketResponse() also has to give the general
            // decoding's outcome, down to the error text.
            QVERIFY2(difference(decodePacketResponse(cut), decodePacketResponseGeneral(cut)).isEmpty(),
                     qPrintable(QString::number(n)));
        }
        for (qsizetype n = 0; n < packet.size(); ++n)
            QVERIFY2(!decodeDataPacketFast(packet.left(n)), qPrintable(QString::number(n)));
        // Without this the loops would also pass with a cursor that declines everything.
        QVERIFY(decodePacketResponseFast(body));
    }

    void shouldHandFramesOverAsBytes()
    {
        FrameReader reader;
        const QCborValue a(QStringLiteral("um"));
        const QCborValue b(QCborArray{1, 2});
        const QByteArray both = encodeFrame(a) + encodeFrame(b);
        // Three bytes are fewer than the first frame, so the reader has to keep them and join them
        // with what follows.
        reader.append(both.left(3));
        QByteArray body;
        QCOMPARE(reader.nextBody(&body), FrameReader::Status::NeedMore);
        reader.append(both.mid(3));
        QCOMPARE(reader.nextBody(&body), FrameReader::Status::Item);
        // The body is the bare CBOR of the value, without what encodeFrame() puts around it.
        QCOMPARE(body, a.toCbor());
        // One append() can complete several frames, so a caller has to ask again until it gets
        // NeedMore.
        QCOMPARE(reader.nextBody(&body), FrameReader::Status::Item);
        QCOMPARE(body, b.toCbor());
        QCOMPARE(reader.nextBody(&body), FrameReader::Status::NeedMore);
        // A frame that arrives after the buffer ran dry must not be mixed with leftovers of the
        // earlier ones; buffered() at 0 then shows that consumed frames were removed.
        reader.append(encodeFrame(a));
        QCOMPARE(reader.nextBody(&body), FrameReader::Status::Item);
        QCOMPARE(body, a.toCbor());
        QCOMPARE(reader.buffered(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_packetstream)
#include "tst_packetstream.moc"
