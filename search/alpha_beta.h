// The fail-soft principal-variation alpha-beta search and the node counters of a search.
#pragma once
#include <cstdint>

#include "search/pools.h"

namespace search {

using board::MateBase;
using board::MateThreshold;
using board::ScoreInfinity;
constexpr int16_t MateAtOnce = MateBase - 1;  // the score of a move that mates at once

// The node counters of the running (or last) search.
struct Counters {
  uint32_t nodeCount = 0;      // every node visited, credited table nodes included
  uint32_t interiorCount = 0;  // nodes that went on to search moves
  uint32_t leafCount = 0;      // nodes that returned without searching moves
  uint32_t quiesCount = 0;     // interior nodes of the capture search
};
extern thread_local constinit Counters counters;

// Searches the position (below the root) to the remaining depth; the slot holds the line this
// position had in the previous iteration and receives its principal variation.
int16_t AlphaBeta(int8_t depth, int16_t alpha, int16_t beta, PathMove** slot);

}  // namespace search
