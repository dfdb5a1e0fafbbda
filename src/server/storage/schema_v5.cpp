#include "server/storage/schemasteps.h"

namespace server {

// Version 5: the cash book's movements in the book's own order, so that the database can merge
// its parts (opening rows, allotments, postings) as it reads them instead of sorting the whole
// year before the first page. Within a branch and cost centre the book goes by day, then
// allotments before postings (the constant column: the part's place, 1 or 2, exactly as the
// book's query writes it), then by number.
MigrationStep schemaVersion5()
{
    MigrationStep step;
    step.version = 5;
    step.common = QStringList{
        QStringLiteral("CREATE INDEX IX_SUPRCAIXA_LIVRO ON SUPRCAIXA (CDFILIAL, CDCENTCUST, DTSUPR, (1), NRSEQSUPR)"),
        QStringLiteral("CREATE INDEX IX_LANCDESP_LIVRO ON LANCDESP (CDFILIAL, CDCENTCUST, DTLANCDESP, (2), NRSEQLANCDESP)"),
    };
    return step;
}

} // namespace server
