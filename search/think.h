// The search driver: iterative deepening within the time budget, thinking lines, statistics.
#pragma once
#include <cstdint>

#include "board/types.h"

namespace search {

extern bool stopSearch;        // raised to end the running search
extern int32_t depthCap;       // upper limit of the iteration depth; only ever lowered
extern int8_t depthLimit;      // no search iterates deeper, whatever it is asked (127: no limit; fuzzing)
extern bool mateFound;         // analysis found a shortest mate in this search
extern int lastShownDepth;     // depth column shown for iterations beyond 31
extern int64_t searchDeadline; // clock milliseconds

// Wall clock in milliseconds since the epoch (64-bit: no wrap-around).
int64_t ClockMs();

// Searches the position on the board to the given depth within the time budget; move.from == 0
// means no move. score holds the running score (the previous one on entry).
void Think(int8_t depth, board::Move& move, int16_t& score);

// Program-start values of the driver's state (tests and fuzzing).
void ResetSearchState();

}  // namespace search
