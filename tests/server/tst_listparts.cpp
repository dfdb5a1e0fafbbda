#include "serverfixture.h"

#include "core/framing.h"
#include "core/listanswer.h"

#include <QCborStreamReader>
#include <QtTest>

// A list answer in parts: a client that asks for them ("parts": true) gets the rows in part
// frames sent as they are read, then the closing frame; one that does not gets one frame.
class tst_listparts : public QObject
{
    Q_OBJECT

private:
    // A demo server started with the given extra options.
    static bool startWith(DemoServer &s, const QStringList &options)
    {
        s.server = std::make_unique<ServerProcess>(s.db.address(), true, options);
        return s.server->start();
    }

    static QCborArray everything()
    {
        return {wireDay(QDate(2000, 1, 1)), wireDay(QDate(2100, 1, 1)), -0.001, 0.001, QStringLiteral("T"),
                QStringLiteral("T"), QString()};
    }

    static QByteArray listRequest(quint64 id, bool parts)
    {
        core::RpcRequest r{id, QString::fromLatin1(core::kExpenseObject), QStringLiteral("GetLancamentos"), everything()};
        r.parts = parts;
        return core::encodeFrame(r.toCbor());
    }

    // A part frame has the key "part" where a closing frame has "result" or "fault".
    static bool isPart(const QByteArray &body)
    {
        QCborStreamReader r(body);
        if (!r.isMap() || !r.enterContainer())
            return false;
        while (r.hasNext() && r.isString()) {
            const auto key = r.readString();
            if (key.status != QCborStreamReader::Ok || r.readString().status != QCborStreamReader::EndOfString)
                return false;
            if (key.data == u"part")
                return true;
            if (key.data != u"id")
                return false;
            r.next();
        }
        return false;
    }

