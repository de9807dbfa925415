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

namespace {

// The moves come first, so a list pointer is the address of its block.
struct MoveBlock {
  Move moves[MoveBlockCapacity + MoveBlockSpare];
  MoveBlock* nextFree;
};
static_assert(std::is_standard_layout_v<MoveBlock> && offsetof(MoveBlock, moves) == 0);

constexpr int BlocksPerChunk = 32;

struct MoveChunk {
  MoveChunk* next;  // every chunk stays linked from chunks for the life of the thread
  MoveBlock blocks[BlocksPerChunk];
};

thread_local constinit MoveChunk* chunks = nullptr;
thread_local constinit MoveBlock* freeBlocks = nullptr;
thread_local constinit size_t blocksCreated = 0;

MoveBlock* BlockOf(Move* list) { return reinterpret_cast<MoveBlock*>(list); }

void GrowPool() {
  MoveChunk* chunk = new (std::nothrow) MoveChunk;
  if (chunk == nullptr) ExitOnRefusedAllocation();
  chunk->next = chunks;
  chunks = chunk;
  for (int i = BlocksPerChunk - 1; i >= 0; --i) {
    chunk->blocks[i].nextFree = freeBlocks;
    freeBlocks = &chunk->blocks[i];
    ORVANTI_POISON(chunk->blocks[i].moves, sizeof chunk->blocks[i].moves);
  }
  blocksCreated += BlocksPerChunk;
}

inline MoveBlock* TakeBlock() {
  if (freeBlocks == nullptr) GrowPool();
  MoveBlock* block = freeBlocks;
  freeBlocks = block->nextFree;
  return block;
}

inline void ReturnBlock(MoveBlock* block) {
  ORVANTI_POISON(block->moves, sizeof block->moves);
  block->nextFree = freeBlocks;
  freeBlocks = block;
}

}  // namespace

Move* HandOutMoveList(const Move* moves, int count) {
  assert(count > 0 && count <= MoveBlockCapacity);
  MoveBlock* block = TakeBlock();
  ORVANTI_UNPOISON(block->moves, sizeof(Move) * count);
  std::memcpy(static_cast<void*>(block->moves), moves, sizeof(Move) * count);
  ++moveCounters.allocatedMoveLists;
  return block->moves;
}

void ReleaseMoveList(Move* list) {
  if (list == nullptr) return;
  ReturnBlock(BlockOf(list));
  --moveCounters.allocatedMoveLists;
}

Move* AcquireMoveBlock() {
  MoveBlock* block = TakeBlock();
  ORVANTI_UNPOISON(block->moves, sizeof block->moves);
  return block->moves;
}

Move* CommitMoveBlock(Move* block, int count) {
  assert(count >= 0 && count <= MoveBlockCapacity);
  if (count == 0) {
    ReturnBlock(BlockOf(block));
    return nullptr;
  }
  ORVANTI_POISON(block + count, sizeof(Move) * (MoveBlockCapacity + MoveBlockSpare - count));
  ++moveCounters.allocatedMoveLists;
  return block;
}

size_t MoveBlocksCreated() { return blocksCreated; }

void ReleaseMoveBlocks() {
  assert(moveCounters.allocatedMoveLists == 0);
  while (chunks != nullptr) {
    MoveChunk* next = chunks->next;
    delete chunks;
    chunks = next;
  }
  freeBlocks = nullptr;
  blocksCreated = 0;
}

}  // namespace board
