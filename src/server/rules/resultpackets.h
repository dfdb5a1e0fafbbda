#pragma once

#include "server/rules/posting.h"

#include <QCborArray>

namespace server {

// The answer of a save: [errors, accounting lines, apportionment], three data packets with the
// columns the client's result datasets declare.
class ResultPackets
{
public:
    void add(const Posting &posting, const BranchInfo &branch, const Accounting &accounting,
             const QString &entryNumber);
    bool hasErrors() const { return !m_errors.isEmpty(); }
    QCborArray toCbor() const;

private:
    QCborArray m_errors;
    QCborArray m_lines;
    QCborArray m_apportionment;
};

} // namespace server