    // The frame bodies of one answer, up to and including the closing frame (one with
    // "result" or "fault"). Every frame is held to the real frame limit.
    static QList<QByteArray> readAnswer(WireClient &c, int timeoutMs = 60000)
    {
        core::FrameReader frames(core::kMaxFrameSize, true);
        QList<QByteArray> bodies;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            QByteArray body;
            const auto status = frames.nextBody(&body);
            if (status == core::FrameReader::Status::Error) {
                qWarning() << frames.error();
                return {};
            }
            if (status == core::FrameReader::Status::Item) {
                bodies.append(body);
                if (!isPart(body))
                    return bodies;
                continue;
            }
            if (!c.socket().waitForReadyRead(1000) && c.socket().state() != QAbstractSocket::ConnectedState)
                return {};
            frames.append(c.socket().readAll());
        }
        return {};
    }

    static void addPostings(const TestDatabase &db, int count, int descriptionLength = 60, int firstSequence = 100001)
    {
        QString error;
        QVERIFY2(db.exec(QStringLiteral(
                             "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1)"
                             " INSERT INTO LANCDESP (NRSEQLANCDESP, CDTIPODESP, DSLANCDESP, CDEMPRESA, CDFILIAL, CDCENTCUST,"
                             " DTLANCDESP, VRLANCDESP, NRLANCCONT, DTINCLUSAO, CDOPERADOR)"
                             " SELECT %3 + I, 1 + I %% 3, '%2', '01', '0001', '0001', ?, 100 + I, NULL,"
                             " '2026-01-01 00:00:00', NULL FROM N")
                             .arg(count)
                             .arg(QString(descriptionLength, u'x'))
                             .arg(firstSequence - 1)
                             .replace(QStringLiteral("%%"), QStringLiteral("%")),
                         {processingDate().toString(u"yyyy-MM-dd")}, &error),
                 qPrintable(error));
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldSendTheListInPartsWholeAndInOrder_data() { addDatabaseKinds(); }
    void shouldSendTheListInPartsWholeAndInOrder()
    {
        QFETCH(QString, kind);
        DemoServer s(kind);
        if (!s.db.available())
            QSKIP(qPrintable(s.db.skipReason()));
        QVERIFY2(startWith(s, {QStringLiteral("--list-part-rows"), QStringLiteral("7")}), qPrintable(s.server->error()));
        addPostings(s.db, 62); // 100 postings with the demo's 38
        WireClient c;
        QVERIFY(s.connect(c));
        // Given the list as one frame, to a client that does not ask for parts
        QVERIFY(c.sendRaw(listRequest(41, false)));
        const QList<QByteArray> single = readAnswer(c);
        QCOMPARE(single.size(), 1);
        QCborValue whole;
        QString error;
        QVERIFY(core::decodeSingleItem(single.first(), &whole, &error));
        QCOMPARE(whole.toMap().value(QStringLiteral("id")).toInteger(), 41);
        const QCborValue packet = whole.toMap().value(QStringLiteral("result")).toMap().value(QStringLiteral("data"));
        QCOMPARE(packetRows(packet).size(), 100);

        // When the same list is asked for in parts
        QVERIFY(c.sendRaw(listRequest(42, true)));
        const QList<QByteArray> frames = readAnswer(c);
        // Then 14 parts of 7 rows come, each a data packet with the list's fields, and the
        // closing frame has the last 2; together they are the single frame's rows, in order
        QCOMPARE(frames.size(), 15);
        QCborArray rows;
        for (int i = 0; i < frames.size(); ++i) {
            QCborValue item;
            QVERIFY2(core::decodeSingleItem(frames.at(i), &item, &error), qPrintable(error));
            const QCborMap m = item.toMap();
            QCOMPARE(m.size(), 2);
            QCOMPARE(m.value(QStringLiteral("id")).toInteger(), 42);
            const bool last = i == frames.size() - 1;
            const QCborValue part = last ? m.value(QStringLiteral("result")).toMap().value(QStringLiteral("data"))
                                         : m.value(QStringLiteral("part"));
            QCOMPARE(part.toMap().value(QStringLiteral("fields")), packet.toMap().value(QStringLiteral("fields")));
            QCOMPARE(packetRows(part).size(), last ? 2 : 7);
            for (const QCborValue &r : packetRows(part))
                rows.append(r);
        }
        QCOMPARE(rows, packetRows(packet));

        // And the connection goes on: the next call is answered
        QVERIFY(!listAll(c).isUndefined());
    }

    void shouldKeepEveryFrameWithinTheLimitForAListLargerThanOneFrame()
    {
        // Given some 70 MiB of postings: more than one frame may hold
        DemoServer s(QStringLiteral("sqlite"));
        // parts cut by their rows (the default), and parts cut by their size
        for (const QStringList &options : {QStringList{}, QStringList{QStringLiteral("--list-part-rows"), QStringLiteral("10000000")}}) {
            QVERIFY2(startWith(s, options), qPrintable(s.server->error()));
            if (options.isEmpty())
                addPostings(s.db, 240000, 200);
            WireClient c;
            QVERIFY(s.connect(c));
            // When they are asked for in parts
            QVERIFY(c.sendRaw(listRequest(7, true)));
            const QList<QByteArray> frames = readAnswer(c, 120000);
            QVERIFY(frames.size() > 2);
            // Then every frame is within the limit (readAnswer holds them to it), all of them
            // together are not, and the rows come whole and in order
            qsizetype total = 0;
            core::ListAnswerReader answer(7, nullptr);
            for (const QByteArray &body : frames) {
                total += body.size();
                const auto step = answer.take(body);
                QVERIFY2(step != core::ListAnswerReader::Step::Malformed, qPrintable(answer.error()));
                QVERIFY(step != core::ListAnswerReader::Step::Foreign);
            }
            QVERIFY2(total > qsizetype(core::kMaxFrameSize), qPrintable(QString::number(total)));
            QCOMPARE(answer.parts(), frames.size() - 1);
            const core::PacketResponse &r = answer.response();
            QVERIFY2(!r.failed && !r.isFault, qPrintable(r.error + r.fault));
            QCOMPARE(r.packet.rows.size(), 240038);
            const int seq = 12, day = 4;
            for (qsizetype i = 1; i < r.packet.rows.size(); ++i) {
                const auto &a = r.packet.rows.at(i - 1);
                const auto &b = r.packet.rows.at(i);
                const bool ordered = a.at(day).toDateTime() < b.at(day).toDateTime()
                    || (a.at(day).toDateTime() == b.at(day).toDateTime() && a.at(seq).toDouble() < b.at(seq).toDouble());
                if (!ordered)
                    QFAIL(qPrintable(QStringLiteral("rows %1 and %2 out of order").arg(i - 1).arg(i)));
            }

            // And a client that does not ask for parts gets today's answer: the refusal
            QVERIFY(c.sendRaw(listRequest(8, false)));
            const QList<QByteArray> refused = readAnswer(c);
            QCOMPARE(refused.size(), 1);
            QCborValue item;
            QString error;
            QVERIFY(core::decodeSingleItem(refused.first(), &item, &error));
            QCOMPARE(item.toMap().value(QStringLiteral("result")).toMap().value(QStringLiteral("error")).toString(),
                     QStringLiteral("A consulta selecionou lançamentos demais para uma resposta; restrinja o período "
                                    "ou os filtros."));
            QVERIFY(s.server->stop());
        }
    }

    void shouldEndTheConnectionOfAClientThatStopsReadingAndServeTheOthers()
    {
        // Given a list of 20,000 parts of one posting
        DemoServer s(QStringLiteral("sqlite"));
        QVERIFY2(startWith(s, {QStringLiteral("--list-part-rows"), QStringLiteral("1")}), qPrintable(s.server->error()));
        addPostings(s.db, 20000);
        // When a client asks for it in parts and goes away after the first part
        {
            WireClient leaving;
            QVERIFY(s.connect(leaving));
            QVERIFY(leaving.sendRaw(listRequest(3, true)));
            QVERIFY(leaving.socket().waitForReadyRead(10000));
            leaving.socket().abort();
        }
        // Then the server stops sending, ends that connection, and answers another client
        QTRY_VERIFY_WITH_TIMEOUT(s.server->log().contains(QStringLiteral("parte de uma resposta não lida pelo cliente")),
                                 20000);
        WireClient other;
        QVERIFY(s.connect(other));
        QCOMPARE(packetRows(listAll(other)).size(), 20038);
        QVERIFY(s.server->isRunning());
    }

    void shouldFaultAListInPartsWhenTheServerHasNoMemoryForAPart()
    {
        // Given a server with 1 MiB for every answer in course, and parts of about 2 MiB
        DemoServer s(QStringLiteral("sqlite"));
        QVERIFY2(startWith(s, {QStringLiteral("--memory-budget"), QStringLiteral("1")}), qPrintable(s.server->error()));
        addPostings(s.db, 12000);
        WireClient c;
        QVERIFY(s.connect(c));
        // When the list is asked for in parts
        QVERIFY(c.sendRaw(listRequest(5, true)));
        const QList<QByteArray> frames = readAnswer(c);
        // Then no part goes out and the answer is the fault that says why
        QCOMPARE(frames.size(), 1);
        QCborValue item;
        QString error;
        QVERIFY(core::decodeSingleItem(frames.first(), &item, &error));
        QCOMPARE(item.toMap().value(QStringLiteral("fault")).toString(),
                 QStringLiteral("Servidor de aplicação sem memória disponível no momento para esta operação; tente "
                                "novamente em instantes."));
        QVERIFY(c.isConnected());
    }

    void shouldRefuseMoreRowsThanOneAnswerMayCarry_data()
    {
        QTest::addColumn<bool>("parts");
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"sqlite", "postgres"}) {
            QTest::addRow("%s, in parts", kind) << true << QString::fromLatin1(kind);
            QTest::addRow("%s, one frame", kind) << false << QString::fromLatin1(kind);
        }
    }
    void shouldRefuseMoreRowsThanOneAnswerMayCarry()
    {
        QFETCH(bool, parts);
        QFETCH(QString, kind);
        DemoServer s(kind);
        if (!s.db.available())
            QSKIP(qPrintable(s.db.skipReason()));
        QVERIFY2(startWith(s, {QStringLiteral("--max-list-rows"), QStringLiteral("40"), QStringLiteral("--list-part-rows"),
                               QStringLiteral("6")}),
                 qPrintable(s.server->error()));
        addPostings(s.db, 2); // 40 postings
        WireClient c;
        QVERIFY(s.connect(c));
        const auto closing = [&](quint64 id) {
            const QList<QByteArray> frames = readAnswer(c);
            QCborValue item;
            QString error;
            if (frames.isEmpty() || !core::decodeSingleItem(frames.last(), &item, &error)
                || item.toMap().value(QStringLiteral("id")).toInteger() != qint64(id))
                return QCborMap();
            return item.toMap().value(QStringLiteral("result")).toMap();
        };
        // Given as many postings as one answer may carry: they are answered
        QVERIFY(c.sendRaw(listRequest(1, parts)));
        QVERIFY(closing(1).contains(QStringLiteral("data")));
        // When one more is added, the answer is the refusal, with the limit in it
        addPostings(s.db, 1, 60, 200001);
        QVERIFY(c.sendRaw(listRequest(2, parts)));
        QCOMPARE(closing(2).value(QStringLiteral("error")).toString(),
                 QStringLiteral("A consulta selecionou mais lançamentos do que uma resposta pode levar (no máximo 40); "
                                "restrinja o período ou os filtros."));
    }
};

QTEST_GUILESS_MAIN(tst_listparts)
#include "tst_listparts.moc"
