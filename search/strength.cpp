#include "search/strength.h"

#include <cmath>

namespace search {

namespace {

// Nodes a move at MaxElo; every ElosPerHalving below it halves them, down to FewestNodes.
constexpr double TopNodes = 160000;
constexpr double ElosPerHalving = 110;
constexpr double FewestNodes = 200;
// Below this rating the move may be chosen among near-best ones; the margin grows by a pawn
// every MarginElos below it (a pawn and a half at the bottom: never a piece).
constexpr int ChoiceBelow = 1500;
constexpr double MarginElos = 500;

}  // namespace

Level LevelFor(int elo) {
  if (elo < MinElo) elo = MinElo;
  if (elo > MaxElo) elo = MaxElo;
  Level level;
  const double nodes = TopNodes * std::exp2((elo - MaxElo) / ElosPerHalving);
  level.nodeLimit = static_cast<uint32_t>(nodes < FewestNodes ? FewestNodes : nodes);
  level.margin = elo < ChoiceBelow ? static_cast<int>(100.0 * (ChoiceBelow - elo) / MarginElos) : 0;
  return level;
}

}  // namespace search
