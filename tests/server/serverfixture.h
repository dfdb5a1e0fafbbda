#pragma once

#include "support/demoserver.h"
#include "support/testsessions.h"

#include "core/changepacket.h"
#include "core/serverresult.h"
#include "core/wirevalue.h"

#include <QCborArray>
#include <QCborMap>
#include <QDate>

// What the server tests share: the demo data's processing date, change packets as the expense
// screen builds them, and a snapshot of everything a change may touch.

inline QDate processingDate()
{
    return QDate::currentDate().addDays(-3);
}

inline QCborValue wireDay(const QDate &day)
{
    return core::dateTimeToWire(QDateTime(day, QTime(0, 0), Qt::LocalTime));
}

// One new posting, filled like the staging dataset of the expense screen.
struct NewPosting
{
    double type = 1;
    QString description = QStringLiteral("Compra de material de escritório");
    QString company = QStringLiteral("01");
    QString branch = QStringLiteral("0001");
    QString costCentre = QStringLiteral("0001");
    QDate day = processingDate();
    double value = 10.0;
    double sequence = 0; // 0: ask getPrxSeqLancDesp
};

inline core::FieldList postingFields()
{
    using core::FieldType;
    return {{"CDTIPODESP", FieldType::Float},     {"DSLANCDESP", FieldType::String, 200},
            {"CDEMPRESA", FieldType::String, 2},  {"NMEMPRESA", FieldType::String, 40},
            {"DTLANCDESP", FieldType::DateTime},  {"NRLANCCONT", FieldType::String, 12},
            {"CDFILIAL", FieldType::String, 4},   {"NMFILIAL", FieldType::String, 30},
            {"CDCENTCUST", FieldType::String, 4}, {"NMCENTCUST", FieldType::String, 40},
            {"VRLANCDESP", FieldType::Float},     {"NMDESPESA", FieldType::String, 4000},
            {"NRSEQLANCDESP", FieldType::Float}};
}

inline double nextSequence(WireClient &c)
{
    const core::RpcResponse r = c.call(QStringLiteral("getPrxSeqLancDesp"));
    return r.isFault ? -1 : r.result.toDouble();
}

inline QCborValue insertPacket(WireClient &c, QList<NewPosting> postings)
{
    core::ChangePacket p;
    p.fields = postingFields();
    for (NewPosting &n : postings) {
        if (n.sequence == 0)
            n.sequence = nextSequence(c);
        core::ChangePacket::Change change;
        change.kind = core::ChangeKind::Insert;
        change.values = {n.type, n.description, n.company, QStringLiteral("Empresa"),
                         n.day.isValid() ? QVariant(QDateTime(n.day, QTime(0, 0))) : QVariant(),
                         QString(), n.branch, QStringLiteral("Filial"), n.costCentre, QStringLiteral("Centro"),
                         n.value, QStringLiteral("Tipo"), n.sequence};
        p.changes.append(change);
    }
    return p.toCbor();
}

inline QCborValue insertPacket(WireClient &c, const NewPosting &posting)
{
    return insertPacket(c, QList<NewPosting>{posting});
}

// Every posting in a wide date range, as GetLancamentos answers.
inline QCborValue listAll(WireClient &c)
{
    return c.data(QStringLiteral("GetLancamentos"),
                  {wireDay(QDate(2000, 1, 1)), wireDay(QDate(2100, 1, 1)), -0.001, 0.001, QStringLiteral("T"),
                   QStringLiteral("T"), QString()});
}

inline QCborArray rowOf(const QCborValue &list, double sequence)
{
    for (const QCborValue &r : packetRows(list))
        if (r.toArray().at(12).toDouble() == sequence)
            return r.toArray();
    return {};
}

// A deletion as the browse list sends it: the rows as GetLancamentos gave them.
inline QCborValue deletePacket(const QCborValue &list, const QList<double> &sequences)
{
    QCborArray changes;
    for (double s : sequences) {
        QCborMap change;
        change.insert(QStringLiteral("kind"), QStringLiteral("delete"));
        change.insert(QStringLiteral("values"), rowOf(list, s));
        changes.append(change);
    }
    QCborMap packet;
    packet.insert(QStringLiteral("fields"), list.toMap().value(QStringLiteral("fields")));
    packet.insert(QStringLiteral("changes"), changes);
    return packet;
}

// Everything a change may touch, to show that a refusal left the database as it was.
inline QStringList snapshot(const TestDatabase &db)
{
    QStringList out;
    for (const char *sql :
         {"SELECT COUNT(*) FROM LANCDESP", "SELECT COALESCE(SUM(VRLANCDESP), 0) FROM LANCDESP",
          "SELECT COALESCE(MAX(NRSEQLANCDESP), 0) FROM LANCDESP", "SELECT COUNT(*) FROM LANCCONT",
          "SELECT COUNT(*) FROM LANCCONTITEM", "SELECT COALESCE(SUM(VRLANCCTB), 0) FROM LANCCONTITEM",
          "SELECT COUNT(*) FROM RATEIO", "SELECT COUNT(*) FROM LANCDESPEXCL",
          "SELECT COALESCE(MAX(NRLANCCONT), '') FROM LANCCONT"})
        out << db.scalar(QString::fromLatin1(sql)).toString();
    return out;
}

// Lifts the processing-date lock of every branch (a branch without a processing date locks
// nothing), for tests of what the server checks after it: the accounting period, the balance.
inline void withoutProcessingDates(const TestDatabase &db)
{
    db.exec(QStringLiteral("UPDATE FILIAL SET DTPROC = NULL"));
}

inline const QString kDateLocked =
    QStringLiteral("Operação bloqueada! Data deve ser maior ou igual a data de processamento.");

// The server result of a call: {"data"} or {"error"}; a fault fails the test.
inline core::ServerResult resultOf(const core::RpcResponse &r)
{
    if (r.isFault) {
        QTest::qFail(qPrintable(QStringLiteral("fault: ") + r.fault), __FILE__, __LINE__);
        return core::ServerResult::fail(r.fault);
    }
    const auto result = core::ServerResult::fromCbor(r.result);
    if (!result.ok()) {
        QTest::qFail(qPrintable(QStringLiteral("not a server result: ") + result.error()), __FILE__, __LINE__);
        return core::ServerResult::fail(result.error());
    }
    return *result;
}
