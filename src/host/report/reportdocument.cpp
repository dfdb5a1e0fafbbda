/*
 * Builds a whole report in memory by passing the table's rows in order through the band builder,
 * then collecting the queued bands.
 */
#include "host/report/reportdocument.h"

#include "host/report/reportbandbuilder.h"

ReportDocument buildReportDocument(ReportLayout layout, ReportParams params, ReportTable table)
{
    ReportDocument doc;
    doc.layout = std::move(layout);
    doc.params = std::move(params);
    doc.table = std::move(table);
    ReportBandQueue bands;
    {
        // Takes references into doc, so the moves above must come first.
        ReportBandBuilder builder(doc.layout, doc.params, doc.table.columns, bands, doc.contexts, doc.groups);
        for (int r = 0; r < int(doc.table.rows.size()); ++r)
            builder.addRow(doc.table.rows[size_t(r)], r);
        builder.finish();
        doc.movementCount = builder.movementCount();
    }
    doc.bands = bands.takeAll();
    // A band's context defaults to index 0, so at least one entry must exist.
    if (doc.contexts.empty())
        doc.contexts.push_back(ReportPageContext{});
    return doc;
}
