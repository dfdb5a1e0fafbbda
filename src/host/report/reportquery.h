#pragma once

#include "host/hostexport.h"
#include "host/report/reportlayout.h"
#include "host/report/reportparams.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

// The rows a layout's query returned, whole (reports are read front to back more than once:
// grouping, then pagination).
struct GESTAO_HOST_EXPORT ReportTable
{
    QStringList columns; // upper case
    std::vector<QVariantList> rows;

    int indexOf(const QString &column) const; // -1 when absent
};

// The layout's query for the connection's dialect, every value bound, read forward one row at a
// time, with the connection made read-only while it is open (a layout is a file anyone with
// access to the folder can edit; it must not be able to change data). Throws EReportError:
// MissingParameter for a required parameter without value, InvalidParameter, Query with the
// database's text (also from next() when reading fails half way).
class GESTAO_HOST_EXPORT ReportQueryCursor
{
public:
    ReportQueryCursor(const QSqlDatabase &db, const ReportLayout &layout, const ReportParams &params);
    ~ReportQueryCursor();
    ReportQueryCursor(const ReportQueryCursor &) = delete;
    ReportQueryCursor &operator=(const ReportQueryCursor &) = delete;

    const QStringList &columns() const; // upper case
    // The next row into `row` (its values replaced); false after the last one.
    bool next(QVariantList &row);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The whole result at once, through the cursor.
GESTAO_HOST_EXPORT ReportTable runReportQuery(const QSqlDatabase &db, const ReportLayout &layout,
                                              const ReportParams &params);
