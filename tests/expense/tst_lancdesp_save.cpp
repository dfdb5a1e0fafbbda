// Saving postings and handing accounting to "ZLD10200" from the expense screen, against the real
// server. The accounting module is a stand-in that records the parameter array it is handed.
#include "support/bplrecord.h"
#include "support/expensescreentest.h"
#include "support/screenprobe.h"

#include "core/changepacket.h"
#include "host/abort.h"
#include "host/busy.h"
#include "host/guard.h"
#include "host/net/netconnection.h"

#include <QtTest>

class TestLancDespSave : public ExpenseScreenTest
{
    Q_OBJECT

private slots:
    void shouldHandOverNullPacketsBeforeAnySave();
    void shouldSendOneInsertedRowPerSaveWithItsOwnNumber();
    void shouldHandOverEmptyPacketsWithTheirFieldsAfterASave();
    void shouldOpenTheAccountingModuleWithTheErrorsAndKeepThePostingOpen();
    void shouldLeaveTheInsertStateWhenTheReloadAfterASaveFails();
    void shouldMakeTheStoredPostingTheCurrentRow();

private:
    void initClass() override
    {
        QVERIFY(m_dir.isValid());
        m_bpl = std::make_unique<BplRecord>(m_dir.filePath(QStringLiteral("bpl.cbor")));
    }
    void initTest() override { m_bpl->clear(); }
    // Kills the server when the call named in m_killOn is sent (once).
    void onServerCall(const QString &method) override
    {
        if (m_killOn == method) {
            m_killOn.clear();
            fx.server()->kill();
        }
    }

