#include "host/export/datasetsheet.h"

#include "host/data/clientdataset.h"
#include "host/data/field.h"

#include <cmath>

namespace spreadsheet {

SheetRows::~SheetRows() = default;

DataSetSheetRows::DataSetSheetRows(const ClientDataSet &dataSet, const QList<FieldColumn> &columns,
                                   std::vector<int> rowOrder)
    : m_dataSet(dataSet)
    , m_order(std::move(rowOrder))
{
    for (const FieldColumn &c : columns) {
        const Field &f = dataSet.FieldByName(c.fieldName); // a wrong name is a programming error
        m_fields.push_back(f.Index());
        m_sources.push_back({f.Index(), f.DataType(), kindOf(f), f.FixedChar()});
        m_titles.append(c.title.isEmpty() ? f.DisplayLabel() : c.title);
    }
}

Cell::Kind DataSetSheetRows::kindOf(const Field &field)
{
    switch (field.DataType()) {
    case core::FieldType::DateTime: return Cell::Kind::Date;
    case core::FieldType::Integer: return Cell::Kind::Integer;
    case core::FieldType::Float:
        return field.DisplayFormat().contains(QStringLiteral("0.00")) ? Cell::Kind::Money : Cell::Kind::Integer;
    default: return Cell::Kind::Text;
    }
}

Cell DataSetSheetRows::cellOf(const Field &field, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (field.DataType()) {
    case core::FieldType::DateTime: return Cell::ofDate(value.toDateTime().date());
    case core::FieldType::Integer: return Cell::ofInteger(value.toLongLong());
    case core::FieldType::Float: {
        const double v = value.toDouble();
        if (kindOf(field) == Cell::Kind::Money || std::floor(v) != v)
            return Cell::ofCents(std::llround(v * 100.0));
        return Cell::ofInteger(qint64(v));
    }
    case core::FieldType::Boolean: return Cell::ofText(value.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não"));
    default: return Cell::ofText(field.FixedChar() ? value.toString().trimmed() : value.toString());
    }
}

QList<Column> DataSetSheetRows::columns() const
{
    QList<Column> out;
    for (size_t c = 0; c < m_fields.size(); ++c) {
        const Field &f = m_dataSet.FieldAt(m_fields[c]);
        Column col;
        col.title = m_titles[qsizetype(c)];
        col.kind = kindOf(f);
        switch (col.kind) {
        case Cell::Kind::Date: col.width = 12; break;
        case Cell::Kind::Money: col.width = 15; break;
        case Cell::Kind::Integer: col.width = qMax(10, int(col.title.size()) + 2); break;
        default: col.width = qBound(8, qMax(f.DisplayWidth(), int(col.title.size()) + 2), 60); break;
        }
        out.append(col);
    }
    return out;
}

int DataSetSheetRows::rowCount() const
{
    return m_order.empty() ? m_dataSet.RecordCount() : int(m_order.size());
}

void DataSetSheetRows::row(int index, std::vector<Cell> &cells) const
{
    const int r = m_order.empty() ? index : m_order[size_t(index)];
    cells.reserve(m_sources.size());
    RowStore::CellView view;
    for (const Source &s : m_sources) {
        // Stored cells are read in place; the row being edited and values kept whole as values.
        if (!m_dataSet.ViewAt(r, s.field, view)) {
            cells.push_back(cellOf(m_dataSet.FieldAt(s.field), m_dataSet.ValueAt(r, s.field)));
            continue;
        }
        switch (s.type) {
        case core::FieldType::String:
            cells.push_back(s.fixedChar ? cellOf(m_dataSet.FieldAt(s.field), m_dataSet.ValueAt(r, s.field))
                                        : Cell::ofUtf8(view.text));
            break;
        case core::FieldType::DateTime: cells.push_back(Cell::ofDate(QDate::fromJulianDay(view.julianDay))); break;
        case core::FieldType::Integer: cells.push_back(Cell::ofInteger(view.integer)); break;
        case core::FieldType::Float:
            // As cellOf: money, and any value with a fraction, in whole cents.
            if (s.kind == Cell::Kind::Money || std::floor(view.number) != view.number)
                cells.push_back(Cell::ofCents(std::llround(view.number * 100.0)));
            else
                cells.push_back(Cell::ofInteger(qint64(view.number)));
            break;
        case core::FieldType::Boolean: cells.push_back(cellOf(m_dataSet.FieldAt(s.field), view.number != 0)); break;
        }
    }
}

} // namespace spreadsheet
