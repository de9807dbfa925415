// The search driver: iterative deepening within the time budget.
#pragma once
#include <cstdint>

#include "board/types.h"

namespace search {

extern bool stopSearch;  // raised to end the running search

// Searches the position on the board; move.from == 0 means no move.
void Think(int8_t depth, board::Move& move, int16_t& score);

}  // namespace search
