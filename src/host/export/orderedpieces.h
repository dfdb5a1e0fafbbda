#pragma once

#include "host/hostexport.h"

#include <functional>
#include <string>

// Long output made of independent pieces (a few thousand rows of a sheet each): the pieces are
// made on several threads at once and handed over in their order on the calling thread, which
// writes them. At most a few pieces wait at any time, so a list of a million rows is never held
// whole. The caller stops the work by returning false from take.
namespace spreadsheet {

struct Piece
{
    std::string bytes;        // what goes to the file
    unsigned long crc = 0;    // of the piece before compression, when it is compressed
    unsigned long long rawSize = 0;
};

// make(index, piece) builds piece index (0 .. count-1) and may run on any of the threads, for
// several pieces at once; take(index, piece) is called on this thread, in order. An exception
// of make stops the rest and is thrown here. Returns false when take stopped the work.
// threads <= 1, or a single piece, does everything here.
GESTAO_HOST_EXPORT bool runInOrder(int count, int threads, const std::function<void(int, Piece &)> &make,
                                   const std::function<bool(int, Piece &)> &take);

// The threads worth using for work of that many pieces on this machine (at least 1).
GESTAO_HOST_EXPORT int threadsFor(int pieces);

} // namespace spreadsheet
