#include "host/export/orderedpieces.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace spreadsheet {

namespace {

// Other work shares the machine: a handful of threads is where writing stops gaining.
constexpr int kMaxThreads = 8;

} // namespace

int threadsFor(int pieces)
{
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return std::max(1, std::min({cores, kMaxThreads, pieces}));
}

bool runInOrder(int count, int threads, const std::function<void(int, Piece &)> &make,
                const std::function<bool(int, Piece &)> &take)
{
    if (threads <= 1 || count <= 1) {
        Piece piece;
        for (int i = 0; i < count; ++i) {
            piece = Piece{};
            make(i, piece);
            if (!take(i, piece))
                return false;
        }
        return true;
    }

    // Pieces made ahead of the one being written wait in a window of this many.
    const int window = threads * 2;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<Piece>> ready;
    ready.resize(size_t(window));
    int next = 0;    // the next piece a thread takes up
    int written = 0; // pieces handed to take
    bool stop = false;
    std::exception_ptr failure;
    // With the lock held: the first failure is kept and every side stops.
    const auto failed = [&] {
        if (!failure)
            failure = std::current_exception();
        stop = true;
        changed.notify_all();
    };

    const auto worker = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || next >= count || next < written + window; });
            if (stop || next >= count)
                return;
            const int index = next++;
            lock.unlock();
            Piece piece;
            try {
                make(index, piece);
            } catch (...) {
                lock.lock();
                failed();
                return;
            }
            lock.lock();
            ready[size_t(index % window)] = std::move(piece);
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads));
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(worker);

    bool completed = true;
    {
        std::unique_lock lock(mutex);
        while (written < count) {
            auto &slot = ready[size_t(written % window)];
            changed.wait(lock, [&] { return stop || slot.has_value(); });
            if (stop)
                break;
            Piece piece = std::move(*slot);
            slot.reset();
            lock.unlock();
            bool more = false;
            try {
                more = take(written, piece);
            } catch (...) {
                lock.lock();
                failed();
                break;
            }
            lock.lock();
            ++written;
            changed.notify_all();
            if (!more) {
                completed = false;
                stop = true;
                changed.notify_all();
                break;
            }
        }
    }
    for (std::thread &t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
    return completed;
}

} // namespace spreadsheet
