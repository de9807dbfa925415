#include "board/position_check.h"

#include "board/attacks.h"
#include "board/board.h"

namespace board {

namespace {

// Pieces beyond the original set must have been pawns; more than eight cannot be. Such piles of
// queens also make the capture search explode.
bool MorePiecesThanPromotionsAllow(const int (&count)[7]) {
  auto beyond = [](int have, int original) { return have > original ? have - original : 0; };
  const int promoted = beyond(count[5], 1) + beyond(count[4], 2) + beyond(count[3], 2) + beyond(count[2], 2);
  return count[1] + promoted > 8;
}

}  // namespace

const char* PositionProblem() {
  for (int colour = 0; colour < 2; ++colour) {
    int count[7] = {0, 0, 0, 0, 0, 0, 0};  // by type: 1 pawn, 2 knight, 3 bishop, 4 rook, 5 queen, 6 king
    for (int slot = 0; slot < pieceCount[colour]; ++slot) {
      const PieceSlot& entry = pieceList[colour][slot];
      const PieceCode piece = entry.piece;
      const int type = (piece & Pawn) ? 1 : (piece & Knight) ? 2 : (piece & Bishop) ? 3 : (piece & Rook) ? 4
                       : (piece & Queen) ? 5 : (piece & King) ? 6 : 0;
      ++count[type];
      const int rank = RankOf(entry.square);
      if (type == 1 && (rank == 1 || rank == 8)) return "a pawn on the first or last rank";
    }
    if (count[6] == 0) return "a side without a king";
    if (count[6] > 1) return "a side with more than one king";
    if (MorePiecesThanPromotionsAllow(count)) return "more pieces than promotions allow";
  }
  if (IsAttacked(kingSquare[Opponent(sideToMove)], sideToMove)) return "the side not to move is in check";
  return nullptr;
}

}  // namespace board
