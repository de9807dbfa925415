// The engine's turn: think, apply the game-end policy, announce and play the move.
#pragma once
#include "board/types.h"
#include <cstdint>

namespace driver {

// The clock assumed when the interface gives none, in centiseconds: five minutes.
constexpr int32_t DefaultClock = 30000;

// Returns true when the game ends the command loop (resignation, insufficient-material claim).
// With pondering on (-coord, "hard") it leaves the reply to ponder on in game.ponderMove.
bool EngineTurn();

// Thinks on the opponent's time: plays the expected reply (game.ponderMove) and searches the
// position after it without a clock. The opponent's playing it is a hit: the search goes on under
// the clock for the engine's move, and the turn ends as EngineTurn's does. Anything else ends
// the ponder search, takes the guess back and is carried out as usual. Returns as EngineTurn.
bool PonderTurn();

// On a ponder hit: the engine's clock starts now, with the budget the game's clock gives.
void StartClockOnPonderHit();

// Prints why the position on the board cannot be searched and returns true, or returns false
// for a searchable position (edit mode accepts positions that no game can reach).
bool RefuseUnfitPosition();

// The side to move has a legal move on the board as it stands.
bool HasLegalMove();

// The reply the last search's line expects after move, when it is legal there; else no move.
board::Move ExpectedReply(const board::Move& move);

}  // namespace driver
