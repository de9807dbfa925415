// The engine's turn: think, apply the game-end policy, announce and play the move.
#pragma once

namespace driver {

// Returns true when the game ends the command loop (resignation, insufficient-material claim).
bool EngineTurn();

}  // namespace driver
