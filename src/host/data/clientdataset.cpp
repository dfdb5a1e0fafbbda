/*
 * Keeps a table of rows in memory with a cursor, an edit buffer and a log of changes for the
 * server. Rows come in whole through SetData or SetRows. Edits go into the buffer, and Post moves
 * them into the row store and the log, from which Delta() builds the change packet. Cursor moves
 * first settle an open edit through checkBrowseMode. Log entries refer to rows by position, so
 * rows are inserted and removed through insertRowAt and removeRowAt, which keep those positions
 * right. Signals about rows and data are held back while controls are disabled.
 */
#include "host/data/clientdataset.h"

#include <QCborArray>

#include <algorithm>
#include <utility>

namespace {

// An invalid value and a null one count as equal, while null against 0 is a difference.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    return a == b;
}

} // namespace

ClientDataSet::ClientDataSet(QObject *parent) : QObject(parent) {}

ClientDataSet::~ClientDataSet() = default;

// --- fields ---------------------------------------------------------------------------------

Field &ClientDataSet::AddField(const QString &name, core::FieldType type, int size, bool fixed)
{
    // The row store has one column per field, laid out on opening, so a field added later would
    // have no column.
    if (Active())
        throw EDatabaseError(
            QStringLiteral("Não é possível incluir o campo '%1' com o conjunto de dados aberto.").arg(name));
    if (m_fieldsFromPacket) {
        // Fields taken from an earlier packet give way to declared ones.
        m_fields.clear();
        m_fieldsFromPacket = false;
    }
    if (FindField(name))
        throw EDatabaseError(QStringLiteral("Campo '%1' declarado duas vezes.").arg(name));
    // The index is taken before the field is added and so equals its position, which is also its
    // column in the row store and the edit buffer.
    m_fields.push_back(std::make_unique<Field>(this, FieldCount(), core::FieldDef{name, type, size, fixed}));
    return *m_fields.back();
}

Field &ClientDataSet::AddField(const QString &name, core::FieldType type, int size,
                               const QString &label, bool visible, const QString &displayFormat)
{
    Field &f = AddField(name, type, size, false);
    f.SetDisplayLabel(label);
    f.SetVisible(visible);
    f.SetDisplayFormat(displayFormat);
    return f;
}

