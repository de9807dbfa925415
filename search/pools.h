// Principal-variation nodes and the counters of handed-out lists and nodes.
#pragma once
#include <cstdint>

#include "board/types.h"

namespace search {

struct PathMove {
  board::MoveText text;
  board::Move move;
  PathMove* next;
};

extern uint16_t allocatedPathMoves;  // nodes allocated and not yet freed

// A new node with an empty link; the caller fills text and move.
PathMove* NewPathMove();
// Frees node and every node after it; nullptr does nothing.
void FreePath(PathMove* node);

// Sets the counters of handed-out move lists and of path nodes to 0 (new game, edit).
void ResetListCounters();

}  // namespace search
