/*
 * Works out a sorted order of row numbers without moving any row. sortedRows reads the column once
 * into keys suited to its type, with a flag for each empty value, and byKeys sorts the row numbers
 * by them. Preparing the keys first spares the many comparisons from reading the dataset or
 * collating texts again.
 */
#include "host/data/rowsort.h"

#include "host/data/clientdataset.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace {

template <typename Key, typename Less>
std::vector<int> byKeys(const std::vector<Key> &keys, const std::vector<char> &null, Qt::SortOrder order, Less less)
{
    // Row numbers are sorted, not keys: keys 30, 10, 20 give the rows 1, 2, 0 in ascending order.
    std::vector<int> rows(keys.size());
    std::iota(rows.begin(), rows.end(), 0);
    // Empty values sort before any value, so descending puts them last.
    const auto ascending = [&](int a, int b) {
        // Two empty values compare as equal, which the sort needs for a consistent order.
        if (null[size_t(a)] || null[size_t(b)])
            return null[size_t(a)] && !null[size_t(b)];
        return less(keys[size_t(a)], keys[size_t(b)]);
    };
    // Descending swaps the arguments instead of reversing the result, because a reversal would
    // also turn round the rows with equal values.
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), ascending);
    else
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return ascending(b, a); });
    return rows;
}

} // namespace

std::vector<int> sortedRows(const ClientDataSet &dataSet, int fieldIndex, Qt::SortOrder order)
{
    const int count = dataSet.RecordCount();
    std::vector<char> null(size_t(count), 0);
    const core::FieldType type = dataSet.FieldAt(fieldIndex).DataType();
    switch (type) {
    case core::FieldType::Float:
    case core::FieldType::Integer:
    case core::FieldType::Boolean:
    case core::FieldType::DateTime: {
        std::vector<double> keys(static_cast<size_t>(count), 0.0);
        for (int r = 0; r < count; ++r) {
            const QVariant v = dataSet.ValueAt(r, fieldIndex);
            if (!v.isValid() || v.isNull()) {
                // The key stays 0.0, but the flag is tested first, so an empty value does not mix
                // with real zeros.
                null[size_t(r)] = 1;
                continue;
            }
            keys[size_t(r)] = type == core::FieldType::DateTime ? double(v.toDateTime().toMSecsSinceEpoch()) : v.toDouble();
        }
        return byKeys(keys, null, order, std::less<double>());
    }
    case core::FieldType::String:
        break;
    }
    QCollator collator(QLocale{});
    // Digits inside texts compare by value, so "Item 2" comes before "Item 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(count));
    for (int r = 0; r < count; ++r) {
        const QVariant v = dataSet.ValueAt(r, fieldIndex);
        const QString text = v.toString().trimmed();
        // Null, empty and blank texts all count as empty. A key is still added for them, since
        // keys are looked up by row number.
        null[size_t(r)] = text.isEmpty();
        keys.push_back(collator.sortKey(text));
    }
    return byKeys(keys, null, order, [](const QCollatorSortKey &a, const QCollatorSortKey &b) { return a.compare(b) < 0; });
}