// Case is ignored, so AddField refuses "cdfilial" as a duplicate of "CDFILIAL".
Field *ClientDataSet::FindField(const QString &name) const
{
    for (const auto &f : m_fields) {
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

Field &ClientDataSet::FieldByName(const QString &name) const
{
    Field *f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("Campo '%1' não encontrado.").arg(name));
    return *f;
}

core::FieldList ClientDataSet::FieldDefs() const
{
    core::FieldList defs;
    defs.reserve(qsizetype(m_fields.size()));
    for (const auto &f : m_fields)
        defs.append(f->Def());
    return defs;
}

// --- opening and closing ----------------------------------------------------------------------

void ClientDataSet::CreateDataSet()
{
    if (m_fields.empty())
        throw EDatabaseError(QStringLiteral("O conjunto de dados não tem campos declarados."));
    m_editBuffer.clear();
    m_insertedAt = -1;
    m_modified = false;
    m_log.clear();
    resetRows(emptyStore());
    setState(State::Browse);
    notifyRecordChanged();
    if (AfterScroll)
        AfterScroll(*this);
}

void ClientDataSet::Close()
{
    if (!Active())
        return;
    m_editBuffer.clear();
    m_insertedAt = -1;
    m_modified = false;
    m_log.clear();
    m_state = State::Inactive; // before the reset: models see a closed dataset with no rows
    resetRows(emptyStore());
    // setState signals only a real change. The state steps back to browse unseen, so that the next
    // call emits stateChanged.
    m_state = State::Browse;
    setState(State::Inactive);
    notifyRecordChanged();
}

void ClientDataSet::SetData(const QCborValue &packet)
{
    if (packet.isNull() || packet.isUndefined()) {
        Close();
        return;
    }
    auto decoded = core::DataPacket::fromCbor(packet);
    if (!decoded)
        throw EDatabaseError(QStringLiteral("Pacote de dados inválido: %1").arg(decoded.error()));
    SetData(std::move(decoded).value());
}

void ClientDataSet::SetData(const core::DataPacket &packet)
{
    // The overload taking an rvalue empties the packet row by row, so it is given a copy and the
    // caller's packet stays whole.
    SetData(core::DataPacket(packet)); // rows are implicitly shared: copying them is cheap
}

// Declared fields win over those of the packet. Otherwise the packet's fields are taken, and when
// they equal the present ones the Field objects stay, so pointers to them survive a reload with
// the same layout.
void ClientDataSet::adoptPacketFields(const core::FieldList &fields)
{
    if (!m_fields.empty() && !m_fieldsFromPacket)
        return;
    if (FieldDefs() != fields) {
        m_fields.clear();
        for (const core::FieldDef &def : fields)
            m_fields.push_back(std::make_unique<Field>(this, FieldCount(), def));
    }
    m_fieldsFromPacket = true;
}

// Tells whether rows in this layout fit without conversion: declared fields must match in number,
// position and type. Declared CDFILIAL, NMFILIAL against a packet with NMFILIAL, CDFILIAL gives
// false, although SetData would reorder it. Sizes are not compared.
bool ClientDataSet::TakesPacketLayout(const core::FieldList &fields) const
{
    if (fields.isEmpty())
        return false;
    if (m_fields.empty() || m_fieldsFromPacket)
        return true;
    if (fields.size() != FieldCount())
        return false;
    for (int i = 0; i < FieldCount(); ++i) {
        if (core::indexOfField(fields, FieldAt(i).FieldName()) != i || fields[i].type != FieldAt(i).DataType())
            return false;
    }
    return true;
}

// The fast way in: the store is taken over whole, with no value converted and no text cut. The
// column count is checked too, because the field list says nothing about how the store was really
// built.
void ClientDataSet::SetRows(const core::FieldList &fields, RowStore &&rows)
{
    if (!TakesPacketLayout(fields) || rows.columnCount() != fields.size())
        throw EDatabaseError(QStringLiteral("Pacote de dados inválido: campos diferentes dos do conjunto de dados."));
    adoptPacketFields(fields);
    replaceContent(std::move(rows));
}

void ClientDataSet::replaceContent(RowStore &&rows)
{
    m_editBuffer.clear();
    m_insertedAt = -1;
    m_modified = false;
    m_log.clear();
    // Set directly and not through setState, so that handlers of rowsReset already see an open
    // dataset and stateChanged goes out once, below. An open edit and the unsent changes are gone
    // by now.
    m_state = State::Browse;
    resetRows(std::move(rows));
    emit stateChanged(); // also when it was browse already: a reload is a new dataset
    notifyRecordChanged();
    if (AfterScroll)
        AfterScroll(*this);
}

void ClientDataSet::SetData(core::DataPacket &&packet)
{
    adoptPacketFields(packet.fields);

    // Everything is checked and converted before the current content is touched: a refused
    // packet leaves the dataset as it was.
    const int n = FieldCount();
    // For each field, the column of the packet that feeds it. Declared CDFILIAL, NMFILIAL and a
    // packet with NMFILIAL, an extra column, CDFILIAL give {2, 0}; the extra column is ignored,
    // and a declared field missing from the packet is an error.
    std::vector<int> source(size_t(n), -1);
    bool sameLayout = packet.fields.size() == n;
    for (int i = 0; i < n; ++i) {
        const Field &f = FieldAt(i);
        const int at = packet.fieldIndex(f.FieldName());
        if (at < 0)
            throw EDatabaseError(
                QStringLiteral("O pacote de dados não contém o campo '%1'.").arg(f.FieldName()));
        source[size_t(i)] = at;
        if (at != i || packet.fields[at].type != f.DataType())
            sameLayout = false;
    }

    // Must follow adoptPacketFields, since the column types are read from the fields.
    RowStore rows = emptyStore();
    rows.reserve(packet.rows.size());
    for (qsizetype r = 0; r < packet.rows.size(); ++r) {
        // Each row of the packet is let go once stored, so the list does not exist twice.
        const core::Row row = std::exchange(packet.rows[r], core::Row());
        for (int i = 0; i < n; ++i) {
            const Field &f = FieldAt(i);
            const QVariant &v = row.at(source[size_t(i)]);
            if (sameLayout) {
                // The common case: the server sends our own layout; only texts longer than
                // their field are cut.
                if (f.DataType() == core::FieldType::String && f.Size() > 0 && v.typeId() == QMetaType::QString
                    && static_cast<const QString *>(v.constData())->size() > f.Size())
                    rows.appendValue(static_cast<const QString *>(v.constData())->left(f.Size()));
                else
                    rows.appendValue(v);
            } else {
                // Outside the common layout, a value passes unchanged only if the types agree and
                // it is no text; the rest goes through the field's Coerce.
                rows.appendValue(packet.fields[source[size_t(i)]].type == f.DataType()
                                         && f.DataType() != core::FieldType::String
                                     ? v
                                     : f.Coerce(v));
            }
        }
    }
    packet.rows.clear();
    replaceContent(std::move(rows));
}

QCborValue ClientDataSet::GetData() const
{
    // Null is also what SetData takes as the order to close, so a closed dataset copied this way
    // closes its target.
    if (!Active())
        return QCborValue(QCborValue::Null);
    return ToPacket().toCbor();
}

core::DataPacket ClientDataSet::ToPacket() const
{
    core::DataPacket packet;
    packet.fields = FieldDefs();
    packet.rows.reserve(RecordCount());
    for (int i = 0; i < RecordCount(); ++i) {
        // A row being inserted already has a place in the store, but only an empty one. A row
        // being edited is sent with its stored values, without the open changes.
        if (m_state == State::Insert && i == m_insertedAt)
            continue; // not posted yet
        packet.rows.append(m_rows.row(i));
    }
    return packet;
}

QCborValue ClientDataSet::GetDelta() const
{
    return Delta().toCbor();
}

// Holds posted changes only, in log order. The position and original values of an entry stay here;
// the packet gets the kind and the values.
core::ChangePacket ClientDataSet::Delta() const
{
    core::ChangePacket packet;
    packet.fields = FieldDefs();
    for (const LogEntry &e : m_log)
        packet.changes.append({e.kind, e.values});
    return packet;
}

void ClientDataSet::MergeChangeLog()
{
    // The rows stay and count as known to the server from now on: deleting one that was inserted
    // here will then log a deletion.
    m_log.clear();
}

bool ClientDataSet::RevertLastDeletion()
{
    requireActive();
    // This may post an open edit. If that adds a log entry, the deletion is no longer the newest
    // and the call returns false.
    checkBrowseMode();
    if (m_log.empty() || m_log.back().kind != core::ChangeKind::Delete)
        return false;
    LogEntry entry = std::move(m_log.back());
    m_log.pop_back();
    // Deleting a row that was only inserted here leaves no log entry, so the position can lie past
    // the end. With three rows, the last deleted at 2 and then an inserted one removed at 1, one
    // row is left and 2 is clamped to 1.
    const int at = std::clamp(entry.position, 0, RecordCount());
    // Delete logged the values the server knows, so the row returns with those, without earlier
    // local modifications, and needs no log entry of its own.
    insertRowAt(at, std::move(entry.values));
    m_current = at;
    m_bof = false;
    m_eof = false;
    notifyRecordChanged();
    if (AfterScroll)
        AfterScroll(*this);
    return true;
}

// --- cursor ------------------------------------------------------------------------------------

void ClientDataSet::SetRecNo(int row)
{
    requireActive();
    // Comes before the row is clamped, because cancelling an untouched insert removes a row and
    // changes the count.
    checkBrowseMode();
    if (IsEmpty())
        return;
    row = std::clamp(row, 0, RecordCount() - 1);
    m_bof = false;
    m_eof = false;
    // No move means no AfterScroll, unlike First() and Last(), which report a scroll whenever
    // there are rows.
    if (row == m_current)
        return;
    moveTo(row);
}

void ClientDataSet::First()
{
    requireActive();
    checkBrowseMode();
    m_bof = true;
    m_eof = IsEmpty();
    if (!IsEmpty())
        moveTo(0);
}

void ClientDataSet::Last()
{
    requireActive();
    checkBrowseMode();
    m_eof = true;
    m_bof = IsEmpty();
    if (!IsEmpty())
        moveTo(RecordCount() - 1);
}

void ClientDataSet::Next()
{
    requireActive();
    checkBrowseMode();
    // The cursor stays on the last row and only the end flag is set, so a loop until the end still
    // handles that row. On an empty dataset this is -1 >= -1, which also sets the flag.
    if (m_current >= RecordCount() - 1) {
        m_eof = true;
        return;
    }
    m_bof = false;
    m_eof = false;
    moveTo(m_current + 1);
}

void ClientDataSet::Prior()
{
    requireActive();
    checkBrowseMode();
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    m_bof = false;
    m_eof = false;
    moveTo(m_current - 1);
}

// When nothing matches, the cursor stays where it is, though an open edit has been settled by
// then. The value is converted once to the field's type, and the first matching row wins.
bool ClientDataSet::Locate(const QString &fieldName, const QVariant &value)
{
    requireActive();
    checkBrowseMode();
    const Field &f = FieldByName(fieldName);
    QVariant wanted;
    try {
        wanted = f.Coerce(value);
    } catch (const EDatabaseError &) {
        return false; // a value the field cannot hold matches no row
    }
    for (int i = 0; i < RecordCount(); ++i) {
        if (m_rows.matches(i, f.Index(), wanted)) {
            m_bof = false;
            m_eof = false;
            if (i != m_current)
                moveTo(i);
            return true;
        }
    }
    return false;
}

QVariant ClientDataSet::ValueAt(int row, int fieldIndex) const
{
    if (row < 0 || row >= RecordCount() || fieldIndex < 0 || fieldIndex >= FieldCount())
        return {};
    // While the current row is edited, its new values are in the buffer only; the store still has
    // the old ones, or empty cells for an insert.
    if (row == m_current && (m_state == State::Edit || m_state == State::Insert))
        return m_editBuffer.value(fieldIndex);
    return m_rows.value(row, fieldIndex);
}

bool ClientDataSet::ViewAt(int row, int fieldIndex, RowStore::CellView &out) const
{
    if (row < 0 || row >= RecordCount() || fieldIndex < 0 || fieldIndex >= FieldCount())
        return false;
    // False here does not mean that the cell is missing: the edited values are not in the store,
    // and ValueAt returns them.
    if (row == m_current && (m_state == State::Edit || m_state == State::Insert))
        return false;
    return m_rows.view(row, fieldIndex, out);
}

// --- editing -------------------------------------------------------------------------------------

void ClientDataSet::Insert()
{
    requireActive();
    checkBrowseMode();
    // The new row takes the place of the current one, which moves down by one; with no rows the
    // cursor is -1 and the row goes to 0.
    const int at = m_current < 0 ? 0 : m_current;
    insertRowAt(at, emptyRow());
    m_insertedAt = at;
    m_current = at;
    m_editBuffer = emptyRow();
    m_modified = false;
    m_bof = false;
    m_eof = false;
    setState(State::Insert);
    notifyRecordChanged();
}

void ClientDataSet::Append()
{
    requireActive();
    checkBrowseMode();
    const int at = RecordCount();
    insertRowAt(at, emptyRow());
    m_insertedAt = at;
    m_current = at;
    m_editBuffer = emptyRow();
    m_modified = false;
    m_bof = false;
    m_eof = true;
    setState(State::Insert);
    notifyRecordChanged();
}

void ClientDataSet::Edit()
{
    requireActive();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (IsEmpty()) {
        Insert();
        return;
    }
    // Edits work on this copy, so Cancel only has to drop it.
    m_editBuffer = m_rows.row(m_current);
    m_modified = false;
    setState(State::Edit);
}

void ClientDataSet::Post()
{
    requireActive();
    requireEditing();
    // Gives the controls the chance to write typed text into the buffer before BeforePost sees the
    // values.
    emit aboutToPost();
    if (BeforePost)
        BeforePost(*this);
    requireEditing(); // a write-back or BeforePost may have cancelled

    const int at = m_current;
    core::Row values = std::move(m_editBuffer);
    m_editBuffer.clear();
    if (m_state == State::Insert) {
        m_rows.replace(at, values);
        m_log.push_back({core::ChangeKind::Insert, std::move(values), at});
    } else if (core::Row stored = m_rows.row(at); !sameValues(values, stored)) {
        // A row has at most one live entry. A later edit only renews its values: an inserted row
        // stays one insertion, and a modified row keeps the original values of its first change.
        // An edit that changed nothing logs nothing.
        const int e = liveLogEntry(at);
        if (e >= 0) {
            m_log[size_t(e)].values = values;
        } else {
            m_log.push_back({core::ChangeKind::Modify, values, at, std::move(stored)});
        }
        m_rows.replace(at, values);
    }
    m_insertedAt = -1;
    m_modified = false;
    setState(State::Browse);
    if (!suppressed())
        emit rowChanged(at);
    notifyRecordChanged();
    if (AfterPost)
        AfterPost(*this);
}

void ClientDataSet::Cancel()
{
    if (m_state == State::Insert) {
        const int at = m_insertedAt;
        m_editBuffer.clear();
        m_insertedAt = -1;
        m_modified = false;
        m_state = State::Browse; // the row below is a plain row again while it is removed
        removeRowAt(at);
        // An insert at 1 returns to 1, the row that was current before it. An append at 3 to three
        // rows gives min(3, 2) = 2, the last row.
        m_current = IsEmpty() ? -1 : std::min(at, RecordCount() - 1);
        m_bof = IsEmpty();
        m_eof = IsEmpty();
        // Put back so that setState sees a change and emits stateChanged.
        m_state = State::Insert;
        setState(State::Browse);
        notifyRecordChanged();
    } else if (m_state == State::Edit) {
        m_editBuffer.clear();
        m_modified = false;
        setState(State::Browse);
        if (!suppressed())
            emit rowChanged(m_current);
        notifyRecordChanged();
    }
}

void ClientDataSet::Delete()
{
    requireActive();
    if (m_state == State::Insert) {
        Cancel();
        return;
    }
    if (m_state == State::Edit)
        Cancel();
    if (IsEmpty())
        throw EDatabaseError(QStringLiteral("Não há registro para excluir."));
    if (BeforeDelete)
        BeforeDelete(*this);

    // Read after BeforeDelete, which may have moved the cursor or stopped the deletion with an
    // exception.
    const int at = m_current;
    core::Row values = m_rows.row(at);
    const int e = liveLogEntry(at);
    if (e >= 0 && m_log[size_t(e)].kind == core::ChangeKind::Insert) {
        // Never reached the server: nothing to undo there.
        m_log.erase(m_log.begin() + e);
    } else {
        if (e >= 0) {
            // The server still holds the values from before the local edits, so the deletion
            // carries those and replaces the modification.
            values = m_log[size_t(e)].original;
            m_log.erase(m_log.begin() + e);
        }
        m_log.push_back({core::ChangeKind::Delete, std::move(values), at});
    }
    // The live entry must have left the log by now. Otherwise it would share its position with the
    // next row, which moves up into the gap.
    removeRowAt(at);
    m_current = IsEmpty() ? -1 : std::min(at, RecordCount() - 1);
    m_bof = IsEmpty();
    m_eof = IsEmpty();
    notifyRecordChanged();
    if (AfterDelete)
        AfterDelete(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

// The rows go without logged deletions and the pending changes go with them, so Delta() is empty
// afterwards.
void ClientDataSet::EmptyDataSet()
{
    requireActive();
    m_editBuffer.clear();
    m_insertedAt = -1;
    m_modified = false;
    m_log.clear();
    m_state = State::Browse;
    resetRows(emptyStore());
    setState(State::Browse);
    notifyRecordChanged();
}

// Calls nest, each needing its EnableControls. Only row and data signals are held back;
// stateChanged, aboutToPost and the callbacks such as AfterScroll still come.
void ClientDataSet::DisableControls()
{
    ++m_disableCount;
}

void ClientDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && m_pendingNotify) {
        m_pendingNotify = false;
        // The single signals were dropped, so listeners cannot follow the changes one by one; a
        // full reset makes them read everything again.
        emit rowsAboutToReset();
        emit rowsReset();
        emit dataChanged(nullptr);
    }
}

QVariant ClientDataSet::CurrentValue(int fieldIndex) const
{
    return ValueAt(m_current, fieldIndex);
}

void ClientDataSet::SetCurrentValue(int fieldIndex, const QVariant &value)
{
    if (fieldIndex < 0 || fieldIndex >= FieldCount())
        throw EDatabaseError(QStringLiteral("Campo de índice %1 inexistente.").arg(fieldIndex));
    Field &f = FieldAt(fieldIndex);
    if (m_state != State::Edit && m_state != State::Insert)
        throw EDatabaseError(
            QStringLiteral("O campo '%1' só pode ser alterado em inclusão ou edição.").arg(f.FieldName()));
    QVariant v = f.Coerce(value);
    if (sameValue(m_editBuffer.value(fieldIndex), v)) {
        // Writing an equal value emits nothing, but still marks the row as touched, so that
        // checkBrowseMode posts it and does not cancel it.
        m_modified = true;
        return;
    }
    m_editBuffer[fieldIndex] = std::move(v);
    m_modified = true;
    if (!suppressed()) {
        emit dataChanged(&f);
        emit rowChanged(m_current);
    }
}

// --- internals -----------------------------------------------------------------------------------

void ClientDataSet::setState(State s)
{
    if (s == m_state)
        return;
    m_state = s;
    emit stateChanged();
}

// Not a plain query: it also notes that a signal was dropped, which EnableControls makes up for.
// Call it only where a signal is due.
bool ClientDataSet::suppressed()
{
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        return true;
    }
    return false;
}

