// The capture search at the leaves of the alpha-beta tree.
#pragma once
#include <cstdint>

#include "search/pools.h"

namespace search {

// What a table probe gave: depth -2 asks the leaf evaluation to probe itself, -1 means none.
struct LeafTableAnswer {
  int depth = -2;
  int16_t value = 0;
  uint8_t flag = 0;
  uint32_t nodes = 0;
};

// Static evaluation with mate and stalemate detection and the table's bounds.
int16_t EvaluateLeaf(const LeafTableAnswer& answer);

// Captures and promotions, or every evasion when in check, until the position is quiet.
int16_t CaptureSearch(int16_t alpha, int16_t beta, PathMove** slot, const LeafTableAnswer& answer);

}  // namespace search
