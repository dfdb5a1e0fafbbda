#pragma once

#include "core/changepacket.h"
#include "core/expected.h"
#include "core/serverresult.h"
#include "server/auth/operator.h"
#include "server/rules/posting.h"
#include "server/rules/resultpackets.h"

#include <optional>

namespace server {

class Arguments;
class Database;
class PostingStore;
struct SessionInfo;

// SetLancDesp: one change packet, one transaction. Inserts are new postings with their
// accounting; deletions move postings to the deletion log; modifications are refused.
// Every check the client made is made again here, inside the transaction, and so are the
// signed-in operator's rights: the branch, the processing-date lock and the right to delete.
class PostingRules
{
public:
    PostingRules(Database &db, const SessionInfo &session) : m_db(db), m_session(session) {}

    // What a save did: refused (with the text), or its result rows.
    struct Outcome
    {
        std::optional<QString> refusal;
        ResultPackets results;
        // One log line per stored and per deleted posting, for the caller to write once the
        // change is committed.
        QStringList done;
        void log() const;
    };

    core::ServerResult setLancDesp(const Arguments &args);
    // The change packet of SetLancDesp's arguments; throws ArgumentError.
    static core::ChangePacket changePacket(const Arguments &args);
    core::ServerResult apply(const core::ChangePacket &packet)
    {
        const Outcome outcome = save(packet);
        outcome.log();
        return answer(outcome);
    }
    // The writing part of apply(): what must run while the database is held.
    Outcome save(const core::ChangePacket &packet);
    // The client's answer to an outcome.
    static core::ServerResult answer(const Outcome &outcome);

private:
    // A refusal text, or nothing when the row was handled (stored or with accounting errors).
    std::optional<QString> insertRow(PostingStore &store, const Posting &posting, ResultPackets &results);
    std::optional<QString> deleteRow(PostingStore &store, qint64 sequence);
    Outcome refuse(const QString &text) const;

    Database &m_db;
    const SessionInfo &m_session;
    // The signed-in operator as stored, read inside the save's transaction.
    Operator m_operator;
    QStringList m_done;
};

// Reads the posting of an insert row; a refusal text when a value is missing or malformed.
core::Expected<Posting> readPosting(const core::ChangePacket &packet, const core::Row &values);

} // namespace server
