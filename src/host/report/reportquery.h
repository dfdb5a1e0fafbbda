#pragma once

#include "host/hostexport.h"
#include "host/report/reportlayout.h"
#include "host/report/reportparams.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

#include <vector>

// The rows a layout's query returned, whole (reports are read front to back more than once:
// grouping, then pagination).
struct GESTAO_HOST_EXPORT ReportTable
{
    QStringList columns; // upper case
    std::vector<QVariantList> rows;

    int indexOf(const QString &column) const; // -1 when absent
};

// Runs the layout's query for the connection's dialect, every value bound, with the connection
// made read-only for the duration (a layout is a file anyone with access to the folder can edit;
// it must not be able to change data). Throws EReportError: MissingParameter for a required
// parameter without value, InvalidParameter, Query with the database's text.
GESTAO_HOST_EXPORT ReportTable runReportQuery(const QSqlDatabase &db, const ReportLayout &layout,
                                              const ReportParams &params);
