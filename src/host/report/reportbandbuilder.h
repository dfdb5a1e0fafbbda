#pragma once

#include "host/hostexport.h"
#include "host/report/reportdocument.h"

#include <QStringList>
#include <QVariantList>

#include <deque>
#include <memory>
#include <vector>

// The bands of a report as they are made, in reading order, numbered from the first band of the
// report: a streaming renderer takes them from the front once their pages are done, while the
// builder still appends at the back (and may still set the balance of a band not yet taken).
class GESTAO_HOST_EXPORT ReportBandQueue
{
public:
    void push(ReportBand band) { m_bands.push_back(std::move(band)); }
    size_t end() const { return m_first + m_bands.size(); } // number of the next band
    size_t first() const { return m_first; }                // oldest band still held
    ReportBand &at(size_t number) { return m_bands[number - m_first]; }
    const ReportBand &at(size_t number) const { return m_bands[number - m_first]; }
    // Forgets the bands before `number`.
    void dropBefore(size_t number);
    // Moves the bands before `number` to the end of `out` (to be freed elsewhere).
    void takeBefore(size_t number, std::vector<ReportBand> &out);
    std::vector<ReportBand> takeAll();

private:
    std::deque<ReportBand> m_bands;
    size_t m_first = 0;
};

// Turns the query's rows, one at a time and forward only, into bands: groups the rows, keeps the
// running balance in whole cents and adds the totals. The page contexts and the group summaries
// (a few per branch) are kept whole; the bands go to the queue. Throws EReportError
// (InvalidLayout) when the result lacks a column the layout names, a money column holds
// something that is not whole cents, or an opening-balance row comes after movements of its
// group (the query must order each group's opening row first).
class GESTAO_HOST_EXPORT ReportBandBuilder
{
public:
    ReportBandBuilder(const ReportLayout &layout, const ReportParams &params, const QStringList &columns,
                      ReportBandQueue &bands, std::vector<ReportPageContext> &contexts,
                      std::vector<ReportGroupSummary> &groups);
    ~ReportBandBuilder();
    ReportBandBuilder(const ReportBandBuilder &) = delete;
    ReportBandBuilder &operator=(const ReportBandBuilder &) = delete;

    // `index` is the row's number in the result (what a detail band's row refers to).
    void addRow(const QVariantList &row, int index);
    // Closes the groups still open; adds the totals at the end.
    void finish();
    int movementCount() const;
    // Bands before this number will not change any more (an opening balance may still grow
    // while opening rows of its group come).
    size_t settledBands() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};
