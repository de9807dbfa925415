// Principal-variation nodes and the counters of handed-out lists and nodes.
// Nodes come from a free list grown in chunks, so a warmed-up search never touches the general heap.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "board/make_move.h"
#include "board/notation.h"
#include "board/pool_poison.h"
#include "board/types.h"

namespace search {

// A node's text is written out (Written, text holds it) or left to be written from its source
// when read: as the move's text, or with the capture-search mark in front (its last character
// lost), or with the mark taken off again (the promotion letter lost with it).
enum TextState : uint8_t { Written = 0, Deferred, DeferredMarked, DeferredUnmarked };

struct PathMove {
  board::MoveText text;
  board::Move move;
  board::TextSource source;  // what a deferred text is written from
  uint8_t textState = Written;
  PathMove* next;
};

struct Pools {
  uint16_t allocatedPathMoves = 0;  // nodes allocated and not yet freed
};
extern thread_local constinit Pools pools;

// The free nodes, linked through PathMove::next; taking one is inline, as the searchers take one
// for every line that beats the best so far.
extern thread_local constinit PathMove* freeNodes;
// Adds a chunk of free nodes (there are none).
void GrowPathPool();

// A new node with an empty text and link; the caller fills text and move.
inline PathMove* NewPathMove() {
  if (freeNodes == nullptr) GrowPathPool();
  PathMove* node = freeNodes;
  freeNodes = node->next;
  ORVANTI_UNPOISON(node, offsetof(PathMove, next));
  *node = PathMove{};
  ++pools.allocatedPathMoves;
  return node;
}

// "." in front of a written text marks where the capture search took over; the last character
// is lost. Unmarking takes it off again and fills the end with a blank.
constexpr char CaptureSearchMark = '.';
void MarkText(char* text);
void UnmarkText(char* text);

// Records m as the node's move, its text deferred: the text it would get written now (the move
// not yet made) is written when read. Sets captureMark as WriteMoveText does. Inline, as the
// searchers record a move for every line that beats the best so far.
inline void DeferNodeText(PathMove* node, const board::Move& m) {
  node->source = board::ReadTextSource(m);
  assert(node->source.glyph != CaptureSearchMark);  // the mark is told apart by it
  node->textState = Deferred;
  node->move = m;
}
// The node's text into out (8 bytes).
void NodeText(const PathMove* node, char* out);

// The loop of FreePath, out of line; node is not nullptr.
void FreeNodes(PathMove* node);
// Frees node and every node after it; nullptr does nothing. The test is inline: most lines the
// searchers drop are empty.
inline void FreePath(PathMove* node) {
  if (node != nullptr) FreeNodes(node);
}

// Sets the counters of handed-out move lists and of path nodes to 0 (new game, edit).
// Lists and nodes still held stay valid and may be released later as usual.
void ResetListCounters();

// Nodes made so far (pool size; for tests and statistics).
size_t PathNodesCreated();
// Gives this thread's pool back to the heap (a thread that ends); no node may be held.
void ReleasePathNodes();

}  // namespace search
