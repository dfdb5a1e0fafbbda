#include "server/storage/schemasteps.h"

namespace server {

// Version 3: the operators who sign in, the branches each may work in, the sessions they
// opened, and the peer address in the deletion log. Passwords are kept only as Argon2id hashes
// (the encoded form of libsodium's crypto_pwhash_str, algorithm and parameters included).
MigrationStep schemaVersion3()
{
    MigrationStep step;
    step.version = 3;
    step.common = {
        QStringLiteral("CREATE TABLE OPERADOR ("
                       " CDOPERADOR VARCHAR(40) NOT NULL PRIMARY KEY," // the login, lower case
                       " NMOPERADOR VARCHAR(60) NOT NULL,"
                       " DSSENHAHASH VARCHAR(255),"                   // null: no password set yet
                       " IDATIVO CHAR(1) NOT NULL DEFAULT 'S' CHECK (IDATIVO IN ('S', 'N')),"
                       " IDTODASFILIAIS CHAR(1) NOT NULL DEFAULT 'N' CHECK (IDTODASFILIAIS IN ('S', 'N')),"
                       " IDEXCLUI CHAR(1) NOT NULL DEFAULT 'N' CHECK (IDEXCLUI IN ('S', 'N')),"
                       " IDADMIN CHAR(1) NOT NULL DEFAULT 'N' CHECK (IDADMIN IN ('S', 'N')),"
                       " DTINCLUSAO {TS} NOT NULL)"),
        QStringLiteral("CREATE TABLE OPERADORFILIAL ("
                       " CDOPERADOR VARCHAR(40) NOT NULL REFERENCES OPERADOR (CDOPERADOR),"
                       " CDFILIAL VARCHAR(4) NOT NULL REFERENCES FILIAL (CDFILIAL),"
                       " PRIMARY KEY (CDOPERADOR, CDFILIAL))"),
        // A session is known by the SHA-256 of its token: the token itself is never stored.
        QStringLiteral("CREATE TABLE SESSAO ("
                       " DSTOKENHASH VARCHAR(64) NOT NULL PRIMARY KEY,"
                       " CDOPERADOR VARCHAR(40) NOT NULL REFERENCES OPERADOR (CDOPERADOR),"
                       " NMESTACAO VARCHAR(60),"
                       " DSENDERECO VARCHAR(64),"
                       " DTINICIO {TS} NOT NULL,"
                       " DTEXPIRA {TS} NOT NULL)"),
        QStringLiteral("CREATE INDEX IX_SESSAO_OPERADOR ON SESSAO (CDOPERADOR)"),
        QStringLiteral("ALTER TABLE LANCDESPEXCL ADD COLUMN DSENDERECO VARCHAR(64)"),
    };
    return step;
}

} // namespace server
