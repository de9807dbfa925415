// Principal-variation nodes and the counters of handed-out lists and nodes.
// Nodes come from a free list grown in chunks, so a warmed-up search never touches the general heap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "board/types.h"

namespace search {

struct PathMove {
  board::MoveText text;
  board::Move move;
  PathMove* next;
};

struct Pools {
  uint16_t allocatedPathMoves = 0;  // nodes allocated and not yet freed
};
extern Pools pools;

// A new node with an empty text and link; the caller fills text and move.
PathMove* NewPathMove();
// Frees node and every node after it; nullptr does nothing.
void FreePath(PathMove* node);

// Sets the counters of handed-out move lists and of path nodes to 0 (new game, edit).
// Lists and nodes still held stay valid and may be released later as usual.
void ResetListCounters();

// Nodes made so far (pool size; for tests and statistics).
size_t PathNodesCreated();

}  // namespace search
