#pragma once

#include "server/rules/posting.h"

#include <QCborArray>

namespace server {

// The answer of a save: [errors, accounting lines, apportionment], three data packets with the
// columns the client's result datasets declare.
// The rows are kept as the rules made them and encoded only by toCbor(), so a save spends no
// time on its answer while it holds the database.
class ResultPackets
{
public:
    void add(const Posting &posting, const BranchInfo &branch, const Accounting &accounting,
             const QString &entryNumber);
    bool hasErrors() const { return m_hasErrors; }
    QCborArray toCbor() const;

private:
    struct Entry
    {
        Posting posting;
        QString companyName;
        Accounting accounting;
        QString entryNumber;
    };
    QList<Entry> m_entries;
    bool m_hasErrors = false;
};

} // namespace server