void ClientDataSet::notifyRecordChanged()
{
    if (!suppressed())
        emit dataChanged(nullptr);
}

void ClientDataSet::requireActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Operação impossível: o conjunto de dados está fechado."));
}

void ClientDataSet::requireEditing() const
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw EDatabaseError(QStringLiteral("O conjunto de dados não está em inclusão ou edição."));
}

void ClientDataSet::checkBrowseMode()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // Must precede the test of m_modified, because a value written back sets that flag. A row
    // nobody touched is cancelled, so an untouched insert disappears. If Post throws, the caller's
    // move does not happen.
    emit aboutToPost(); // boxes write back what was typed before the row is left
    if (m_modified)
        Post();
    else
        Cancel();
}

// Does not check the row; callers pass one that exists.
void ClientDataSet::moveTo(int row)
{
    m_current = row;
    notifyRecordChanged();
    if (AfterScroll)
        AfterScroll(*this);
}

RowStore ClientDataSet::emptyStore() const
{
    std::vector<core::FieldType> types;
    types.reserve(m_fields.size());
    for (const auto &f : m_fields)
        types.push_back(f->DataType());
    RowStore store;
    store.reset(std::move(types));
    return store;
}

void ClientDataSet::resetRows(RowStore rows)
{
    // Asked once and kept, so that listeners get both signals of the pair or neither, even if a
    // handler disables the controls in between.
    const bool quiet = suppressed();
    if (!quiet)
        emit rowsAboutToReset();
    m_rows = std::move(rows);
    m_current = IsEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = IsEmpty();
    if (!quiet)
        emit rowsReset();
}

