// The engine's turn: think, apply the game-end policy, announce and play the move.
#pragma once
#include <cstdint>

namespace driver {

// The clock assumed when the interface gives none, in centiseconds: five minutes.
constexpr int32_t DefaultClock = 30000;

// Returns true when the game ends the command loop (resignation, insufficient-material claim).
bool EngineTurn();

// Prints why the position on the board cannot be searched and returns true, or returns false
// for a searchable position (edit mode accepts positions that no game can reach).
bool RefuseUnfitPosition();

}  // namespace driver
