#pragma once

#include "core/serverresult.h"

namespace server {

class Arguments;
class Database;

// The lists the screens look things up in: general parameters, expense types, branches and
// the cost centres of branches.
class LookupRules
{
public:
    explicit LookupRules(Database &db) : m_db(db) {}

    core::ServerResult getGeral(const Arguments &args);            // ()
    core::ServerResult getTpDesp(const Arguments &args);           // (0 | code)
    core::ServerResult getFilial(const Arguments &args);           // ("" | "T" | code | selection)
    core::ServerResult getCentCustFilial(const Arguments &args);   // (branches, cost centres)

private:
    Database &m_db;
};

} // namespace server
