// Levels for people: a weaker engine by a node budget for each move and, at the lower levels, a
// move chosen at random among the best few whose scores lie within a margin of the best.
#pragma once
#include <cstdint>

namespace search {

// The scale of UCI_Elo. The top is about the engine's own strength at a few seconds a move on
// that scale (measured against a calibrated engine's levels); below 1350 the scale is carried on
// by the same rule (each step of budget halving), where no calibrated opponent reaches.
constexpr int MinElo = 800;
constexpr int MaxElo = 1750;

struct Level {
  uint32_t nodeLimit = 0;  // nodes a search for a move may take, after its second iteration
  int margin = 0;          // in hundredths of a pawn: a root move this close to the best may be played
};

// The level of that rating (clamped to MinElo..MaxElo).
Level LevelFor(int elo);

}  // namespace search
