/*
 * Drives ClientDataSet through its whole life without a server: loading packets, moving the
 * cursor, editing, posting, deleting, logging changes and formatting field text. Most tests
 * declare four fields, fill them from a generated packet or start empty with CreateDataSet, act,
 * and then look at the rows, the state and the change log. A write needs an open dataset that is
 * in Edit or Insert, so the order is open, Insert or Edit, set fields, Post. Each test builds its
 * own dataset, and the default locale set at the start is what they share.
 */
#include "host/data/clientdataset.h"
#include "host/data/controlsdisabledscope.h"
#include "host/data/datasource.h"
#include "support/zonescope.h"

#include <QCborArray>
#include <QCborMap>
#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

using core::ChangeKind;
using core::FieldType;

namespace {

// The browse list's shape, reduced: a code, a name, a value and a date.
void declare(ClientDataSet &ds)
{
    // The order of these calls fixes the column indexes used below: 0 is the code, 1 the name, 2
    // the value and 3 the date. Moving a field breaks codeAt and the checks on values[n].
    ds.AddField("CDFILIAL", FieldType::String, 4, "Filial");
    ds.AddField("NMFILIAL", FieldType::String, 30, "Nome");
    ds.AddField("VRLANCDESP", FieldType::Float, 0, "Valor", true, "#,##0.00");
    ds.AddField("DTLANCDESP", FieldType::DateTime, 0, "Data");
}

// Midnight in local time, the form in which the tests expect a plain date to come back from a date
// field.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::LocalTime);
}

// Builds predictable rows: packet(3) holds codes 0001 to 0003, names Filial 1 to Filial 3, values
// 100, 200 and 300, and the dates 1 to 3 January 2026. Tests rely on these numbers to tell which
// row they are looking at.
core::DataPacket packet(int rows)
{
    core::DataPacket p;
    p.fields = {{"CDFILIAL", FieldType::String, 4}, {"NMFILIAL", FieldType::String, 30},
                {"VRLANCDESP", FieldType::Float}, {"DTLANCDESP", FieldType::DateTime}};
    // The remainder keeps the day between 1 and 28, so a long packet never produces an invalid
    // January date; the 29th row starts again at day 1.
    for (int i = 0; i < rows; ++i)
        p.rows.append(core::Row{QString("%1").arg(i + 1, 4, 10, QChar('0')), QString("Filial %1").arg(i + 1),
                                100.0 * (i + 1), day(2026, 1, 1 + i % 28)});
    return p;
}

// Reads the code straight from a zero-based row, so a test can check the row order without moving
// the cursor.
QString codeAt(const ClientDataSet &ds, int row)
{
    return ds.ValueAt(row, 0).toString();
}

} // namespace

