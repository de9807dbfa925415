// Move lists handed out by the generators, and the generator counters.
// A list is a block of moves owned by the caller, who releases it once. Blocks come from a pool
// of fixed-capacity blocks grown in chunks, so a warmed-up search never touches the general heap.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "board/movegen.h"
#include "board/pool_poison.h"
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

// A block of the pool: the moves come first, so a list pointer is the address of its block. The
// free blocks are linked through nextFree; taking and giving back one is inline, as every
// searched node does both.
struct MoveBlock {
  Move moves[MoveBlockCapacity + MoveBlockSpare];
  MoveBlock* nextFree;
};
extern thread_local constinit MoveBlock* freeMoveBlocks;
// Adds a chunk of free blocks (the pool is empty).
void GrowMoveBlockPool();

// Hands out a block holding a copy of count moves (0 < count <= MoveBlockCapacity) and counts it.
Move* HandOutMoveList(const Move* moves, int count);
// Gives the block of moves back to the free blocks, uncounted.
inline void ReturnMoveBlock(Move* moves) {
  MoveBlock* block = reinterpret_cast<MoveBlock*>(moves);
  ORVANTI_POISON(block->moves, sizeof block->moves);
  block->nextFree = freeMoveBlocks;
  freeMoveBlocks = block;
}

// Releases a block from HandOutMoveList or CommitMoveBlock; nullptr does nothing.
inline void ReleaseMoveList(Move* list) {
  if (list == nullptr) return;
  ReturnMoveBlock(list);
  --moveCounters.allocatedMoveLists;
}

// For filling a block in place: AcquireMoveBlock gives an uncounted block of MoveBlockCapacity
// entries, plus MoveBlockSpare entries of scratch room; CommitMoveBlock then counts it and returns
// it when count > 0, or takes it back and returns nullptr when count is 0.
inline Move* AcquireMoveBlock() {
  if (freeMoveBlocks == nullptr) GrowMoveBlockPool();
  MoveBlock* block = freeMoveBlocks;
  freeMoveBlocks = block->nextFree;
  ORVANTI_UNPOISON(block->moves, sizeof block->moves);
  return block->moves;
}
inline Move* CommitMoveBlock(Move* block, int count) {
  assert(count >= 0 && count <= MoveBlockCapacity);
  if (count == 0) {
    ReturnMoveBlock(block);
    return nullptr;
  }
  ORVANTI_POISON(block + count, sizeof(Move) * (MoveBlockCapacity + MoveBlockSpare - count));
  ++moveCounters.allocatedMoveLists;
  return block;
}

// Blocks made so far (pool size; for tests and statistics).
size_t MoveBlocksCreated();
// Gives this thread's pool back to the heap (a thread that ends); no list may be held.
void ReleaseMoveBlocks();

}  // namespace board
