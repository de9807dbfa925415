// The reach of the square-set line tables against a square-by-square walk.
#include <gtest/gtest.h>

#include <cstdint>

#include "board/square_maps.h"

namespace {

using board::SquareMap;

// The squares a rook on bit b reaches: each way along the file and rank up to the first occupied
// square, that one included.
SquareMap WalkedStraightReach(SquareMap occupied, int b) {
  constexpr int steps[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};  // file step, rank step
  SquareMap reach = 0;
  for (const auto& step : steps) {
    int file = b % 8 + step[0], rank = b / 8 + step[1];
    for (; file >= 0 && file < 8 && rank >= 0 && rank < 8; file += step[0], rank += step[1]) {
      const SquareMap bit = SquareMap{1} << (8 * rank + file);
      reach |= bit;
      if (occupied & bit) break;
    }
  }
  return reach;
}

// Every square under sparse, dense and empty occupancies (a fixed pseudo-random series), the
// rook's own square occupied as on the board.
TEST(BoardSquareMapsTest, StraightReachMatchesTheWalk) {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int round = 0; round < 200; ++round) {
    const SquareMap sparse = next() & next() & next();
    const SquareMap occupancies[3] = {0, sparse, next() | next()};
    for (const SquareMap occupied : occupancies)
      for (int b = 0; b < 64; ++b) {
        const SquareMap withRook = occupied | SquareMap{1} << b;
        ASSERT_EQ(board::StraightReach(withRook, b), WalkedStraightReach(withRook, b))
            << "bit " << b << " occupied " << std::hex << withRook;
      }
  }
}

}  // namespace