class tst_clientdataset : public QObject
{
    Q_OBJECT

private slots:
    // The expected texts use Brazilian notation, such as 1.234.567,50, so the locale is fixed
    // before the first test instead of being taken from the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldRefuseAPacketLackingAPersistentFieldNamingIt()
    {
        // Given a loaded dataset
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(2));
        // When a packet without NMFILIAL arrives
        core::DataPacket p = packet(1);
        // The column leaves both the field list and each row, so the packet stays consistent and
        // the absent NMFILIAL is its one defect.
        p.fields.removeAt(1);
        for (auto &r : p.rows)
            r.removeAt(1);
        // Then it is refused with the field's name and the old content stays
        try {
            ds.SetData(p.toCbor());
            QFAIL("packet accepted");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains("NMFILIAL"), qPrintable(e.message()));
            QVERIFY(e.message().contains("não contém"));
        }
        // The refused packet had one row and the loaded one had two, so a count of 2 shows that
        // the refusal came before any content was replaced.
        QCOMPARE(ds.RecordCount(), 2);
        QCOMPARE(ds.GetState(), ClientDataSet::State::Browse);
    }

    // Columns are matched by name and not by position: the packet lists them in another order than
    // the declarations, with an unknown one in front.
    void shouldIgnoreExtraColumnsAndConvertTypes()
    {
        ClientDataSet ds;
        ds.AddField("CDTIPODESP", FieldType::Float);
        // The declared size of 5 wins over the packet's text, so Combustível is cut to Combu.
        ds.AddField("NMDESPESA", FieldType::String, 5);
        core::DataPacket p;
        p.fields = {{"EXTRA", FieldType::String}, {"NMDESPESA", FieldType::String},
                    {"CDTIPODESP", FieldType::Integer}};
        p.rows = {{QString("x"), QString("Combustível"), QVariant::fromValue<qint64>(7)}};
        ds.SetData(p.toCbor());
        QCOMPARE(ds.FieldCount(), 2);
        // The packet carries the integer 7, but the declared type decides how it is stored, so the
        // value comes back as a double.
        QCOMPARE(ds.FieldByName("CDTIPODESP").Value().typeId(), int(QMetaType::Double));
        QCOMPARE(ds.FieldByName("CDTIPODESP").AsFloat(), 7.0);
        QCOMPARE(ds.FieldByName("NMDESPESA").AsString(), QString("Combu")); // size kept
    }

    void shouldTakeThePacketsFieldsWhenNoneAreDeclared()
    {
        ClientDataSet ds;
        ds.SetData(packet(3).toCbor());
        QCOMPARE(ds.FieldCount(), 4);
        QCOMPARE(ds.RecordCount(), 3);
        // The lookup is written in lower case while the packet says NMFILIAL, so field names must
        // be found without regard to case.
        QCOMPARE(ds.FieldByName("nmfilial").AsString(), QString("Filial 1"));
    }

    void shouldGiveNullDataWhenClosedAndRoundTripWhenOpen()
    {
        ClientDataSet ds;
        declare(ds);
        QVERIFY(ds.GetData().isNull());
        ds.SetData(packet(3).toCbor());
        const QCborValue data = ds.GetData();
        auto back = core::DataPacket::fromCbor(data);
        QVERIFY(back.ok());
        QCOMPARE(back->rows.size(), 3);
        // Row index 2 is the third row, dated 3 January; the date has to survive the trip through
        // CBOR with its local midnight intact.
        QCOMPARE(back->rows[2][3].toDateTime(), day(2026, 1, 3));
        ds.Close();
        QVERIFY(ds.GetData().isNull());
        QVERIFY(!ds.Active());
        // A closed dataset also counts as empty, so IsEmpty alone does not tell a closed list from
        // an open one without rows.
        QVERIFY(ds.IsEmpty());
    }

    void shouldRefuseAMalformedPacket()
    {
        ClientDataSet ds;
        declare(ds);
        // A bare CBOR string has no packet structure. The load throws, and a dataset that was
        // closed before stays closed.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.SetData(QCborValue(QStringLiteral("lixo"))));
        QVERIFY(!ds.Active());
    }

    void shouldLogDeletionsWithTheValuesAsLoaded()
    {
        // Given a loaded list whose second row is edited and then deleted
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(3));
        // Record numbers start at 0, so 1 selects the second row, code 0002.
        ds.SetRecNo(1);
        ds.Edit();
        ds.FieldByName("NMFILIAL").SetAsString("Alterada");
        ds.Post();
        ds.Delete();
        // Then the log holds one deletion with the loaded values
        const core::ChangePacket delta = ds.Delta();
        // The posted edit and the deletion of the same row collapse into one Delete entry. It
        // carries Filial 2, as loaded, and not Alterada, because the values identify the row as
        // its source knows it.
        QCOMPARE(delta.changes.size(), 1);
        QCOMPARE(delta.changes[0].kind, ChangeKind::Delete);
        QCOMPARE(delta.changes[0].values[0].toString(), QString("0002"));
        QCOMPARE(delta.changes[0].values[1].toString(), QString("Filial 2"));
        // And a second deletion is added to the same log
        ds.Delete();
        QCOMPARE(ds.ChangeCount(), 2);
        QCOMPARE(ds.Delta().changes[1].values[0].toString(), QString("0003"));
        auto decoded = core::ChangePacket::fromCbor(ds.GetDelta());
        QVERIFY(decoded.ok());
        QCOMPARE(decoded->changes.size(), 2);
    }

    void shouldLogInsertsWithThePostedValues()
    {
        ClientDataSet ds;
        declare(ds);
        // Opens the dataset with the declared fields and no rows, which Insert needs because it
        // throws on a closed dataset.
        ds.CreateDataSet();
        ds.Insert();
        ds.FieldByName("CDFILIAL").SetAsString("0001");
        ds.FieldByName("VRLANCDESP").SetAsFloat(1234567.89);
        ds.FieldByName("DTLANCDESP").SetAsDateTime(day(2026, 12, 18));
        ds.Post();
        const core::ChangePacket delta = ds.Delta();
        QCOMPARE(delta.changes.size(), 1);
        QCOMPARE(delta.changes[0].kind, ChangeKind::Insert);
        QCOMPARE(delta.changes[0].values[0].toString(), QString("0001"));
        // The name was never set, so it travels as an invalid QVariant, which is how the log marks
        // null, and not as an empty text.
        QVERIFY(!delta.changes[0].values[1].isValid());
        QCOMPARE(delta.changes[0].values[2].toDouble(), 1234567.89);
        QCOMPARE(delta.changes[0].values[3].toDateTime(), day(2026, 12, 18));
        // The log carries the field definitions along with the changes, so its values can be read
        // by position.
        QCOMPARE(delta.fields, ds.FieldDefs());
    }

    void shouldForgetAnInsertThatIsDeletedAgain()
    {
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(1));
        ds.Append();
        ds.FieldByName("CDFILIAL").SetAsString("0009");
        ds.Post();
        // The cursor is still on the row just posted, so this deletes the new row. Its Insert
        // entry is dropped instead of being followed by a Delete, since the source never knew the
        // row.
        ds.Delete();
        QCOMPARE(ds.ChangeCount(), 0);
        QCOMPARE(ds.RecordCount(), 1);
    }

    void shouldStartANewLogOnEveryLoad()
    {
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(3));
        ds.Delete();
        QCOMPARE(ds.ChangeCount(), 1);
        // Loading again drops the logged deletion: the log describes changes against the latest
        // load only.
        ds.SetData(packet(3));
        QCOMPARE(ds.ChangeCount(), 0);
        QCOMPARE(ds.RecordCount(), 3);
        ds.Delete();
        // Creating an empty dataset over an open one also discards the log, here with one deletion
        // in it.
        ds.CreateDataSet();
        QCOMPARE(ds.ChangeCount(), 0);
    }

    void shouldRevertTheLastDeletionWhereTheRowWas()
    {
        // Given rows 0001..0004 with 0003 then 0001 deleted
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(4));
        // Index 2 is code 0003. Deleting it leaves 0001, 0002, 0004, and deleting the first row
        // then leaves 0002, 0004.
        ds.SetRecNo(2);
        ds.Delete();
        ds.First();
        ds.Delete();
        QCOMPARE(ds.RecordCount(), 2);
        // When both deletions are reverted, newest first
        QVERIFY(ds.RevertLastDeletion());
        // The newest deletion comes back first: 0001 returns to index 0 and the cursor goes with
        // it. Only then does index 2 again mean the place between 0002 and 0004 where 0003
        // belongs.
        QCOMPARE(ds.RecNo(), 0);
        QCOMPARE(ds.FieldByName("CDFILIAL").AsString(), QString("0001"));
        QVERIFY(ds.RevertLastDeletion());
        // Then the list is as loaded and the log is empty
        QCOMPARE(ds.RecordCount(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(codeAt(ds, i), QString("%1").arg(i + 1, 4, 10, QChar('0')));
        QCOMPARE(ds.ChangeCount(), 0);
        // With an empty log there is nothing to restore, and the call answers false instead of
        // throwing.
        QVERIFY(!ds.RevertLastDeletion());
    }

    void shouldNotRevertWhenTheLastChangeIsNotADeletion()
    {
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(2));
        ds.Delete();
        ds.Append();
        ds.FieldByName("CDFILIAL").SetAsString("0007");
        ds.Post();
        // The log now reads Delete, Insert. Only its last entry is considered, so the older
        // deletion is not dug out from under the insert and both entries remain.
        QVERIFY(!ds.RevertLastDeletion());
        QCOMPARE(ds.ChangeCount(), 2);
    }

    void shouldMoveThroughTheStates()
    {
        ClientDataSet ds;
        declare(ds);
        QSignalSpy states(&ds, &ClientDataSet::stateChanged);
        QCOMPARE(ds.GetState(), ClientDataSet::State::Inactive);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Insert());
        ds.CreateDataSet();
        QCOMPARE(ds.GetState(), ClientDataSet::State::Browse);
        // Edit on an empty dataset starts an insert
        ds.Edit();
        // There is no row to edit, so Edit opens a new one. It counts in RecordCount while it is
        // being entered and disappears again on Cancel.
        QCOMPARE(ds.GetState(), ClientDataSet::State::Insert);
        QCOMPARE(ds.RecordCount(), 1);
        QVERIFY(!ds.IsEmpty());
        ds.Cancel();
        QCOMPARE(ds.GetState(), ClientDataSet::State::Browse);
        QVERIFY(ds.IsEmpty());
        // An empty dataset has no current row, which RecNo reports as -1.
        QCOMPARE(ds.RecNo(), -1);
        ds.SetData(packet(2));
        ds.Edit();
        QCOMPARE(ds.GetState(), ClientDataSet::State::Edit);
        ds.FieldByName("NMFILIAL").SetAsString("Outra");
        ds.Cancel();
        // Cancel puts the value from before Edit back, and the abandoned edit leaves no entry in
        // the log.
        QCOMPARE(ds.FieldByName("NMFILIAL").AsString(), QString("Filial 1"));
        QCOMPARE(ds.ChangeCount(), 0);
        ds.Close();
        QCOMPARE(ds.GetState(), ClientDataSet::State::Inactive);
        // The changes are Browse, Insert, Browse, Edit, Browse and Inactive, six in all. The check
        // is a lower bound, so a reload may report a state as well.
        QVERIFY(states.count() >= 6);
    }

    // Three misuses throw: writing a field while only browsing, posting with no edit under way,
    // and asking for an unknown field.
    void shouldRefuseWritesOutsideEditing()
    {
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(1));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.FieldByName("NMFILIAL").SetAsString("x"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Post());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.FieldByName("NADA"));
    }

    void shouldRefuseAValueTheFieldCannotHold()
    {
        ClientDataSet ds;
        declare(ds);
        ds.CreateDataSet();
        ds.Insert();
        try {
            ds.FieldByName("VRLANCDESP").SetAsString("abc");
            QFAIL("accepted");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QString("'abc' não é um valor válido para o campo VRLANCDESP"));
        }
        // The conversion fails before anything is stored, so the field keeps its earlier content,
        // which in a new row is null.
        QVERIFY(ds.FieldByName("VRLANCDESP").IsNull());
    }

    void shouldKeepADayTheLocalClockSkips_data()
    {
        QTest::addColumn<QVariant>("given");
        // Brazil's old summer time began at midnight: in São Paulo 2018-11-04 00:00 never happened
        QTest::newRow("day") << QVariant(QDate(2018, 11, 4));
        // Midnight UTC must be taken as the calendar day it names. Converted to São Paulo time,
        // three hours behind, it would become 21:00 on 3 November.
        QTest::newRow("date-time from the wire") << QVariant(QDateTime(QDate(2018, 11, 4), QTime(0, 0), Qt::UTC));
        QTest::newRow("typed") << QVariant(QStringLiteral("04/11/2018"));
        QTest::newRow("typed, ISO") << QVariant(QStringLiteral("2018-11-04"));
    }
    void shouldKeepADayTheLocalClockSkips()
    {
        // Given a workstation in São Paulo and a posting being entered
        QFETCH(QVariant, given);
        // The zone has to be in place before any date is converted, since the gap at midnight
        // exists only under São Paulo's rules.
        ZoneScope scope("America/Sao_Paulo");
        ClientDataSet ds;
        declare(ds);
        ds.CreateDataSet();
        ds.Insert();
        // When its date is set to the day summer time began
        if (given.typeId() == QMetaType::QString)
            ds.FieldByName("DTLANCDESP").SetAsString(given.toString());
        else
            ds.FieldByName("DTLANCDESP").SetValue(given);
        ds.Post();
        // Then the field holds that day at midnight, and the change sends it
        const QDateTime dt = ds.FieldByName("DTLANCDESP").AsDateTime();
        // In local time the clock jumped from 23:59:59 to 01:00, so a local QDateTime for this
        // midnight would be invalid or moved by an hour. The field must hold the day in a form
        // that avoids both.
        QVERIFY(dt.isValid());
        QCOMPARE(dt.date(), QDate(2018, 11, 4));
        QCOMPARE(dt.time(), QTime(0, 0));
        QCOMPARE(ds.FieldByName("DTLANCDESP").DisplayText(), QStringLiteral("04/11/2018"));
        // Index 3 is the date column of the single logged insert; the day must not slip on its way
        // into the change.
        const QVariant sent = ds.Delta().changes.at(0).values.at(3);
        QCOMPARE(sent.toDateTime().date(), QDate(2018, 11, 4));
    }

    void shouldInsertBeforeTheCurrentRowAndAppendAtTheEnd()
    {
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(3));
        ds.SetRecNo(1);
        // The new row takes index 1 and pushes the others down: 0001, 0100, 0002, 0003.
        ds.Insert();
        QCOMPARE(ds.RecNo(), 1);
        ds.FieldByName("CDFILIAL").SetAsString("0100");
        ds.Post();
        QCOMPARE(codeAt(ds, 1), QString("0100"));
        QCOMPARE(codeAt(ds, 2), QString("0002"));
        ds.Append();
        QCOMPARE(ds.RecNo(), 4);
        // The unposted row is not part of the content
        QCOMPARE(core::DataPacket::fromCbor(ds.GetData())->rows.size(), 4);
        ds.Cancel();
        QCOMPARE(ds.RecordCount(), 4);
        // Cancelling the appended row leaves the cursor on the last remaining row, index 3 of
        // four.
        QCOMPARE(ds.RecNo(), 3);
    }

    void shouldAskControlsToWriteBackBeforePosting()
    {
        // Given a box that writes its text when asked
        ClientDataSet ds;
        declare(ds);
        ds.CreateDataSet();
        QStringList order;
        // This signal comes while the dataset is still in Insert, so the write is accepted. It
        // must precede BeforePost, or the handler would check the row without the text still
        // sitting in the box.
        connect(&ds, &ClientDataSet::aboutToPost, &ds, [&] {
            order << "aboutToPost";
            ds.FieldByName("NMFILIAL").SetAsString("Digitado");
        });
        ds.BeforePost = [&](ClientDataSet &d) {
            order << "BeforePost:" + d.FieldByName("NMFILIAL").AsString();
        };
        ds.AfterPost = [&](ClientDataSet &) { order << "AfterPost"; };
        ds.Insert();
        ds.Post();
        QCOMPARE(order, (QStringList{"aboutToPost", "BeforePost:Digitado", "AfterPost"}));
        QCOMPARE(ds.FieldByName("NMFILIAL").AsString(), QString("Digitado"));
    }

    void shouldStayInEditingWhenBeforePostThrows()
    {
        ClientDataSet ds;
        declare(ds);
        ds.CreateDataSet();
        // An exception from BeforePost is the way to veto a post. It reaches the caller, while the
        // row, its typed values and the Insert state stay, so the entry can be corrected and
        // posted again.
        ds.BeforePost = [](ClientDataSet &) { throw EDatabaseError("recusado"); };
        ds.Insert();
        ds.FieldByName("CDFILIAL").SetAsString("0001");
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Post());
        QCOMPARE(ds.GetState(), ClientDataSet::State::Insert);
        QCOMPARE(ds.FieldByName("CDFILIAL").AsString(), QString("0001"));
        QCOMPARE(ds.ChangeCount(), 0);
    }

    void shouldKeepTheRowWhenBeforeDeleteThrows()
    {
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(2));
        int after = 0;
        ds.BeforeDelete = [](ClientDataSet &) { throw EDatabaseError("fora do período"); };
        ds.AfterDelete = [&](ClientDataSet &) { ++after; };
        // The veto acts before the row is removed or logged, and AfterDelete does not run for a
        // deletion that never happened.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Delete());
        QCOMPARE(ds.RecordCount(), 2);
        QCOMPARE(ds.ChangeCount(), 0);
        QCOMPARE(after, 0);
    }

    void shouldRunAfterDeleteWithTheDeletionLogged()
    {
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(2));
        QStringList seen;
        ds.BeforeDelete = [&](ClientDataSet &d) { seen << "before:" + d.FieldByName("CDFILIAL").AsString(); };
        ds.AfterDelete = [&](ClientDataSet &d) {
            // The text gives the rows left and then the logged changes, so after:1:1 shows that
            // both were already updated when AfterDelete ran.
            seen << QString("after:%1:%2").arg(d.RecordCount()).arg(d.ChangeCount());
        };
        ds.Delete();
        QCOMPARE(seen, (QStringList{"before:0001", "after:1:1"}));
        ds.Delete();
        QVERIFY(ds.IsEmpty());
        // The second deletion took the last row, and deleting from an empty dataset throws.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Delete());
    }

    void shouldEmptyKeepingFieldsAndBrowse()
    {
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(3));
        // This puts an entry in the log, so the zero count below proves that emptying clears the
        // log too and does not record the removed rows as deletions.
        ds.Delete();
        ds.EmptyDataSet();
        QVERIFY(ds.IsEmpty());
        QVERIFY(ds.Active());
        QCOMPARE(ds.ChangeCount(), 0);
        QCOMPARE(ds.FieldCount(), 4);
        QCOMPARE(core::DataPacket::fromCbor(ds.GetData())->rows.size(), 0);
    }

    void shouldWalkTheRowsWithFirstNextAndEof()
    {
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(3));
        int scrolls = 0;
        ds.AfterScroll = [&](ClientDataSet &) { ++scrolls; };
        QStringList codes;
        for (ds.First(); !ds.Eof(); ds.Next())
            codes << ds.FieldByName("CDFILIAL").AsString();
        QCOMPARE(codes, (QStringList{"0001", "0002", "0003"}));
        // One First and three Next calls are made, yet AfterScroll runs three times, once for each
        // row visited.
        QCOMPARE(scrolls, 3);
        ds.Last();
        // Last sets Eof at once, without a further Next. A loop that tests Eof must therefore
        // start from First, or it would skip the row.
        QVERIFY(ds.Eof());
        ds.Prior();
        QCOMPARE(ds.RecNo(), 1);
        QVERIFY(ds.Locate("CDFILIAL", "0003"));
        QCOMPARE(ds.RecNo(), 2);
        QVERIFY(!ds.Locate("CDFILIAL", "9999"));
        // A failed search leaves the cursor where it was, so callers need not save and restore the
        // position.
        QCOMPARE(ds.RecNo(), 2);
        // The integer 100 finds the stored double 100.0: the comparison goes by value and not by
        // type.
        QVERIFY(ds.Locate("VRLANCDESP", 100));
        QCOMPARE(ds.RecNo(), 0);
        ClientDataSet empty;
        declare(empty);
        empty.CreateDataSet();
        empty.First();
        QVERIFY(empty.Eof() && empty.Bof());
    }

    void shouldPostAModifiedRowWhenTheCursorMoves()
    {
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(2));
        ds.Edit();
        ds.FieldByName("NMFILIAL").SetAsString("Nova");
        // Moving away posts the pending edit implicitly, so it is logged like an explicit Post.
        // Row 0 is then read by index because the cursor has left it.
        ds.Next();
        QCOMPARE(ds.GetState(), ClientDataSet::State::Browse);
        QCOMPARE(ds.ValueAt(0, 1).toString(), QString("Nova"));
        QCOMPARE(ds.Delta().changes.value(0).kind, ChangeKind::Modify);
    }

    void shouldEnableTheControlsAgainOnLeavingTheScopeAlsoByAnException()
    {
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(3));
        QSignalSpy resets(&ds, &ClientDataSet::rowsReset);
        try {
            // Declared inside the try block so that unwinding destroys it before the handler runs;
            // the destructor is what enables the controls again.
            const ControlsDisabledScope quiet(ds);
            ds.Delete();
            QVERIFY(ds.ControlsDisabled());
            throw std::runtime_error("falha");
        } catch (const std::runtime_error &) {
        }
        QVERIFY(!ds.ControlsDisabled());
        // The deletion made under the scope reaches the display as a single reset when the scope
        // ends.
        QCOMPARE(resets.count(), 1);
        {
            const ControlsDisabledScope outer(ds);
            {
                const ControlsDisabledScope inner(ds);
            }
            // Scopes nest by counting: the end of the inner one must not wake the display while
            // the outer one still needs it quiet.
            QVERIFY(ds.ControlsDisabled());
        }
        QVERIFY(!ds.ControlsDisabled());
    }

    void shouldHoldBackDisplayUpdatesWhileControlsAreDisabled()
    {
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(3));
        QSignalSpy data(&ds, &ClientDataSet::dataChanged);
        QSignalSpy resets(&ds, &ClientDataSet::rowsReset);
        QSignalSpy removed(&ds, &ClientDataSet::rowRemoved);
        ds.DisableControls();
        // Two disables need two enables, so the first EnableControls below changes nothing on the
        // display.
        ds.DisableControls();
        for (ds.First(); !ds.Eof(); ds.Next()) {
        }
        ds.Delete();
        ds.EnableControls();
        QVERIFY(ds.ControlsDisabled());
        QCOMPARE(data.count(), 0);
        ds.EnableControls();
        QVERIFY(!ds.ControlsDisabled());
        // The removal is not replayed as a row signal; one reset and one data change stand for
        // everything that happened in between.
        QCOMPARE(removed.count(), 0);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(data.count(), 1);
        ds.EnableControls(); // one too many is harmless
        QCOMPARE(resets.count(), 1);
    }

    void shouldReportFieldChangesThroughTheDataSource()
    {
        ClientDataSet ds;
        declare(ds);
        DataSource dts(&ds, nullptr);
        QSignalSpy state(&dts, &DataSource::stateChange);
        QSignalSpy data(&dts, &DataSource::dataChange);
        ds.CreateDataSet();
        QCOMPARE(dts.State(), ClientDataSet::State::Browse);
        ds.Insert();
        // Forgets the signals caused by opening and inserting, so that the counts below belong to
        // the field writes alone.
        data.clear();
        ds.FieldByName("NMFILIAL").SetAsString("X");
        QCOMPARE(data.count(), 1);
        // The signal passes the address of the changed field, and FieldByName returns a reference
        // to that same object, so the pointers can be compared.
        QCOMPARE(data.at(0).at(0).value<Field *>(), &ds.FieldByName("NMFILIAL"));
        ds.FieldByName("NMFILIAL").SetAsString("X"); // same value: no news
        QCOMPARE(data.count(), 1);
        QVERIFY(state.count() >= 2);
        dts.SetDataSet(nullptr);
        // The dataset itself is still in Insert; a source without a dataset reports Inactive.
        QCOMPARE(dts.State(), ClientDataSet::State::Inactive);
    }

    void shouldFormatFieldValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        // The two texts serve different ends: asString is plain, with a dot for decimals and no
        // grouping, while display follows the mask and Brazilian notation.
        QTest::addColumn<QString>("asString");
        QTest::addColumn<QString>("display");
        QTest::newRow("money") << int(FieldType::Float) << "#,##0.00" << QVariant(1234567.5) << "1234567.5"
                               << "1.234.567,50";
        QTest::newRow("cents") << int(FieldType::Float) << "#,##0.00" << QVariant(0.01) << "0.01" << "0,01";
        QTest::newRow("negative") << int(FieldType::Float) << "#,##0.00" << QVariant(-1500.0) << "-1500"
                                  << "-1.500,00";
        // Rounded to two decimals, -0.001 becomes zero, and the minus sign must go with it so that
        // -0,00 never shows. The plain text keeps the real value.
        QTest::newRow("rounds to zero") << int(FieldType::Float) << "#,##0.00" << QVariant(-0.001)
                                        << "-0.001" << "0,00";
        QTest::newRow("plain float") << int(FieldType::Float) << "" << QVariant(2.5) << "2.5" << "2,5";
        // The # places are filled only when needed, so 2.5 shows as 2,5 and not as 2,50.
        QTest::newRow("optional decimals") << int(FieldType::Float) << "0.##" << QVariant(2.5) << "2.5" << "2,5";
        QTest::newRow("padded code") << int(FieldType::Integer) << "0000" << QVariant(qint64(7)) << "7"
                                     << "0007";
        QTest::newRow("date") << int(FieldType::DateTime) << "" << QVariant(day(2026, 12, 18)) << "18/12/2026"
                              << "18/12/2026";
        // In this mask mm means the month, unlike in Qt's own formats, where it means minutes; 1
        // March gives 03/2026.
        QTest::newRow("date mask") << int(FieldType::DateTime) << "mm/yyyy" << QVariant(day(2026, 3, 1))
                                   << "01/03/2026" << "03/2026";
        // Null gives an empty text in both forms, even under a mask that would print zero as 0,00.
        QTest::newRow("null") << int(FieldType::Float) << "#,##0.00" << QVariant() << "" << "";
        QTest::newRow("flag") << int(FieldType::Boolean) << "" << QVariant(true) << "true" << "Sim";
    }
    void shouldFormatFieldValues()
    {
        QFETCH(int, type);
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, asString);
        QFETCH(QString, display);
        ClientDataSet ds;
        Field &f = ds.AddField("F", FieldType(type));
        f.SetDisplayFormat(format);
        ds.CreateDataSet();
        // Fields refuse writes outside editing, so a row must be open before the value is set.
        ds.Insert();
        f.SetValue(value);
        QCOMPARE(f.AsString(), asString);
        QCOMPARE(f.DisplayText(), display);
    }

    void shouldReadTypedTextBack_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("plain number") << int(FieldType::Float) << "1234.5" << QVariant(1234.5);
        // The comma marks the decimals here, so the dot is grouping and the result is 1234.5. In
        // the row above there is no comma, and the dot itself is the decimal sign.
        QTest::newRow("typed number") << int(FieldType::Float) << "1.234,50" << QVariant(1234.5);
        QTest::newRow("comma decimals") << int(FieldType::Float) << "0,01" << QVariant(0.01);
        // Text made only of spaces clears the field to null; it neither becomes zero nor fails
        // like abc does.
        QTest::newRow("blank is null") << int(FieldType::Float) << " " << QVariant();
        QTest::newRow("integer") << int(FieldType::Integer) << "42" << QVariant::fromValue<qint64>(42);
        // This is day zero in the OLE date count. It must be read as a real date and not be
        // mistaken for a missing one.
        QTest::newRow("date") << int(FieldType::DateTime) << "30/12/1899" << QVariant(day(1899, 12, 30));
        QTest::newRow("iso date") << int(FieldType::DateTime) << "2026-12-18" << QVariant(day(2026, 12, 18));
    }
    void shouldReadTypedTextBack()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        ClientDataSet ds;
        Field &f = ds.AddField("F", FieldType(type));
        ds.CreateDataSet();
        ds.Insert();
        f.SetAsString(text);
        // Compares the stored value and not its text, so a wrong reading cannot hide behind
        // formatting.
        QCOMPARE(f.Value(), expected);
    }
};

// Runs with a core application only, since datasets and data sources work without widgets or a
// display.
QTEST_GUILESS_MAIN(tst_clientdataset)
#include "tst_clientdataset.moc"
