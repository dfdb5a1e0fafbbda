// Writes starting inputs for the fuzz targets: one valid request per method (and a few
// near-misses), as bare CBOR items (fuzz_dispatch) and as frames (fuzz_wire); and list answers
// in parts as the server writes them, with the ways such an answer ends (fuzz_wire).
#include "core/changepacket.h"
#include "core/datapacket.h"
#include "core/framing.h"
#include "core/packetencoder.h"
#include "core/rpcmessage.h"
#include "core/serverresult.h"
#include "core/wirevalue.h"

#include <QCborArray>
#include <QCborMap>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

QCborValue day(int offset)
{
    return core::dateTimeToWire(QDateTime(QDate::currentDate().addDays(offset), QTime(0, 0)));
}

QCborValue postingPacket(const char *kind, double sequence, double value)
{
    core::ChangePacket p;
    using core::FieldDef;
    using core::FieldType;
    p.fields = {{"CDTIPODESP", FieldType::Float},  {"DSLANCDESP", FieldType::String, 200},
                {"CDEMPRESA", FieldType::String, 2}, {"NMEMPRESA", FieldType::String, 40},
                {"DTLANCDESP", FieldType::DateTime}, {"NRLANCCONT", FieldType::String, 12},
                {"CDFILIAL", FieldType::String, 4},  {"NMFILIAL", FieldType::String, 30},
                {"CDCENTCUST", FieldType::String, 4}, {"NMCENTCUST", FieldType::String, 40},
                {"VRLANCDESP", FieldType::Float},   {"NMDESPESA", FieldType::String, 4000},
                {"NRSEQLANCDESP", FieldType::Float}};
    core::ChangePacket::Change c;
    c.kind = QString::fromLatin1(kind) == u"insert" ? core::ChangeKind::Insert
           : QString::fromLatin1(kind) == u"delete" ? core::ChangeKind::Delete
                                                    : core::ChangeKind::Modify;
    c.values = {1.0, QStringLiteral("Compra"), QStringLiteral("01"), QStringLiteral("Empresa"),
                QDateTime(QDate::currentDate().addDays(-3), QTime(0, 0)), QString(), QStringLiteral("0001"),
                QStringLiteral("Filial"), QStringLiteral("0001"), QStringLiteral("Adm"), value,
                QStringLiteral("Tipo"), sequence};
    p.changes = {c};
    return p.toCbor();
}

core::FieldList listFields()
{
    using core::FieldType;
    return {{"CDTIPODESP", FieldType::Float},  {"DSLANCDESP", FieldType::String, 200},
            {"CDEMPRESA", FieldType::String, 2}, {"DTLANCDESP", FieldType::DateTime},
            {"NRLANCCONT", FieldType::String, 12}, {"CDFILIAL", FieldType::String, 4},
            {"VRLANCDESP", FieldType::Float},   {"NRSEQLANCDESP", FieldType::Float}};
}

void encodePosting(core::PacketEncoder &out, int i)
{
    out.beginRow(8);
    out.number(1 + i % 3);
    out.text(QStringLiteral("Lançamento %1").arg(i));
    out.text(QStringLiteral("01"));
    out.day(QDate(2026, 12, 1).addDays(i % 20));
    if (i % 4 == 0)
        out.null();
    else
        out.text(QString::number(1000 + i));
    out.text(QStringLiteral("000%1").arg(1 + i % 3));
    out.number(12.5 * i - 3);
    out.number(i + 1);
    out.endRow();
}

QByteArray framed(const QByteArray &body)
{
    const quint32 n = quint32(body.size());
    QByteArray out;
    out += char(n >> 24);
    out += char(n >> 16);
    out += char(n >> 8);
    out += char(n);
    return out + body;
}

// The frames the server writes for a list of count postings in parts of partRows: the parts,
// then the closing frame (or, when given, the closing that replaces it), each framed.
QList<QByteArray> framesInParts(quint64 id, int count, int partRows, const QByteArray &closing = {})
{
    QList<QByteArray> frames;
    core::PacketEncoder out(listFields());
    for (int i = 0; i < count; ++i) {
        encodePosting(out, i);
        if (out.rowCount() == partRows)
            frames << framed(core::encodedPartPrefix(id) + out.takePart());
    }
    frames << framed(closing.isEmpty() ? core::encodedResponsePrefix(id) + out.finish() : closing);
    return frames;
}

QByteArray listInParts(quint64 id, int count, int partRows, const QByteArray &closing = {})
{
    return framesInParts(id, count, partRows, closing).join();
}

