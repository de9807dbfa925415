#include "search/pools.h"

#include <cassert>
#include <cstddef>
#include <cstring>
#include <new>

#include "board/board.h"
#include "board/move_list.h"
#include "board/pool_poison.h"
#include "board/process_exit.h"

// Under the address sanitizer the text and move of a free node are poisoned, so a node used after
// FreePath is still reported although it stays in the pool (the link serves the free list).

namespace search {

thread_local constinit Pools pools;
thread_local constinit PathMove* freeNodes = nullptr;

namespace {

constexpr int NodesPerChunk = 256;

struct PathChunk {
  PathChunk* next;  // every chunk stays linked from chunks for the life of the thread
  PathMove nodes[NodesPerChunk];
};

thread_local constinit PathChunk* chunks = nullptr;
thread_local constinit size_t nodesCreated = 0;

constexpr size_t NodeBody = offsetof(PathMove, next);

inline void PushFree(PathMove* node) {
  ORVANTI_POISON(node, NodeBody);
  node->next = freeNodes;
  freeNodes = node;
}

}  // namespace

void GrowPathPool() {
  PathChunk* chunk = new (std::nothrow) PathChunk;
  if (chunk == nullptr) board::ExitOnRefusedAllocation();
  chunk->next = chunks;
  chunks = chunk;
  for (int i = NodesPerChunk - 1; i >= 0; --i) PushFree(&chunk->nodes[i]);
  nodesCreated += NodesPerChunk;
}

void NodeText(const PathMove* node, char* out) {
  if (node->textState == Written) {
    std::memcpy(out, node->text, sizeof node->text);
    return;
  }
  board::WriteMoveTextFrom(node->move, node->source, out);
  if (node->textState != Deferred) MarkText(out);
  if (node->textState == DeferredUnmarked) UnmarkText(out);
}

void MarkText(char* text) {
  std::memmove(text + 1, text, 6);
  text[0] = CaptureSearchMark;
  text[7] = '\0';
}

void UnmarkText(char* text) {
  std::memmove(text, text + 1, 6);
  text[6] = ' ';
  text[7] = '\0';
}

void FreeNodes(PathMove* node) {
  do {
    PathMove* next = node->next;
    PushFree(node);
    --pools.allocatedPathMoves;
    node = next;
  } while (node != nullptr);
}

void ResetListCounters() {
  board::moveCounters.allocatedMoveLists = 0;
  pools.allocatedPathMoves = 0;
}

size_t PathNodesCreated() { return nodesCreated; }

void ReleasePathNodes() {
  assert(pools.allocatedPathMoves == 0);
  while (chunks != nullptr) {
    PathChunk* next = chunks->next;
    delete chunks;
    chunks = next;
  }
  freeNodes = nullptr;
  nodesCreated = 0;
}

}  // namespace search
