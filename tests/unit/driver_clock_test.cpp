#include <gtest/gtest.h>

#include <cstdint>

#include "driver/clock.h"

namespace {

// The time manager's share of a clock: what matters is that it spends real time, keeps a reserve
// under every clock a move can be played in, and gives the last move before a control most of it.
TEST(Clock, ManagedShareSpendsTheClockAndKeepsAReserve) {
  struct Case {
    int64_t clock, increment, movesToGo;
    int32_t target, budget;  // expected, in milliseconds (-1: no target)
  };
  const int64_t overhead = 30;
  const Case cases[] = {
      // 10 s + 0.1 s, sudden death: a fourteenth of what may be planned for (the clock less the
      // reserve and Move Overhead for each move to come), plus 3/4 of the increment.
      {10000, 100, 0, 610 + 75, 4 * 610 + 100},
      // 40 moves in 20 s: a fortieth of it.
      {20000, 0, 40, 444, 4 * 444},
      // The last move before the control: no target, four fifths of what the clock can give.
      {5000, 0, 1, -1, 4470 * 4 / 5},
      // 200 ms: nothing to plan for, the least a move gets.
      {200, 0, 0, 1, 10},
      // An empty clock with an increment: the increment less the overhead.
      {0, 1000, 0, 970, 970},
      {-500, 1000, 0, 970, 970},
  };
  for (const Case& c : cases) {
    const driver::ClockShare share = driver::ManagedShare(c.clock, c.increment, c.movesToGo, overhead);
    EXPECT_EQ(share.targetMs, c.target) << c.clock << " " << c.increment << " " << c.movesToGo;
    EXPECT_EQ(share.budgetMs, c.budget) << c.clock << " " << c.increment << " " << c.movesToGo;
  }
}

TEST(Clock, TheHardLimitNeverReachesTheClock) {
  for (int64_t clock = 50; clock <= 600000; clock = clock * 3 / 2)
    for (int64_t increment : {0, 10, 1000})
      for (int64_t movesToGo : {0, 1, 2, 40}) {
        const driver::ClockShare share = driver::ManagedShare(clock, increment, movesToGo, 30);
        EXPECT_GE(share.budgetMs, 1);
        EXPECT_LE(share.targetMs, share.budgetMs);
        // Clock, overhead and a reserve: the budget leaves at least a tenth of the clock.
        EXPECT_LE(share.budgetMs, clock * 9 / 10) << clock << " " << increment << " " << movesToGo;
      }
}

TEST(Clock, MovesToTheNextControl) {
  EXPECT_EQ(driver::MovesToControl(0, 17), 0);  // sudden death
  EXPECT_EQ(driver::MovesToControl(40, 0), 40);
  EXPECT_EQ(driver::MovesToControl(40, 39), 1);
  EXPECT_EQ(driver::MovesToControl(40, 40), 40);
}

}  // namespace
