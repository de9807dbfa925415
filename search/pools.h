// Principal-variation nodes and the counters of handed-out lists and nodes.
// Nodes come from a free list grown in chunks, so a warmed-up search never touches the general heap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "board/notation.h"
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

// A new node with an empty text and link; the caller fills text and move.
PathMove* NewPathMove();
// Records m as the node's move, its text deferred: the text it would get written now (the move
// not yet made) is written when read. Sets captureMark as WriteMoveText does.
void DeferNodeText(PathMove* node, const board::Move& m);
// The node's text into out (8 bytes).
void NodeText(const PathMove* node, char* out);

// "." in front of a written text marks where the capture search took over; the last character
// is lost. Unmarking takes it off again and fills the end with a blank.
constexpr char CaptureSearchMark = '.';
void MarkText(char* text);
void UnmarkText(char* text);

// Frees node and every node after it; nullptr does nothing.
void FreePath(PathMove* node);

// Sets the counters of handed-out move lists and of path nodes to 0 (new game, edit).
// Lists and nodes still held stay valid and may be released later as usual.
void ResetListCounters();

// Nodes made so far (pool size; for tests and statistics).
size_t PathNodesCreated();
// Gives this thread's pool back to the heap (a thread that ends); no node may be held.
void ReleasePathNodes();

}  // namespace search
