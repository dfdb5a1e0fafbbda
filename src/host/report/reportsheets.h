#pragma once

#include "host/hostexport.h"
#include "host/export/spreadsheet.h"
#include "host/report/reportdocument.h"

#include <memory>
#include <vector>

// A report document as spreadsheet sheets, from the same bands the pages are painted from, so
// the figures are the PDF's: one sheet per group of the innermost level (a branch and cost
// centre of the cash book) with its headings above the table, the opening balance, each
// movement with the running balance, the totals and the closing balance; the totals of the
// outer groups and the grand total on a last sheet "Resumo". Dates are date cells and money is
// money, taken from the query's values; texts of the closing declaration stay on paper.
class GESTAO_HOST_EXPORT ReportSheets
{
public:
    explicit ReportSheets(const ReportDocument &document); // the document must outlive this
    ~ReportSheets();
    ReportSheets(const ReportSheets &) = delete;
    ReportSheets &operator=(const ReportSheets &) = delete;

    const spreadsheet::Workbook &workbook() const { return m_book; }

private:
    class BandRows;
    class SummaryRows;
    const ReportDocument &m_doc;
    std::vector<std::unique_ptr<spreadsheet::SheetRows>> m_rows;
    spreadsheet::Workbook m_book;
};
