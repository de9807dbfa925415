#include "board/notation.h"

#include <cstring>

#include "board/board.h"
#include "board/make_move.h"

namespace board {

namespace {
char PromotionLetter(PieceCode promotion) {
  if (promotion & Queen) return 'q';
  if (promotion & Rook) return 'r';
  if (promotion & Bishop) return 'b';
  if (promotion & Knight) return 'n';
  return ' ';
}
}  // namespace

Notation notation;

void WriteCoordinateText(const Move& m, char* out) {
  out[0] = static_cast<char>(FileOf(m.from) + 96);
  out[1] = static_cast<char>(RankOf(m.from) + '0');
  out[2] = static_cast<char>(FileOf(m.to) + 96);
  out[3] = static_cast<char>(RankOf(m.to) + '0');
  out[4] = m.promotion != 0 ? PromotionLetter(m.promotion) : '\0';
  out[5] = '\0';
}

char ComputeCaptureMark() {
  history.captureMark =
      (notation.textSides.computerSide == position.sideToMove && !notation.textSides.forceMode) ? 'x' : '-';
  return history.captureMark;
}

void WriteMoveText(const Move& m, char* out) {
  const char mark = ComputeCaptureMark();
  const bool engineMoves = notation.textSides.computerSide == position.sideToMove;
  if (m.kind & CastleShort) {
    std::memcpy(
        out, engineMoves ? "  0-0  " : (notation.textSides.computerSide == Black ? " e1-g1 " : " e8-g8 "), 8);
    return;
  }
  if (m.kind & CastleLong) {
    std::memcpy(
        out, engineMoves ? " 0-0-0 " : (notation.textSides.computerSide == Black ? " e1-c1 " : " e8-c8 "), 8);
    return;
  }
  const PieceCode mover = position.board[m.from];
  out[0] = (mover & Pawn) ? ' ' : tables.pieceGlyph[(mover | 1) & 255];
  out[1] = static_cast<char>(FileOf(m.from) + 96);
  out[2] = static_cast<char>(RankOf(m.from) + '0');
  out[3] = m.captured != 0 ? mark : '-';
  out[4] = static_cast<char>(FileOf(m.to) + 96);
  out[5] = static_cast<char>(RankOf(m.to) + '0');
  out[6] = m.promotion != 0 ? PromotionLetter(m.promotion) : ' ';
  out[7] = '\0';
}

}  // namespace board
