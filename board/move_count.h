// Counting the legal moves of the side to move without writing them, for the last ply of perft.
#pragma once
#include <cstdint>

#include "board/types.h"

namespace board {

// The length of the list GenerateMoves would hand out for the side to move, found from the square
// sets with popcounts. Writes no move and leaves the move lists and their counters as they were;
// the check analysis (checks) too, except in a position the sets cannot count alone (a side
// without its one king, more than two checkers), which is counted by generating.
int CountLegalMoves();

}  // namespace board
