#pragma once

#include "host/hostexport.h"
#include "core/databaseaddress.h"

#include <QSqlDatabase>
#include <QString>

// The host's shared database module: one connection per thread to the database of the
// session's address (Session::databaseAddress), opened on first use and reopened when the
// address changes.
class GESTAO_HOST_EXPORT TdtmDBGeral
{
public:
    static TdtmDBGeral &instance();

    // The open connection of the calling thread. Raises EDatabaseError (Portuguese text, no
    // password) when the address is missing or wrong or the database cannot be opened. An
    // SQLite file that does not exist is refused rather than created empty.
    QSqlDatabase adcGeral();
    bool isPostgres() const;
    QString dialect() const; // "sqlite" or "postgres"
    QString redactedAddress() const;
    // Closes and forgets the calling thread's connection.
    void closeConnection();

private:
    TdtmDBGeral() = default;
};
