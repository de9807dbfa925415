#include "search/pools.h"

#include <new>

#include "board/move_list.h"
#include "board/process_exit.h"

namespace search {

uint16_t allocatedPathMoves = 0;

namespace {

constexpr int NodesPerChunk = 256;

struct PathChunk {
  PathChunk* next;  // every chunk stays linked from chunks for the life of the process
  PathMove nodes[NodesPerChunk];
};

PathChunk* chunks = nullptr;
PathMove* freeNodes = nullptr;  // linked through PathMove::next
size_t nodesCreated = 0;

void GrowPool() {
  PathChunk* chunk = new (std::nothrow) PathChunk;
  if (chunk == nullptr) board::ExitOnRefusedAllocation();
  chunk->next = chunks;
  chunks = chunk;
  for (int i = NodesPerChunk - 1; i >= 0; --i) {
    chunk->nodes[i].next = freeNodes;
    freeNodes = &chunk->nodes[i];
  }
  nodesCreated += NodesPerChunk;
}

}  // namespace

PathMove* NewPathMove() {
  if (freeNodes == nullptr) GrowPool();
  PathMove* node = freeNodes;
  freeNodes = node->next;
  *node = PathMove{};
  ++allocatedPathMoves;
  return node;
}

void FreePath(PathMove* node) {
  while (node != nullptr) {
    PathMove* next = node->next;
    node->next = freeNodes;
    freeNodes = node;
    --allocatedPathMoves;
    node = next;
  }
}

void ResetListCounters() {
  board::allocatedMoveLists = 0;
  allocatedPathMoves = 0;
}

size_t PathNodesCreated() { return nodesCreated; }

}  // namespace search
