#include "server/storage/schemasteps.h"

namespace server {

// Version 4: on SQLite the postings are stored in the order of the list (day, then number), so
// a list read by date is one walk of one B-tree instead of an index walk plus a table lookup
// per row; the number stays unique through an index of its own. PostgreSQL keeps its table
// (its index on the day already serves the list).
MigrationStep schemaVersion4()
{
    MigrationStep step;
    step.version = 4;
    step.sqliteOnly = QStringList{
        QStringLiteral("CREATE TABLE LANCDESP_ORDEM ("
                       " NRSEQLANCDESP BIGINT NOT NULL,"
                       " CDTIPODESP INTEGER NOT NULL REFERENCES TIPODESP (CDTIPODESP),"
                       " DSLANCDESP VARCHAR(200) NOT NULL,"
                       " CDEMPRESA VARCHAR(2) NOT NULL REFERENCES EMPRESA (CDEMPRESA),"
                       " CDFILIAL VARCHAR(4) NOT NULL,"
                       " CDCENTCUST VARCHAR(4) NOT NULL,"
                       " DTLANCDESP TEXT NOT NULL,"
                       " VRLANCDESP BIGINT NOT NULL CHECK (VRLANCDESP > 0),"
                       " NRLANCCONT VARCHAR(12),"
                       " DTINCLUSAO TEXT NOT NULL,"
                       " CDOPERADOR VARCHAR(40),"
                       " PRIMARY KEY (DTLANCDESP, NRSEQLANCDESP),"
                       " FOREIGN KEY (CDFILIAL, CDCENTCUST) REFERENCES CENTCUSTFIL (CDFILIAL, CDCENTCUST))"
                       " WITHOUT ROWID"),
        QStringLiteral("INSERT INTO LANCDESP_ORDEM (NRSEQLANCDESP, CDTIPODESP, DSLANCDESP, CDEMPRESA, CDFILIAL,"
                       " CDCENTCUST, DTLANCDESP, VRLANCDESP, NRLANCCONT, DTINCLUSAO, CDOPERADOR)"
                       " SELECT NRSEQLANCDESP, CDTIPODESP, DSLANCDESP, CDEMPRESA, CDFILIAL, CDCENTCUST,"
                       " DTLANCDESP, VRLANCDESP, NRLANCCONT, DTINCLUSAO, CDOPERADOR FROM LANCDESP"),
        // Its indexes and triggers go with it; the daily balances already hold these rows.
        QStringLiteral("DROP TABLE LANCDESP"),
        QStringLiteral("ALTER TABLE LANCDESP_ORDEM RENAME TO LANCDESP"),
        QStringLiteral("CREATE UNIQUE INDEX UX_LANCDESP_NUMERO ON LANCDESP (NRSEQLANCDESP)"),
        QStringLiteral("CREATE INDEX IX_LANCDESP_SALDO ON LANCDESP (CDFILIAL, CDCENTCUST, DTLANCDESP, VRLANCDESP)"),
    } + sqliteDailyBalanceTriggers(QStringLiteral("LANCDESP"), QStringLiteral("DTLANCDESP"),
                                   QStringLiteral("VRLANCDESP"), QStringLiteral("VRSAIDA"));
    return step;
}

} // namespace server
