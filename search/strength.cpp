#include "search/strength.h"

#include <cmath>

namespace search {

namespace {

// Nodes a move at AnchorElo; every ElosPerHalving below it halves them (down to FewestNodes),
// every ElosPerHalving above doubles them. Measured at 8 s + 0.08 s against a calibrated
// engine's levels: 1700 held its own with about these nodes, and 1400 with 19 000 played about
// 85 points above its number, so 1400 has about half of that.
constexpr double AnchorElo = 1700;
constexpr double AnchorNodes = 256000;
constexpr double ElosPerHalving = 63;
constexpr double FewestNodes = 200;
// Below this rating the move may be chosen among near-best ones; the margin grows by a pawn
// every MarginElos below it (1.375 pawns at the bottom: never a piece). The choice weighs much,
// since it ranks four root moves with exact scores out of the same nodes: at 1400 it cost about
// 170 points, with a margin of a tenth of a pawn as with a fifth. It begins where the calibrated
// scale ends.
constexpr int ChoiceBelow = 1350;
constexpr double MarginElos = 400;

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
