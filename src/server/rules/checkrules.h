#pragma once

#include "core/serverresult.h"
#include "server/rules/branchaccess.h"

namespace server {

class Arguments;
class Database;

// The checks the screen asks before a save or a deletion.
class CheckRules
{
public:
    // access: the branches the signed-in operator may see; every answer is narrowed to them.
    CheckRules(Database &db, BranchAccess access) : m_db(db), m_access(std::move(access)) {}

    core::ServerResult getVdPeriodoContabil(const Arguments &args); // (company, date) -> bool
    core::ServerResult getSaldoDisp(const Arguments &args);         // (branch, cost centre, date) -> amount

private:
    Database &m_db;
    BranchAccess m_access;
};

} // namespace server
