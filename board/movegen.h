// Legal move generation for the side to move, and the hand-out of the resulting move lists.
#pragma once
#include "board/types.h"

namespace board {

// Capacity of a generated list (the moves are written straight into a pool block of this size):
// more than the 218 moves a position can have. A list that would be longer keeps its first
// MoveBufferSize moves.
constexpr int MoveBufferSize = 256;

// Every legal move. Runs FindChecksAndPins first. With count > 0, list receives a block the caller
// releases with ReleaseMoveList; with count 0 list is left as it was and nothing is allocated.
void GenerateMoves(Move*& list, int& count);
// Captures and promotions, or every evasion when in check. Uses the check and pin information
// left by the last analysis of this position (HasNoLegalMove or GenerateMoves), which builds with
// assertions make sure of. Same hand-out.
void GenerateTacticalMoves(Move*& list, int& count);
// m is among the legal moves of the side to move (from, to, promotion and kind alike); generates
// them once, counted as any generation.
bool IsLegalMove(const Move& m);
// For HasNoLegalMove in check by one or two pieces: writes the evasions of the position just
// analysed aside, uncounted, and returns how many; an evasion generation on the same analysis
// (GenerateTacticalMoves) copies them instead of writing them again.
int KeepEvasions();

}  // namespace board
