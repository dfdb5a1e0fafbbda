#pragma once

#include "core/serverresult.h"
#include "server/rules/branchaccess.h"
#include "server/storage/postinglistreader.h"

#include <QDate>
#include <QVariantList>

#include <optional>

namespace server {

class Arguments;
class Database;

// GetLancamentos: the postings a filter selects, with the names joined in.
class ListingRules
{
public:
    // access: the branches the signed-in operator may see; every answer is narrowed to them.
    ListingRules(Database &db, BranchAccess access) : m_db(db), m_access(std::move(access)) {}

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
    // server result: the list can hold a hundred thousand rows.
    QByteArray getLancamentos(const Arguments &args);
    QByteArray list(const Criteria &criteria);

private:
    static QByteArray checkedSize(QByteArray encoded);
    QByteArray encode(const PostingListReader::Filter &filter);

    Database &m_db;
    BranchAccess m_access;
};

} // namespace server
