#pragma once

#include "host/hostexport.h"
#include "core/fielddef.h"
#include "host/export/spreadsheet.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <vector>

class ClientDataSet;
class Field;

namespace spreadsheet {

// Rows of a client dataset as a sheet, read in place: the named fields as columns, the rows in
// the given order (a grid's sorted order, a selection) or the dataset's own. Rows may be read
// from several threads at once while the dataset is left alone.
class GESTAO_HOST_EXPORT DataSetSheetRows : public SheetRows
{
public:
    struct FieldColumn
    {
        QString fieldName;
        QString title; // empty: the field's label
    };

    DataSetSheetRows(const ClientDataSet &dataSet, const QList<FieldColumn> &columns, std::vector<int> rowOrder = {});

    QList<Column> columns() const;
    int rowCount() const override;
    void row(int index, std::vector<Cell> &cells) const override;

    // A field's value as a typed cell: dates (the day), money for fields shown with two
    // decimals (whole cents), whole numbers, text.
    static Cell cellOf(const Field &field, const QVariant &value);
    static Cell::Kind kindOf(const Field &field);

private:
    // What a column reads, looked up once rather than for every cell.
    struct Source
    {
        int field = 0;
        core::FieldType type = core::FieldType::String;
        Cell::Kind kind = Cell::Kind::Text;
        bool fixedChar = false;
    };

    const ClientDataSet &m_dataSet;
    std::vector<int> m_fields;
    std::vector<Source> m_sources;
    QStringList m_titles;
    std::vector<int> m_order; // empty: dataset order
};

} // namespace spreadsheet