// An answer in the forms a general encoder writes (definite lengths, integer and boolean
// columns): a part, a second part with a text in pieces in its last row (the byte cursor gives
// up on it half-way), and the closing frame.
QByteArray answerInOtherForms(quint64 id)
{
    using core::FieldType;
    core::DataPacket packet;
    packet.fields = {{"NOME", FieldType::String, 10}, {"QTD", FieldType::Integer}, {"ATIVO", FieldType::Boolean},
                     {"DIA", FieldType::DateTime}};
    const QDateTime day(QDate(2026, 12, 18), QTime(0, 0));
    const auto part = [&](const QList<core::Row> &rows) {
        packet.rows = rows;
        return core::encodedPartPrefix(id) + packet.toCbor().toCbor();
    };
    const QByteArray first = part({{QStringLiteral("dois"), qint64(2), true, day}, {QVariant(), qint64(-2), false, QVariant()}});
    QByteArray second = part({{QStringLiteral("tres"), qint64(3), true, day}, {QStringLiteral("um"), qint64(1), false, day}});
    const QByteArray whole = QCborValue(QStringLiteral("um")).toCbor();
    second.replace(second.indexOf(whole), whole.size(), QByteArray::fromHex("7f6175616dff")); // "um" in two pieces
    packet.rows = {{QStringLiteral("quatro"), qint64(4), true, day}};
    const QCborValue closing = core::RpcResponse::success(id, core::ServerResult::ok(packet.toCbor()).toCbor()).toCbor();
    return framed(first) + framed(second) + framed(closing.toCbor());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("corpus");
    QDir().mkpath(out + QStringLiteral("/dispatch"));
    QDir().mkpath(out + QStringLiteral("/wire"));
    const QString object = QString::fromLatin1(core::kExpenseObject);
    const QList<std::pair<QString, QCborArray>> calls = {
        {QStringLiteral("GetLancamentos"), {day(-30), day(30), -0.001, 0.001, "T", "T", ""}},
        {QStringLiteral("GetLancamentos"), {day(-30), day(30), 9.999, 100.001, "", "0001,0003", "1,2,3"}},
        {QStringLiteral("getGeral_qvr"), {}},
        {QStringLiteral("GetTpDesp"), {0}},
        {QStringLiteral("GetTpDesp"), {3.0}},
        {QStringLiteral("getFilial"), {""}},
        {QStringLiteral("getFilial"), {"0001,0002"}},
        {QStringLiteral("getCentCustFilial"), {"T", "T"}},
        {QStringLiteral("getCentCustFilial"), {"0001", "0001,0002"}},
        {QStringLiteral("GetVdPeriodoContabil"), {"01", day(-3)}},
        {QStringLiteral("GetSaldoDisp"), {"0002", "0004", day(-3)}},
        {QStringLiteral("getPrxSeqLancDesp"), {}},
        {QStringLiteral("SetLancDesp"), {postingPacket("insert", 39, 12.5)}},
        {QStringLiteral("SetLancDesp"), {postingPacket("delete", 5, 12.5)}},
        {QStringLiteral("SetLancDesp"), {postingPacket("modify", 5, 12.5)}},
    };
    int n = 0;
    QByteArray stream;
    const auto write = [&](const QString &folder, const QByteArray &bytes) {
        QFile f(QStringLiteral("%1/%2/seed-%3").arg(out, folder).arg(n, 3, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    for (const auto &[method, args] : calls) {
        ++n;
        const QCborValue request = core::RpcRequest{quint64(n), object, method, args}.toCbor();
        write(QStringLiteral("dispatch"), request.toCbor());
        // The first byte of a wire input picks the chunk size; the frames follow it.
        write(QStringLiteral("wire"), QByteArray(1, char(n)) + core::encodeFrame(request));
        stream += core::encodeFrame(request);
    }
    ++n;
    const QCborValue hello = core::RpcRequest{1, QString::fromLatin1(core::kSessionObject), QStringLiteral("hello"),
                                              {"MARIA", "0001", "estacao"}}
                                 .toCbor();
    write(QStringLiteral("dispatch"), hello.toCbor());
    ++n;
    write(QStringLiteral("wire"), QByteArray(1, 7) + stream);

    // List answers in parts to call 7: the first byte's top bits say the call, its low bits the
    // chunk size of the stream reading.
    const quint64 list = 7;
    const QByteArray first(1, char(list << 5 | 3));
    const QByteArray helloAnswer = core::encodeFrame(core::RpcResponse::success(1, core::ServerResult::ok(true).toCbor()).toCbor());
    const QList<QByteArray> answers = {
        listInParts(list, 7, 3),
        listInParts(list, 6, 3),
        listInParts(list, 2, 5),
        helloAnswer + listInParts(list, 5, 2),
        listInParts(list, 5, 2, core::encodedResponsePrefix(list)
                                   + core::ServerResult::fail(QStringLiteral("A consulta selecionou lançamentos demais."))
                                         .toCbor()
                                         .toCbor()),
        listInParts(list, 5, 2, core::RpcResponse::failure(list, QStringLiteral("Falha interna.")).toCbor().toCbor()),
        listInParts(list, 4, 2).left(listInParts(list, 4, 2).size() / 2),
        listInParts(list - 1, 3, 2) + listInParts(list, 3, 2),
        answerInOtherForms(list),
        // another call's part, in the same fields, between two of this one's
        framesInParts(list, 4, 2).at(0) + framesInParts(list - 1, 4, 2).at(0) + framesInParts(list, 4, 2).mid(1).join(),
        // a part in other fields after the first
        framesInParts(list, 4, 2).at(0) + answerInOtherForms(list),
    };
    for (const QByteArray &answer : answers) {
        ++n;
        write(QStringLiteral("wire"), first + answer);
    }
    return 0;
}
