/*
 * Runs the marked list over a dataset: reads the current marks, lets the person change them,
 * writes them back and builds the selection string. Marks are written only after confirmation, and
 * the string is built from the same rows, so the two agree.
 */
#include "host/ui/pesquisalista.h"

#include "core/selection.h"
#include "host/data/clientdataset.h"
#include "host/data/controlsdisabledscope.h"
#include "host/data/datasource.h"
#include "host/ui/fieldtext.h"
#include "host/ui/uiservices.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
const QString kMarked = QStringLiteral("S");
} // namespace

void WriteMarks(ClientDataSet &ds, Field &mark, const std::function<bool(int row)> &isMarked)
{
    const int current = ds.RecNo();
    // Held until the function returns, so it also covers the move back to the original row.
    const ControlsDisabledScope quiet(ds);
    for (int r = 0; r < ds.RecordCount(); ++r) {
        const QString wanted = isMarked(r) ? kMarked : QString();
        // Skipping rows that already agree avoids a needless Edit and Post on each.
        if (ds.ValueAt(r, mark.Index()).toString() == wanted)
            continue;
        ds.SetRecNo(r);
        ds.Edit();
        mark.SetAsString(wanted);
        ds.Post();
    }
    if (current >= 0)
        ds.SetRecNo(current);
}

bool PesquisaLista(DataSource *source, const QString &keyField, const QString &titles, bool allAsT,
                   QString &selection)
{
    // "Clientes|Nenhum cliente" gives the caption "Clientes" and the empty text "Nenhum cliente";
    // without a bar the whole string is the caption.
    const int bar = titles.indexOf(u'|');
    const QString caption = bar < 0 ? titles : titles.left(bar);
    QString emptyText = bar < 0 ? QString() : titles.mid(bar + 1);
    if (emptyText.trimmed().isEmpty())
        emptyText = QCoreApplication::translate("PesquisaLista", "Nenhum registro encontrado.");

    ClientDataSet *ds = source ? source->DataSet() : nullptr;
    if (!ds || !ds->Active() || ds->IsEmpty()) {
        UiServices::instance().showMessage(UiServices::MessageKind::Information, emptyText);
        selection.clear();
        return false;
    }
    // A pending edit is posted before the marks are read. This happens even if the person then
    // cancels.
    if (ds->GetState() != ClientDataSet::State::Browse)
        ds->Post();
    Field &key = ds->FieldByName(keyField);
    Field &mark = ds->FieldByName(QStringLiteral("IDMARCADO"));

    QList<int> marked;
    for (int r = 0; r < ds->RecordCount(); ++r)
        if (ds->ValueAt(r, mark.Index()).toString() == kMarked)
            marked << r;

    std::optional<QList<int>> rows = UiServices::instance().markRows(caption, emptyText, *ds, keyField, marked);
    if (!rows)
        return false;
    std::sort(rows->begin(), rows->end());
    // Duplicates would repeat codes and spoil the count compared with RecordCount below: 3, 1, 3
    // becomes 1, 3. unique only drops neighbours, hence the sort first.
    rows->erase(std::unique(rows->begin(), rows->end()), rows->end());
    const QList<int> &chosen = *rows;
    WriteMarks(*ds, mark, [&chosen](int row) { return chosen.contains(row); });

    if (allAsT && rows->size() == ds->RecordCount()) {
        selection = QStringLiteral("T");
        return true;
    }
    QStringList codes;
    for (int r : *rows)
        codes << SelectionCode(ds->ValueAt(r, key.Index()));
    selection = core::joinSelection(codes);
    return true;
}
