#pragma once

#include "core/serverresult.h"
#include "server/rules/branchaccess.h"
#include "server/rules/listinglimits.h"
#include "server/storage/postinglistreader.h"

#include <QDate>
#include <QVariantList>

#include <optional>

namespace server {

class Arguments;
class Database;

// GetLancamentos: the postings a filter selects, with the names joined in. The answer goes in
// one frame, or, for a client that reads parts, in parts sent while the rows are read (the
// closing frame then carries the last rows).
class ListingRules
{
public:
    // access: the branches the signed-in operator may see; every answer is narrowed to them.
    // parts: where the parts go, for a client that asked for them; empty: one frame.
    ListingRules(Database &db, BranchAccess access, ListingLimits limits = {}, PartSender parts = {})
        : m_db(db), m_access(std::move(access)), m_limits(limits), m_parts(std::move(parts))
    {
    }

    struct Criteria
    {
        QDate from, to;          // inclusive, days
        double valueAbove = 0;   // strictly above
        double valueBelow = 0;   // strictly below
        bool anyValue = true;    // stValor "T"
        QString branches;        // "T" or a selection
        QString types;           // "" or "T" for all, or a selection
    };

    // dtIni, dtFin, vrIni, vrFin, stValor, stFilial, stTipo. The answer is the encoded
    // server result (in parts: the one of the closing frame): the list can hold millions of rows.
    QByteArray getLancamentos(const Arguments &args);
    QByteArray list(const Criteria &criteria);

private:
    QByteArray encode(const PostingListReader::Filter &filter);

    Database &m_db;
    BranchAccess m_access;
    ListingLimits m_limits;
    PartSender m_parts;
};

} // namespace server
