#include "board/move_list.h"

#include <cassert>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "board/pool_poison.h"
#include "board/process_exit.h"

// Under the address sanitizer a free block and the unused tail of a list are poisoned, so a list
// read past its count or used after its release is still reported although it lives in the pool.

namespace board {

thread_local constinit MoveCounters moveCounters;
thread_local constinit MoveBlock* freeMoveBlocks = nullptr;

namespace {

static_assert(std::is_standard_layout_v<MoveBlock> && offsetof(MoveBlock, moves) == 0);

constexpr int BlocksPerChunk = 32;

struct MoveChunk {
  MoveChunk* next;  // every chunk stays linked from chunks for the life of the thread
  MoveBlock blocks[BlocksPerChunk];
};

thread_local constinit MoveChunk* chunks = nullptr;
thread_local constinit size_t blocksCreated = 0;

}  // namespace

void GrowMoveBlockPool() {
  MoveChunk* chunk = new (std::nothrow) MoveChunk;
  if (chunk == nullptr) ExitOnRefusedAllocation();
  chunk->next = chunks;
  chunks = chunk;
  for (int i = BlocksPerChunk - 1; i >= 0; --i) {
    chunk->blocks[i].nextFree = freeMoveBlocks;
    freeMoveBlocks = &chunk->blocks[i];
    ORVANTI_POISON(chunk->blocks[i].moves, sizeof chunk->blocks[i].moves);
  }
  blocksCreated += BlocksPerChunk;
}

Move* HandOutMoveList(const Move* moves, int count) {
  assert(count > 0 && count <= MoveBlockCapacity);
  if (freeMoveBlocks == nullptr) GrowMoveBlockPool();
  MoveBlock* block = freeMoveBlocks;
  freeMoveBlocks = block->nextFree;
  ORVANTI_UNPOISON(block->moves, sizeof(Move) * count);
  std::memcpy(static_cast<void*>(block->moves), moves, sizeof(Move) * count);
  ++moveCounters.allocatedMoveLists;
  return block->moves;
}

size_t MoveBlocksCreated() { return blocksCreated; }

void ReleaseMoveBlocks() {
  assert(moveCounters.allocatedMoveLists == 0);
  while (chunks != nullptr) {
    MoveChunk* next = chunks->next;
    delete chunks;
    chunks = next;
  }
  freeMoveBlocks = nullptr;
  blocksCreated = 0;
}

}  // namespace board
