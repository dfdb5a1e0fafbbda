#pragma once

#include "core/changepacket.h"
#include "core/expected.h"
#include "core/serverresult.h"
#include "server/rules/posting.h"

namespace server {

class Arguments;
class Database;
class PostingStore;
class ResultPackets;
struct SessionInfo;

// SetLancDesp: one change packet, one transaction. Inserts are new postings with their
// accounting; deletions move postings to the deletion log; modifications are refused.
// Every check the client made is made again here, inside the transaction.
class PostingRules
{
public:
    PostingRules(Database &db, const SessionInfo &session) : m_db(db), m_session(session) {}

    core::ServerResult setLancDesp(const Arguments &args);
    core::ServerResult apply(const core::ChangePacket &packet);

private:
    // A refusal text, or nothing when the row was handled (stored or with accounting errors).
    std::optional<QString> insertRow(PostingStore &store, const Posting &posting, ResultPackets &results);
    std::optional<QString> deleteRow(PostingStore &store, qint64 sequence);
    core::ServerResult refuse(const QString &text) const;

    Database &m_db;
    const SessionInfo &m_session;
};

// Reads the posting of an insert row; a refusal text when a value is missing or malformed.
core::Expected<Posting> readPosting(const core::ChangePacket &packet, const core::Row &values);

} // namespace server
