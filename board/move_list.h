// Move lists handed out by the generators, and the generator counters.
// A list is a block of moves owned by the caller, who releases it once. Blocks come from a pool
// of fixed-capacity blocks grown in chunks, so a warmed-up search never touches the general heap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "board/movegen.h"
#include "board/types.h"

namespace board {

struct MoveCounters {
  uint16_t allocatedMoveLists = 0;  // lists handed out and not yet released
  uint32_t generatorCalls = 0;
  uint32_t movesGenerated = 0;
};
extern thread_local constinit MoveCounters moveCounters;

// Every block holds this many moves.
constexpr int MoveBlockCapacity = MoveBufferSize;
// Room a block has beyond its capacity. A generator filling a block in place writes every
// candidate move and keeps it by advancing its write position or not, and looks for a full list
// once per piece; the room takes the writes of that last piece (at most 28).
constexpr int MoveBlockSpare = 32;

// Hands out a block holding a copy of count moves (0 < count <= MoveBlockCapacity) and counts it.
Move* HandOutMoveList(const Move* moves, int count);
// Releases a block from HandOutMoveList or CommitMoveBlock; nullptr does nothing.
void ReleaseMoveList(Move* list);

// For filling a block in place: AcquireMoveBlock gives an uncounted block of MoveBlockCapacity
// entries, plus MoveBlockSpare entries of scratch room; CommitMoveBlock then counts it and returns
// it when count > 0, or takes it back and returns nullptr when count is 0.
Move* AcquireMoveBlock();
Move* CommitMoveBlock(Move* block, int count);

// Blocks made so far (pool size; for tests and statistics).
size_t MoveBlocksCreated();
// Gives this thread's pool back to the heap (a thread that ends); no list may be held.
void ReleaseMoveBlocks();

}  // namespace board