    // A new posting typed into the list dataset, as the field entry leaves it.
    void newPosting(int type, const QString &description, double value)
    {
        QVERIFY2(f->sbtIncluir->isEnabled(), qPrintable(Enabling::of(*f).toString()));
        f->sbtIncluir->click();
        QVERIFY2(f->cdsLancamentos->GetState() == ClientDataSet::State::Insert,
                 qPrintable(errorTexts(fx.ui).join(u'|')));
        f->cdsLancamentosCDTIPODESP->SetAsFloat(type);
        f->cdsLancamentosNMDESPESA->SetAsString(QStringLiteral("tipo %1").arg(type));
        f->cdsLancamentosDSLANCDESP->SetAsString(description);
        f->cdsLancamentosCDFILIAL->SetAsString(QStringLiteral("0001"));
        f->cdsLancamentosNMFILIAL->SetAsString(QStringLiteral("Matriz Belo Horizonte"));
        f->cdsLancamentosCDEMPRESA->SetAsString(QStringLiteral("01"));
        f->cdsLancamentosNMEMPRESA->SetAsString(QStringLiteral("Comercial Horizonte Ltda."));
        f->cdsLancamentosCDCENTCUST->SetAsString(QStringLiteral("0002"));
        f->cdsLancamentosNMCENTCUST->SetAsString(QStringLiteral("Comercial"));
        f->cdsLancamentosDTLANCDESP->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        f->cdsLancamentosVRLANCDESP->SetAsFloat(value);
        // Whatever the posting holds here is never sent
        f->cdsLancamentosNRLANCCONT->SetAsString(QStringLiteral("999999"));
        f->cdsLancamentosNRSEQLANCDESP->SetAsFloat(4242);
    }
    core::ChangePacket lastSetPacket() const
    {
        for (auto it = serverCalls.crbegin(); it != serverCalls.crend(); ++it)
            if (it->first == QStringLiteral("SetLancDesp"))
                return *core::ChangePacket::fromCbor(it->second.value(0).value<QCborValue>());
        return {};
    }
    // Confirms the open posting as the person does; true when the screen is browsing again.
    bool saves()
    {
        f->sbtConfirmar->click();
        return f->cdsLancamentos->GetState() == ClientDataSet::State::Browse;
    }
    static QStringList fieldNames(const QCborValue &packet)
    {
        QStringList names;
        for (const QCborValue &field : packet.toMap().value(QStringLiteral("fields")).toArray())
            names << field.toMap().value(QStringLiteral("name")).toString();
        return names;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<BplRecord> m_bpl;
    QString m_killOn;
};

void TestLancDespSave::shouldHandOverNullPacketsBeforeAnySave()
{
    // Given a stored posting with an accounting entry, current on a fresh screen
    QVERIFY(f->cdsLancamentos->Locate(QStringLiteral("NRSEQLANCDESP"), 37.0));
    const QString entry = f->cdsLancamentosNRLANCCONT->AsString();
    QVERIFY(!entry.isEmpty());

    // When the accounting command runs
    f->mnuContab->trigger();

    // Then the module got company, entry and three null packets; nothing else happened
    QVERIFY2(errorTexts(fx.ui).isEmpty(), qPrintable(errorTexts(fx.ui).join(u'\n')));
    const QList<QCborArray> calls = m_bpl->calls();
    QCOMPARE(calls.size(), 1);
    const QCborArray params = calls.at(0);
    QCOMPARE(params.size(), 5);
    QCOMPARE(params.at(0).toString(), QStringLiteral("01"));
    QCOMPARE(params.at(1).toString(), entry);
    for (int i = 2; i < 5; ++i)
        QVERIFY2(params.at(i).isNull(), qPrintable(QString::number(i)));
    QVERIFY(serverCalls.isEmpty());
    QVERIFY(!f->cdsLancContTemp->Active());
}

void TestLancDespSave::shouldSendOneInsertedRowPerSaveWithItsOwnNumber()
{
    QList<double> numbers;
    for (const QString &text : {QStringLiteral("Primeira despesa"), QStringLiteral("Segunda despesa")}) {
        serverCalls.clear();
        newPosting(1, text, 12.34);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(saves(), qPrintable(errorTexts(fx.ui).join(u'|')));
        const QStringList all = methods();
        serverCalls.erase(serverCalls.begin(), serverCalls.begin() + all.indexOf(QStringLiteral("getPrxSeqLancDesp")));

        // One number asked, then one packet with one inserted row carrying it
        const QStringList sent = methods();
        QCOMPARE(sent.value(0), QStringLiteral("getPrxSeqLancDesp"));
        QCOMPARE(sent.value(1), QStringLiteral("SetLancDesp"));
        QVERIFY(sent.indexOf(QStringLiteral("GetLancamentos")) > 1);
        const core::ChangePacket packet = lastSetPacket();
        QCOMPARE(packet.changes.size(), 1);
        QCOMPARE(packet.changes.at(0).kind, core::ChangeKind::Insert);
        const core::Row &row = packet.changes.at(0).values;
        QCOMPARE(packet.fields.size(), 13);
        QCOMPARE(packet.fields.at(0).name, QStringLiteral("CDTIPODESP"));
        QCOMPARE(packet.fields.at(12).name, QStringLiteral("NRSEQLANCDESP"));
        QVERIFY(row.at(packet.fieldIndex(QStringLiteral("NRLANCCONT"))).toString().isEmpty());
        const double number = row.at(packet.fieldIndex(QStringLiteral("NRSEQLANCDESP"))).toDouble();
        QVERIFY(number != 4242);
        QVERIFY(!numbers.contains(number));
        numbers << number;
        QCOMPARE(row.at(packet.fieldIndex(QStringLiteral("DSLANCDESP"))).toString(), text);
        QCOMPARE(row.at(packet.fieldIndex(QStringLiteral("VRLANCDESP"))).toDouble(), 12.34);
        QCOMPARE(row.at(packet.fieldIndex(QStringLiteral("CDEMPRESA"))).toString(), QStringLiteral("01"));

        // Stored on the server; the list reloaded; the staging dataset closed again
        QCOMPARE(fx.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP WHERE NRSEQLANCDESP = ?"),
                                       {qint64(number)}).toLongLong(), 1);
        QVERIFY(f->cdsLancamentos->Locate(QStringLiteral("NRSEQLANCDESP"), number));
        QCOMPARE(f->cdsLancamentos->GetState(), ClientDataSet::State::Browse);
        QVERIFY(!f->cdslancAux->Active());
        QCOMPARE(ShowAviDepth(), 0);
        QVERIFY(f->cdsErrosTemp->IsEmpty());
        QVERIFY(!f->cdsLancContTemp->IsEmpty());
    }
    QVERIFY(m_bpl->calls().isEmpty());
}

void TestLancDespSave::shouldHandOverEmptyPacketsWithTheirFieldsAfterASave()
{
    newPosting(2, QStringLiteral("Gasolina"), 50);
    QVERIFY2(saves(), qPrintable(errorTexts(fx.ui).join(u'|')));
    QVERIFY(!f->cdsLancContTemp->IsEmpty());
    QVERIFY(f->cdsLancamentos->Locate(QStringLiteral("NRSEQLANCDESP"), 37.0));

    f->sbtContab->click();

    const QList<QCborArray> calls = m_bpl->calls();
    QCOMPARE(calls.size(), 1);
    const QCborArray params = calls.at(0);
    QCOMPARE(params.at(0).toString(), QStringLiteral("01"));
    QCOMPARE(params.at(1).toString(), f->cdsLancamentosNRLANCCONT->AsString());
    QCOMPARE(fieldNames(params.at(2)).size(), 14);
    QCOMPARE(fieldNames(params.at(2)).value(0), QStringLiteral("CDEMPRESA"));
    QCOMPARE(fieldNames(params.at(3)).size(), 10);
    QCOMPARE(fieldNames(params.at(3)).value(4), QStringLiteral("VRLANCCUST"));
    QCOMPARE(fieldNames(params.at(4)), (QStringList{QStringLiteral("CDERROTEMP"), QStringLiteral("NRSEQCTBTEMP")}));
    for (int i = 2; i < 5; ++i)
        QVERIFY(params.at(i).toMap().value(QStringLiteral("rows")).toArray().isEmpty());
    QVERIFY(f->cdsLancContTemp->Active());
    QVERIFY(f->cdsLancContTemp->IsEmpty());
}

