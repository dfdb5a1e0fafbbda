#pragma once

#include "server/rules/posting.h"

#include <optional>

namespace server {

class Database;
struct SessionInfo;

// Reads and writes of postings and their accounting, inside the caller's transaction.
class PostingStore
{
public:
    explicit PostingStore(Database &db) : m_db(db) {}

    std::optional<BranchInfo> branch(const QString &code);
    std::optional<TypeInfo> type(qint64 code);
    // The cost centre's name when it is linked to the branch. On PostgreSQL the link row stays
    // locked until the transaction ends: every save on one branch and cost centre takes its
    // turn there, so two saves can never spend the same balance.
    std::optional<QString> lockCostCentreOfBranch(const QString &branch, const QString &costCentre);
    // Used by a stored posting or by a deleted one.
    bool sequenceUsed(qint64 sequence);

    void insert(const Posting &posting, const QString &entryNumber, const QString &operatorName);
    void insertAccounting(const Posting &posting, const QString &entryNumber, const Accounting &accounting);

    struct Stored
    {
        QString company;
        QString branch;
        QDate day;
        qint64 cents = 0;
        QDate processingDate; // of its branch
    };
    // The stored posting, locked for the rest of the transaction (PostgreSQL).
    std::optional<Stored> lockPosting(qint64 sequence);
    // Moves the posting to the deletion log and removes it with its accounting. False when
    // it was gone already.
    bool remove(qint64 sequence, const SessionInfo &session);

    static QString entryNumberText(qint64 number);

private:
    Database &m_db;
};

} // namespace server
