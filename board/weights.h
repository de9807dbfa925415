// What the position sums incrementally, as the evaluation hands it down: the piece values, the
// evaluation tables, the capture term and the castling bonus. The evaluation writes them; the
// board only reads them, in every move and set-up and in its self-check.
#pragma once
#include <cstdint>

#include "board/types.h"

namespace board {

struct Weights {
  uint16_t pieceValue[128]{};
  // [type index 0..5: pawn, knight, bishop, rook, queen, king][colour][square]
  int16_t evalTables[6][2][SquareLimit]{};
  int32_t captureTerm = 1;   // 1 at program start, 40 once the first pre-search step has run
  int32_t castleBonus = 80;  // the castling_incentive setting
};
extern Weights weights;

// Type index 0..5 of a piece code by its type bit (pawn first), or -1.
int TypeIndex(PieceCode code);
// The evaluation table of the piece's type and colour; a code without a type bit is reported and
// gets a table of zeros, so it contributes nothing.
int16_t* GetEvalTable(PieceCode code);

}  // namespace board
