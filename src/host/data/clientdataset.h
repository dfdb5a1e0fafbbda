#pragma once

#include "host/hostexport.h"
#include "host/data/edatabaseerror.h"
#include "host/data/field.h"
#include "host/data/rowstore.h"
#include "core/changepacket.h"
#include "core/datapacket.h"

#include <QCborValue>
#include <QObject>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// In-memory table with persistent typed fields, a current row, states and a change log. The rows
// are kept packed (RowStore); a field's QVariant is made when it is read.
// Loaded whole from a data packet (SetData); gives its change log as a change packet (GetDelta).
class GESTAO_HOST_EXPORT ClientDataSet : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    using Event = std::function<void(ClientDataSet &)>;

    explicit ClientDataSet(QObject *parent = nullptr);
    ~ClientDataSet() override;

    // --- persistent fields (declared before opening) ---
    Field &AddField(const QString &name, core::FieldType type, int size = 0, bool fixed = false);
    Field &AddField(const QString &name, core::FieldType type, int size, const QString &label,
                    bool visible = true, const QString &displayFormat = {});
    // A string literal label would otherwise pick the overload above with "fixed" = true.
    Field &AddField(const QString &name, core::FieldType type, int size, const char *label,
                    bool visible = true, const QString &displayFormat = {})
    {
        return AddField(name, type, size, QString::fromUtf8(label), visible, displayFormat);
    }
    int FieldCount() const { return int(m_fields.size()); }
    Field &FieldAt(int index) const { return *m_fields[size_t(index)]; }
    Field *FindField(const QString &name) const;  // case-insensitive; nullptr when absent
    Field &FieldByName(const QString &name) const; // EDatabaseError "Campo 'X' não encontrado."
    core::FieldList FieldDefs() const;

    // --- opening and closing ---
    void CreateDataSet(); // opens empty from the persistent fields; new change log
    void Close();
    bool Active() const { return m_state != State::Inactive; }
    State GetState() const { return m_state; }

    // Replaces the whole content with a data packet (QCborValue map or core::DataPacket).
    // Refuses a packet that lacks a persistent field: EDatabaseError naming the field; extra
    // columns are ignored. A dataset without persistent fields takes the packet's fields.
    // Starts a new change log and leaves the first row current.
    void SetData(const QCborValue &packet);
    void SetData(const core::DataPacket &packet);
    void SetData(core::DataPacket &&packet); // takes the rows over
    // Packed rows in the packet's layout, from a decoder that filled them (PacketLoader); the
    // rest as SetData. TakesPacketLayout: whether such rows can be taken (the dataset's own
    // layout, or any for a dataset that takes its fields from the packet).
    bool TakesPacketLayout(const core::FieldList &fields) const;
    void SetRows(const core::FieldList &fields, RowStore &&rows);
    // The content as a data packet; null QCborValue when closed.
    QCborValue GetData() const;
    core::DataPacket ToPacket() const;
    // The change log as a change packet (fields + changes in log order).
    QCborValue GetDelta() const;
    core::ChangePacket Delta() const;
    int ChangeCount() const { return int(m_log.size()); }
    void MergeChangeLog(); // forgets the log, keeps the rows
    // Puts back the row of the most recent logged deletion where it was and drops that log
    // entry. False when the log's last entry is not a deletion.
    bool RevertLastDeletion();

    // --- rows and cursor ---
    int RecordCount() const { return m_rows.rowCount(); }
    bool IsEmpty() const { return m_rows.rowCount() == 0; }
    int RecNo() const { return m_current; } // 0-based, -1 when empty
    void SetRecNo(int row);
    void First();
    void Prior();
    void Next();
    void Last();
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool Locate(const QString &fieldName, const QVariant &value); // exact match, moves the cursor
    QVariant ValueAt(int row, int fieldIndex) const;               // no cursor move
    // The stored cell without a QVariant (see RowStore::view); false for null, for a value kept
    // whole and for the row being edited: read those with ValueAt.
    bool ViewAt(int row, int fieldIndex, RowStore::CellView &out) const;

    // --- editing ---
    void Insert(); // new empty row before the current one; state Insert
    void Append(); // new empty row at the end; state Insert
    void Edit();
    void Post(); // asks the bound controls to write back (aboutToPost), then stores the row
    void Cancel();
    void Delete(); // BeforeDelete (may throw: nothing deleted), delete + log, AfterDelete
    void EmptyDataSet(); // removes all rows, keeps fields and state browse; log cleared

    // Display updates suspended while the counter is above zero.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    // True while the edited or inserted row has unposted changes.
    bool Modified() const { return m_modified; }

    // Events with the dataset's names; exceptions thrown by them propagate to the caller.
    Event BeforeDelete;
    Event AfterDelete;
    Event BeforePost;
    Event AfterPost;
    Event AfterScroll;

    // Used by Field: value of the current (edited) row.
    QVariant CurrentValue(int fieldIndex) const;
    void SetCurrentValue(int fieldIndex, const QVariant &value);

signals:
    void stateChanged();
    // Field value changed (field set) or the whole record/cursor changed (nullptr).
    void dataChanged(Field *field);
    // The set of rows changed (load, insert, delete, empty): models reset or adjust. Each
    // change is announced before it happens and reported after, so a model can keep its
    // views' bookkeeping right (begin/end pairs).
    void rowsAboutToReset();
    void rowsReset();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    // Emitted by Post before the row is stored: controls write back modified text.
    void aboutToPost();

private:
    void setState(State s);
    void adoptPacketFields(const core::FieldList &fields);
    void replaceContent(RowStore &&rows);
    void notifyRecordChanged();
    void requireActive() const;
    void requireEditing() const;
    void checkBrowseMode(); // posts a modified edit, cancels an untouched one
    void moveTo(int row);
    RowStore emptyStore() const; // no rows, the columns of the fields
    void resetRows(RowStore rows);
    void insertRowAt(int row, core::Row values);
    void removeRowAt(int row);
    void shiftLog(int from, int delta);
    int liveLogEntry(int row) const;
    bool sameValues(const core::Row &a, const core::Row &b) const;
    core::Row emptyRow() const;
    bool suppressed(); // true (and a refresh remembered) while controls are disabled

    std::vector<std::unique_ptr<Field>> m_fields;
    RowStore m_rows;
    struct LogEntry
    {
        core::ChangeKind kind;
        core::Row values;
        int position; // where the row was (deletions) or is (inserts)
        core::Row original = {}; // modifies: the row as loaded, for a later deletion
    };
    std::vector<LogEntry> m_log;
    core::Row m_editBuffer;
    int m_current = -1;
    int m_insertedAt = -1;
    bool m_bof = true;
    bool m_eof = true;
    int m_disableCount = 0;
    bool m_pendingNotify = false;
    bool m_modified = false;
    bool m_fieldsFromPacket = false;
    State m_state = State::Inactive;
};
