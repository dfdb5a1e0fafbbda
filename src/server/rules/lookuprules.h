#pragma once

#include "core/serverresult.h"
#include "server/rules/branchaccess.h"

namespace server {

class Arguments;
class Database;

// The lists the screens look things up in: general parameters, expense types, branches and
// the cost centres of branches.
class LookupRules
{
public:
    // access: the branches the signed-in operator may see; every answer is narrowed to them.
    LookupRules(Database &db, BranchAccess access) : m_db(db), m_access(std::move(access)) {}

    core::ServerResult getGeral(const Arguments &args);            // ()
    core::ServerResult getTpDesp(const Arguments &args);           // (0 | code)
    core::ServerResult getFilial(const Arguments &args);           // ("" | "T" | code | selection)
    core::ServerResult getCentCustFilial(const Arguments &args);   // (branches, cost centres)

private:
    Database &m_db;
    BranchAccess m_access;
};

} // namespace server
