// The time manager for clocks (UCI, and the xboard protocol with -coord): from the clock left, the
// increment and the moves to the next time control, a target for the move and a hard limit. The
// default mode keeps its own rule (TimeRuleBudget); "Time Management" chooses between the two in
// the other modes.
#pragma once
#include <cstdint>

namespace driver {

struct ClockShare {
  int32_t targetMs = -1;  // the search aims to end within this (-1: no target)
  int32_t budgetMs = 1;   // and never passes this
};

// Under sudden death (movesToGo 0) the game is taken to last SuddenDeathMoves more moves. A tenth
// of the clock, at most a second, is never planned for, and Move Overhead comes off for every
// move to come; a move gets at least MinimumMs (a quarter of a smaller clock).
constexpr int64_t SuddenDeathMoves = 14;
constexpr int64_t MinimumMs = 10;
ClockShare ManagedShare(int64_t clockMs, int64_t incrementMs, int64_t movesToGo, int64_t overheadMs);

// The moves to the next control of "level MOVES ..." for a side that has made `made` moves
// (0 when MOVES is 0: sudden death).
int64_t MovesToControl(int32_t levelMoves, int made);

}  // namespace driver