// The cursor is left alone; callers set it afterwards, as they do after removeRowAt.
void ClientDataSet::insertRowAt(int row, core::Row values)
{
    const bool quiet = suppressed();
    if (!quiet)
        emit rowAboutToBeInserted(row);
    shiftLog(row, +1);
    m_rows.insert(row, values);
    if (!quiet)
        emit rowInserted(row);
}

void ClientDataSet::removeRowAt(int row)
{
    const bool quiet = suppressed();
    if (!quiet)
        emit rowAboutToBeRemoved(row);
    m_rows.erase(row);
    shiftLog(row, -1);
    if (!quiet)
        emit rowRemoved(row);
}

// Inserts and modifies point at live rows and follow them; deletions keep the position the row
// had, which is where RevertLastDeletion puts it back when deletions are undone newest first.
void ClientDataSet::shiftLog(int from, int delta)
{
    for (LogEntry &e : m_log) {
        if (e.kind == core::ChangeKind::Delete)
            continue;
        // Inserting at 2 turns positions 1, 2, 4 into 1, 3, 5, since the row at 2 moves down too.
        // Removing row 2 turns 1, 4 into 1, 3.
        if (delta > 0 ? e.position >= from : e.position > from)
            e.position += delta;
    }
}

int ClientDataSet::liveLogEntry(int row) const
{
    for (int i = int(m_log.size()) - 1; i >= 0; --i) {
        const LogEntry &e = m_log[size_t(i)];
        // Deletions are passed over: the position they keep may now belong to another row.
        if (e.kind != core::ChangeKind::Delete && e.position == row)
            return i;
    }
    return -1;
}

bool ClientDataSet::sameValues(const core::Row &a, const core::Row &b) const
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameValue(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

core::Row ClientDataSet::emptyRow() const
{
    core::Row row;
    // One unset cell per field, so that SetCurrentValue can write to the buffer by field index.
    row.resize(FieldCount());
    return row;
}
