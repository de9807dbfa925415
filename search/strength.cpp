#include "search/strength.h"

#include <cmath>

namespace search {

namespace {

// Nodes a move at AnchorElo; every ElosPerHalving below it halves them (down to FewestNodes),
// every ElosPerHalving above doubles them. Measured at 8 s + 0.08 s against a calibrated
// engine's levels: 1400 held its own there with about these nodes, and 110 points a halving
// made 1550 and 1700 play about 50 and 90 points below their numbers, so the steps are
// 80 points.
constexpr double AnchorElo = 1400;
constexpr double AnchorNodes = 19000;
constexpr double ElosPerHalving = 80;
constexpr double FewestNodes = 200;
// Below this rating the move may be chosen among near-best ones; the margin grows by a pawn
// every MarginElos below it (1.3 pawns at the bottom: never a piece). The margin weighs much:
// at 1400 a fifth of a pawn made the level play about 90 points below its number, none about
// 85 above it; a tenth lies between.
constexpr int ChoiceBelow = 1450;
constexpr double MarginElos = 500;

}  // namespace

Level LevelFor(int elo) {
  if (elo < MinElo) elo = MinElo;
  if (elo > MaxElo) elo = MaxElo;
  Level level;
  const double nodes = AnchorNodes * std::exp2((elo - AnchorElo) / ElosPerHalving);
  level.nodeLimit = static_cast<uint32_t>(nodes < FewestNodes ? FewestNodes : nodes);
  level.margin = elo < ChoiceBelow ? static_cast<int>(100.0 * (ChoiceBelow - elo) / MarginElos) : 0;
  return level;
}

}  // namespace search
