// The engine's turn: think, apply the game-end policy, announce and play the move.
#pragma once

namespace driver {

// Returns true when the game ends the command loop (resignation, insufficient-material claim).
bool EngineTurn();

// Prints why the position on the board cannot be searched and returns true, or returns false
// for a searchable position (edit mode accepts positions that no game can reach).
bool RefuseUnfitPosition();

}  // namespace driver