void TestLancDespSave::shouldOpenTheAccountingModuleWithTheErrorsAndKeepThePostingOpen()
{
    // Given a posting of the type without an account
    newPosting(9, QStringLiteral("Despesa sem conta"), 20);
    const qint64 stored = fx.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP")).toLongLong();

    // When it is saved, the answer holds accounting errors
    QVERIFY(!saves());

    // Then the accounting module got the errors, with an empty entry number
    const QList<QCborArray> calls = m_bpl->calls();
    QCOMPARE(calls.size(), 1);
    const QCborArray params = calls.at(0);
    QCOMPARE(params.at(0).toString(), QStringLiteral("01"));
    QCOMPARE(params.at(1).toString(), QString());
    const QCborArray errors = params.at(4).toMap().value(QStringLiteral("rows")).toArray();
    QVERIFY(!errors.isEmpty());
    QCOMPARE(errors.at(0).toArray().at(0).toString(), QStringLiteral("001"));
    QCOMPARE(fieldNames(params.at(2)).size(), 14);
    QCOMPARE(fieldNames(params.at(3)).size(), 10);

    // And the posting stays open, nothing stored, the list not reloaded
    QCOMPARE(f->cdsLancamentos->GetState(), ClientDataSet::State::Insert);
    QCOMPARE(f->cdsLancamentosDSLANCDESP->AsString(), QStringLiteral("Despesa sem conta"));
    QCOMPARE(methods().indexOf(QStringLiteral("GetLancamentos"), int(methods().indexOf(QStringLiteral("SetLancDesp")))), -1);
    QCOMPARE(fx.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP")).toLongLong(), stored);
    QCOMPARE(ShowAviDepth(), 0);
    QVERIFY(!f->cdslancAux->Active());
    QVERIFY(f->sbtConfirmar->isEnabled());

    // The accounting command afterwards empties the rejected accounting first
    m_bpl->clear();
    fx.ui.queueAsk(UiServices::Button::Yes);
    f->sbtCancelar->click();
    QVERIFY(f->cdsLancamentos->Locate(QStringLiteral("NRSEQLANCDESP"), 37.0));
    f->sbtContab->click();
    const QCborArray after = m_bpl->calls().value(0);
    QVERIFY(after.at(4).toMap().value(QStringLiteral("rows")).toArray().isEmpty());
}

void TestLancDespSave::shouldLeaveTheInsertStateWhenTheReloadAfterASaveFails()
{
    // Given a save the server accepts and a server that goes away before the reload
    newPosting(1, QStringLiteral("Salva antes da queda"), 7.5);
    m_killOn = QStringLiteral("GetLancamentos");

    f->sbtConfirmar->click();

    // Then the posting is stored, the reload's error shown, and nothing is left to confirm
    QCOMPARE(fx.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP WHERE DSLANCDESP = ?"),
                                   {QStringLiteral("Salva antes da queda")}).toLongLong(), 1);
    QCOMPARE(errorTexts(fx.ui).size(), 1);
    QCOMPARE(f->cdsLancamentos->GetState(), ClientDataSet::State::Browse);
    QVERIFY(!f->sbtConfirmar->isEnabled());
    QVERIFY(!f->mnuConfirmar->isEnabled());
    QCOMPARE(f->pgcPadrao->currentWidget(), f->tshFolhaDados);
    QVERIFY(!f->medFilial->isEnabled());
    f->sbtConfirmar->click();
    QCOMPARE(methods().count(QStringLiteral("SetLancDesp")), 1);
    QCOMPARE(ShowAviDepth(), 0);
    QVERIFY(fx.restartServer());
}

void TestLancDespSave::shouldMakeTheStoredPostingTheCurrentRow()
{
    // Given a list whose first row is another posting
    QVERIFY(f->cdsLancamentos->RecordCount() > 1);
    const double first = f->cdsLancamentos->ValueAt(0, f->cdsLancamentosNRSEQLANCDESP->Index()).toDouble();

    // When a new posting is confirmed
    newPosting(1, QStringLiteral("Despesa recém-gravada"), 7.5);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(saves(), qPrintable(errorTexts(fx.ui).join(u'|')));

    // Then the reloaded list stands on it, and the grid shows it
    const double number = lastSetPacket().changes.at(0).values.at(lastSetPacket().fieldIndex(QStringLiteral("NRSEQLANCDESP"))).toDouble();
    QVERIFY(number != first);
    QCOMPARE(f->cdsLancamentosNRSEQLANCDESP->AsFloat(), number);
    QCOMPARE(f->cdsLancamentosDSLANCDESP->AsString(), QStringLiteral("Despesa recém-gravada"));
    QCOMPARE(f->dbgPadrao->currentIndex().row(), f->cdsLancamentos->RecNo());
}

QTEST_MAIN(TestLancDespSave)
#include "tst_lancdesp_save.moc"
