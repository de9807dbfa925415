#include "driver/clock.h"

namespace driver {

namespace {

int32_t Clamp(int64_t ms, int64_t high) {
  if (ms > high) ms = high;
  if (ms < 1) ms = 1;
  return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

}  // namespace

ClockShare ManagedShare(int64_t clockMs, int64_t incrementMs, int64_t movesToGo, int64_t overheadMs) {
  const int64_t increment = incrementMs > 0 ? incrementMs : 0;
  ClockShare share;
  // An empty clock with an increment (some interfaces keep no clock and send 0): the increment
  // is the time there is.
  if (clockMs <= 0) {
    share.budgetMs = Clamp(increment - overheadMs, increment);
    share.targetMs = share.budgetMs;
    return share;
  }
  const int64_t reserve = clockMs / 10 < 1000 ? clockMs / 10 : 1000;
  const int64_t moves = movesToGo > 0 ? (movesToGo < 50 ? movesToGo : 50) : SuddenDeathMoves;
  // What the clock can give at most, and what may be planned for: Move Overhead is lost on every
  // move still to come, not once.
  const int64_t physical = clockMs - overheadMs - reserve > 0 ? clockMs - overheadMs - reserve : 0;
  const int64_t planned = clockMs - overheadMs * (moves + 1) - reserve > 0 ? clockMs - overheadMs * (moves + 1) - reserve : 0;
  // A move's target is its share of that plus most of the increment, its hard limit four shares;
  // the last move before a control may use most of what is left.
  const bool last = moves == 1;
  const int64_t slice = planned / moves;
  int64_t target = slice + increment * 3 / 4;
  int64_t hard = 4 * slice + increment;
  const int64_t targetCap = physical * 2 / 5;
  const int64_t hardCap = last ? physical * 4 / 5 : physical * 3 / 4;
  if (target > targetCap) target = targetCap;
  if (hard > hardCap) hard = hardCap;
  // Even a nearly empty clock gets a search of its first iterations.
  const int64_t least = clockMs / 4 < MinimumMs ? clockMs / 4 : MinimumMs;
  if (hard < least) hard = least;
  if (target > hard) target = hard;
  share.budgetMs = Clamp(hard, hard);
  // Before a control nothing is gained by saving time: the search runs to its limit.
  share.targetMs = last ? -1 : Clamp(target, share.budgetMs);
  return share;
}

int64_t MovesToControl(int32_t levelMoves, int made) {
  if (levelMoves <= 0) return 0;
  return levelMoves - (made % levelMoves);
}

}  // namespace driver
