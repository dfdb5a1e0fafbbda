#pragma once

#include "core/serverresult.h"

namespace server {

class Arguments;
class Database;

// The checks the screen asks before a save or a deletion.
class CheckRules
{
public:
    explicit CheckRules(Database &db) : m_db(db) {}

    core::ServerResult getVdPeriodoContabil(const Arguments &args); // (company, date) -> bool
    core::ServerResult getSaldoDisp(const Arguments &args);         // (branch, cost centre, date) -> amount

private:
    Database &m_db;
};

} // namespace server
