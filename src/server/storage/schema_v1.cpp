/*
 * Builds, as plain SQL text, the first migration step; nothing is executed here. Statements that
 * both engines take go into one list, with {DATE} and {TS} left as markers for Dialect to replace,
 * and the way each engine hands out numbers goes into that engine's own list. Within a list the
 * order matters, because a table has to exist before an index or an INSERT names it. The steps
 * after this one alter, copy and index these tables by name, so a table or column renamed here has
 * to be followed through them as well.
 */
#include "server/storage/schemasteps.h"

namespace server {

// Version 1: the whole schema of the expense postings, their accounting and the tables they
// are checked against. Amounts are integer cents; dates are wall-clock days.
MigrationStep schemaVersion1()
{
    // Both engine lists carry the same two names, SEQ_LANCDESP and SEQ_LANCCONT: rows of a table
    // on SQLite, sequence objects on PostgreSQL. A further number series needs an entry in both,
    // or it would exist on one engine only. A marker such as {DATE} belongs in the common list,
    // the one declared as having its markers expanded; version 4 writes TEXT outright in its
    // SQLite list.
    MigrationStep step;
    // The number matches this step's place in allMigrationSteps(), which lists the versions in
    // ascending order. Version 2 reads SUPRCAIXA and LANCDESP to fill its table, version 3 refers
    // to FILIAL and adds a column to LANCDESPEXCL, and version 4 copies LANCDESP on SQLite column
    // by column. That copy names eleven columns, so a column added to LANCDESP only here would be
    // lost there on SQLite.
    step.version = 1;
    // Referenced tables come first, since PostgreSQL refuses a REFERENCES to a table it does not
    // have yet: EMPRESA, FILIAL and CENTCUST, then CENTCUSTFIL, then SUPRCAIXA and LANCDESP. The
    // two-column foreign key asks for a pair listed in CENTCUSTFIL: a branch and a centre that
    // each exist are not enough. VRLANCDESP must be above zero, so 1 cent passes and 0 fails,
    // while VRSUPR has no such check. LANCDESP and LANCCONT carry each other's number without a
    // foreign key, so the database checks neither link. LANCDESPEXCL has no foreign keys, so its
    // rows never block a deletion elsewhere.
    step.common = {
        QStringLiteral("CREATE TABLE EMPRESA ("
                       " CDEMPRESA VARCHAR(2) NOT NULL PRIMARY KEY,"
                       " NMEMPRESA VARCHAR(40) NOT NULL)"),
        // Accounts are not bound by foreign keys: the chart is kept apart and a missing
        // account is an accounting error the save reports, not a crash.
        QStringLiteral("CREATE TABLE CONTCTBL ("
                       " CDCONTCTBL VARCHAR(20) NOT NULL PRIMARY KEY,"
                       " NMCONTCTBL VARCHAR(60) NOT NULL,"
                       " CDCONTREDU VARCHAR(20))"),
        QStringLiteral("CREATE TABLE FILIAL ("
                       " CDFILIAL VARCHAR(4) NOT NULL PRIMARY KEY,"
                       " NMFILIAL VARCHAR(30) NOT NULL,"
                       " CDEMPRESA VARCHAR(2) NOT NULL REFERENCES EMPRESA (CDEMPRESA),"
                       " DTPROC {DATE},"
                       " CDCONTCAIXA VARCHAR(20))"),
        QStringLiteral("CREATE INDEX IX_FILIAL_EMPRESA ON FILIAL (CDEMPRESA)"),
        QStringLiteral("CREATE TABLE CENTCUST ("
                       " CDCENTCUST VARCHAR(4) NOT NULL PRIMARY KEY,"
                       " NMCENTCUST VARCHAR(40) NOT NULL)"),
        QStringLiteral("CREATE TABLE CENTCUSTFIL ("
                       " CDFILIAL VARCHAR(4) NOT NULL REFERENCES FILIAL (CDFILIAL),"
                       " CDCENTCUST VARCHAR(4) NOT NULL REFERENCES CENTCUST (CDCENTCUST),"
                       " PRIMARY KEY (CDFILIAL, CDCENTCUST))"),
        QStringLiteral("CREATE INDEX IX_CENTCUSTFIL_CENTCUST ON CENTCUSTFIL (CDCENTCUST)"),
        QStringLiteral("CREATE TABLE HISTPADR ("
                       " CDHISTPADR VARCHAR(4) NOT NULL PRIMARY KEY,"
                       " DSHISTPADR VARCHAR(60) NOT NULL)"),
        QStringLiteral("CREATE TABLE TIPODESP ("
                       " CDTIPODESP INTEGER NOT NULL PRIMARY KEY,"
                       " NMDESPESA VARCHAR(300) NOT NULL,"
                       " CDCONTCTBL VARCHAR(20),"
                       " CDHISTPADR VARCHAR(4),"
                       " IDCTBLDESP CHAR(1) NOT NULL DEFAULT 'S' CHECK (IDCTBLDESP IN ('S', 'N')))"),
        QStringLiteral("CREATE TABLE CONTOPECTBL ("
                       " CDEMPRESA VARCHAR(2) NOT NULL REFERENCES EMPRESA (CDEMPRESA),"
                       " DTINICCTBL {DATE} NOT NULL,"
                       " DTFINACCTBL {DATE} NOT NULL,"
                       " IDSITUACAO CHAR(1) NOT NULL DEFAULT 'A' CHECK (IDSITUACAO IN ('A', 'F')),"
                       " PRIMARY KEY (CDEMPRESA, DTINICCTBL))"),
        QStringLiteral("CREATE TABLE PARAMGERAL ("
                       " QTDIAANTLANC INTEGER,"
                       " QTDIAAPOLANC INTEGER)"),
        QStringLiteral("CREATE TABLE SUPRCAIXA ("
                       " NRSEQSUPR BIGINT NOT NULL PRIMARY KEY,"
                       " CDFILIAL VARCHAR(4) NOT NULL,"
                       " CDCENTCUST VARCHAR(4) NOT NULL,"
                       " DTSUPR {DATE} NOT NULL,"
                       " DSSUPR VARCHAR(200),"
                       " VRSUPR BIGINT NOT NULL,"
                       " FOREIGN KEY (CDFILIAL, CDCENTCUST) REFERENCES CENTCUSTFIL (CDFILIAL, CDCENTCUST))"),
        QStringLiteral("CREATE INDEX IX_SUPRCAIXA_SALDO ON SUPRCAIXA (CDFILIAL, CDCENTCUST, DTSUPR, VRSUPR)"),
        QStringLiteral("CREATE TABLE LANCDESP ("
                       " NRSEQLANCDESP BIGINT NOT NULL PRIMARY KEY,"
                       " CDTIPODESP INTEGER NOT NULL REFERENCES TIPODESP (CDTIPODESP),"
                       " DSLANCDESP VARCHAR(200) NOT NULL,"
                       " CDEMPRESA VARCHAR(2) NOT NULL REFERENCES EMPRESA (CDEMPRESA),"
                       " CDFILIAL VARCHAR(4) NOT NULL,"
                       " CDCENTCUST VARCHAR(4) NOT NULL,"
                       " DTLANCDESP {DATE} NOT NULL,"
                       " VRLANCDESP BIGINT NOT NULL CHECK (VRLANCDESP > 0),"
                       " NRLANCCONT VARCHAR(12),"
                       " DTINCLUSAO {TS} NOT NULL,"
                       " CDOPERADOR VARCHAR(40),"
                       " FOREIGN KEY (CDFILIAL, CDCENTCUST) REFERENCES CENTCUSTFIL (CDFILIAL, CDCENTCUST))"),
        QStringLiteral("CREATE INDEX IX_LANCDESP_DATA ON LANCDESP (DTLANCDESP, NRSEQLANCDESP)"),
        QStringLiteral("CREATE INDEX IX_LANCDESP_SALDO ON LANCDESP (CDFILIAL, CDCENTCUST, DTLANCDESP, VRLANCDESP)"),
        QStringLiteral("CREATE TABLE LANCCONT ("
                       " NRLANCCONT VARCHAR(12) NOT NULL PRIMARY KEY,"
                       " CDEMPRESA VARCHAR(2) NOT NULL,"
                       " DTLANCCONT {DATE} NOT NULL,"
                       " NRSEQLANCDESP BIGINT)"),
        QStringLiteral("CREATE INDEX IX_LANCCONT_LANCDESP ON LANCCONT (NRSEQLANCDESP)"),
        QStringLiteral("CREATE TABLE LANCCONTITEM ("
                       " NRLANCCONT VARCHAR(12) NOT NULL REFERENCES LANCCONT (NRLANCCONT),"
                       " NRSEQCTB INTEGER NOT NULL,"
                       " CDCONTCTBL VARCHAR(20) NOT NULL,"
                       " IDDEBCRED CHAR(1) NOT NULL CHECK (IDDEBCRED IN ('D', 'C')),"
                       " VRLANCCTB BIGINT NOT NULL,"
                       " CDHISTPADR VARCHAR(4),"
                       " DSHISTCTB VARCHAR(200),"
                       " PRIMARY KEY (NRLANCCONT, NRSEQCTB))"),
        QStringLiteral("CREATE TABLE RATEIO ("
                       " NRLANCCONT VARCHAR(12) NOT NULL,"
                       " NRSEQCTB INTEGER NOT NULL,"
                       " NRSEQRAT INTEGER NOT NULL,"
                       " CDFILIAL VARCHAR(4) NOT NULL,"
                       " CDCENTCUST VARCHAR(4) NOT NULL,"
                       " VRRATEIO BIGINT NOT NULL,"
                       " PRIMARY KEY (NRLANCCONT, NRSEQCTB, NRSEQRAT),"
                       " FOREIGN KEY (NRLANCCONT, NRSEQCTB) REFERENCES LANCCONTITEM (NRLANCCONT, NRSEQCTB))"),
        QStringLiteral("CREATE TABLE ERROCTB ("
                       " CDERRO VARCHAR(3) NOT NULL PRIMARY KEY,"
                       " DSERRO VARCHAR(200) NOT NULL)"),
        // A deleted posting's number stays here, so it can never be handed out again.
        QStringLiteral("CREATE TABLE LANCDESPEXCL ("
                       " NRSEQLANCDESP BIGINT NOT NULL PRIMARY KEY,"
                       " CDTIPODESP INTEGER NOT NULL,"
                       " DSLANCDESP VARCHAR(200) NOT NULL,"
                       " CDEMPRESA VARCHAR(2) NOT NULL,"
                       " CDFILIAL VARCHAR(4) NOT NULL,"
                       " CDCENTCUST VARCHAR(4) NOT NULL,"
                       " DTLANCDESP {DATE} NOT NULL,"
                       " VRLANCDESP BIGINT NOT NULL,"
                       " NRLANCCONT VARCHAR(12),"
                       " DTINCLUSAO {TS} NOT NULL,"
                       " CDOPERADOR VARCHAR(40),"
                       " DTEXCLUSAO {TS} NOT NULL,"
                       " CDOPERADOR_EXCL VARCHAR(40),"
                       " NMESTACAO VARCHAR(60))"),
        QStringLiteral("INSERT INTO PARAMGERAL (QTDIAANTLANC, QTDIAAPOLANC) VALUES (NULL, NULL)"),
        QStringLiteral("INSERT INTO ERROCTB (CDERRO, DSERRO) VALUES"
                       " ('001', 'Tipo de despesa sem conta contábil.'),"
                       " ('002', 'Conta contábil não cadastrada no plano de contas.'),"
                       " ('003', 'Filial sem conta contábil de caixa.'),"
                       " ('004', 'Lançamento contábil não balanceado: débitos diferentes dos créditos.'),"
                       " ('005', 'Histórico padrão não cadastrado.')"),
    };
    // Numbers handed out once across processes: sequences on PostgreSQL, a counter row
    // updated inside an IMMEDIATE transaction on SQLite.
    step.sqliteOnly = {
        QStringLiteral("CREATE TABLE CONTADOR ("
                       " NMCONTADOR VARCHAR(30) NOT NULL PRIMARY KEY,"
                       " NRULTIMO BIGINT NOT NULL)"),
        QStringLiteral("INSERT INTO CONTADOR (NMCONTADOR, NRULTIMO) VALUES"
                       " ('SEQ_LANCDESP', 0), ('SEQ_LANCCONT', 0)"),
    };
    // A sequence starts at 1 and steps by 1 unless told otherwise, and a number taken from it is
    // not given back when the transaction rolls back, so gaps are normal on PostgreSQL: if a save
    // draws 7 and rolls back, the next draws 8. The SQLite counter is an ordinary row, so a
    // rollback restores it and 7 is drawn again. Code that uses the numbers may count on them
    // being distinct, not on them being consecutive.
    step.postgresOnly = {
        QStringLiteral("CREATE SEQUENCE SEQ_LANCDESP"),
        QStringLiteral("CREATE SEQUENCE SEQ_LANCCONT"),
    };
    // The step is returned by value and allMigrationSteps() calls this function anew each time, so
    // a caller may change its copy without touching the text another caller gets.
    return step;
}

} // namespace server
