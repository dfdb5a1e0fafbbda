// Writes starting inputs for the fuzz targets: one valid request per method (and a few
// near-misses), as bare CBOR items (fuzz_dispatch) and as frames (fuzz_wire).
#include "core/changepacket.h"
#include "core/framing.h"
#include "core/rpcmessage.h"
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
    return 0;
}
