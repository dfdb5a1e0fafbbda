#pragma once

#include <QtGlobal>

#include <atomic>

namespace server {

// One budget for every request and answer byte the server's connections hold. A connection
// takes its share before it holds more bytes and gives it back when done; a share the budget
// cannot give is refused, and the connection answers with a fault instead of growing.
class MemoryBudget
{
public:
    explicit MemoryBudget(qint64 bytes) : m_limit(bytes) {}

    bool tryTake(qint64 bytes);
    void giveBack(qint64 bytes) { m_used.fetch_sub(bytes, std::memory_order_relaxed); }
    qint64 used() const { return m_used.load(std::memory_order_relaxed); }
    qint64 limit() const { return m_limit; }

private:
    const qint64 m_limit;
    std::atomic<qint64> m_used{0};
};

// A share of a budget held by one connection, resized as its buffers change and given back
// when it goes.
class BudgetShare
{
public:
    explicit BudgetShare(MemoryBudget *budget) : m_budget(budget) {}
    ~BudgetShare() { resize(0); }
    BudgetShare(const BudgetShare &) = delete;
    BudgetShare &operator=(const BudgetShare &) = delete;

    // False (the share unchanged) when growing to bytes would exceed the budget.
    bool resize(qint64 bytes);
    qint64 size() const { return m_size; }

private:
    MemoryBudget *m_budget;
    qint64 m_size = 0;
};

} // namespace server
