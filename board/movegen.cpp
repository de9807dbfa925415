#include "board/movegen.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/move_list.h"

namespace board {

namespace {

// The moves of the running call, copied into an exactly sized block at the end.
Move moveBuffer[MoveBufferSize];
int bufferCount = 0;

// Per call: the side to move, its opponent, its king and the rank its pawns promote from.
uint8_t side;
uint8_t enemy;
Square king;
int seventhRank;

inline void Append(Square from, Square to, PieceCode captured, PieceCode promotion, uint8_t kind) {
  if (bufferCount < MoveBufferSize) moveBuffer[bufferCount++] = Move{from, to, captured, promotion, kind};
}

// Queen, knight, rook, bishop: the order the search sees them in.
inline void AppendPromotions(Square from, Square to, PieceCode captured, uint8_t kind) {
  Append(from, to, captured, static_cast<PieceCode>(side | Queen), kind);
  Append(from, to, captured, static_cast<PieceCode>(side | Knight), kind);
  Append(from, to, captured, static_cast<PieceCode>(side | Rook), kind);
  Append(from, to, captured, static_cast<PieceCode>(side | Bishop), kind);
}

inline bool IsEnemy(PieceCode code) { return IsPieceOf(code, TypeMask, enemy); }

inline void StartCall() {
  bufferCount = 0;
  side = sideToMove;
  enemy = side ^ 1;
  king = kingSquare[side];
  seventhRank = side == White ? 7 : 2;
}

inline void HandOut(Move*& list, int& count) {
  count = bufferCount;
  if (bufferCount > 0) list = HandOutMoveList(moveBuffer, bufferCount);
  ++generatorCalls;
  movesGenerated += static_cast<uint32_t>(bufferCount);
}

void ReportTimesInCheck() { std::printf("Error (times in check): %d\n", checkCount); }

// The two captures of step 2 of the pawn moves, en passant included.
inline void GeneratePawnCaptures(Square p, int pin) {
  for (int i = 0; i < 2; ++i) {
    if (!MayMoveAlong(pin, pawnCaptureSteps[side][i])) continue;
    const Square t = pawnCaptures[side][p][i];
    if (t == enPassantSquare[gamePly]) {
      // Only a king on the pawns' rank can be exposed by lifting both of them.
      const Square victim = static_cast<Square>(side == White ? t - 16 : t + 16);
      if (RankOf(king) == (side == White ? 5 : 4) && EnPassantExposesKing(p, victim)) continue;
      Append(p, t, static_cast<PieceCode>(enemy | Pawn), 0, EnPassant | Capture);
    } else if (IsEnemy(board[t])) {
      if (RankOf(p) == seventhRank)
        AppendPromotions(p, t, board[t], Promotion | Capture);
      else
        Append(p, t, board[t], 0, Capture);
    }
  }
}

void GeneratePawnMoves(Square p) {
  const int pin = pinDirection[p];
  if (MayMoveAlong(pin, 16)) {
    const PawnPush& push = pawnPushes[side][p];
    if (board[push.one] == 0) {
      if (RankOf(p) == seventhRank) {
        AppendPromotions(p, push.one, 0, Promotion);
      } else {
        Append(p, push.one, 0, 0, 0);
        if (board[push.two] == 0) Append(p, push.two, 0, 0, DoublePush);
      }
    }
  }
  GeneratePawnCaptures(p, pin);
}

void GeneratePawnTacticals(Square p) {
  const int pin = pinDirection[p];
  if (MayMoveAlong(pin, 16) && RankOf(p) == seventhRank) {
    const Square one = pawnPushes[side][p].one;
    if (board[one] == 0) AppendPromotions(p, one, 0, Promotion);
  }
  GeneratePawnCaptures(p, pin);
}

inline void GenerateKnightMoves(Square from) {
  for (const Square* t = knightTargets[from]; *t != 0; ++t) {
    const PieceCode p = board[*t];
    if (p == 0)
      Append(from, *t, 0, 0, 0);
    else if (IsEnemy(p))
      Append(from, *t, p, 0, Capture);
  }
}

template <int Capacity>
inline void GenerateSliderMoves(const Square (&rays)[BoardCells][4][Capacity], const int16_t (&steps)[4],
                                Square from, int pin) {
  for (int d = 0; d < 4; ++d) {
    if (!MayMoveAlong(pin, steps[d])) continue;
    for (const Square* ray = rays[from][d]; *ray != 0; ++ray) {
      const PieceCode p = board[*ray];
      if (p == 0) {
        Append(from, *ray, 0, 0, 0);
        continue;
      }
      if (IsEnemy(p)) Append(from, *ray, p, 0, Capture);
      break;
    }
  }
}

template <int Capacity>
inline void GenerateSliderCaptures(const Square (&rays)[BoardCells][4][Capacity], const int16_t (&steps)[4],
                                   Square from, int pin) {
  for (int d = 0; d < 4; ++d) {
    if (!MayMoveAlong(pin, steps[d])) continue;
    const Square t = FirstOccupied(rays[from][d]);
    if (t != 0 && IsEnemy(board[t])) Append(from, t, board[t], 0, Capture);
  }
}

// One king step with the king lifted: the checker lines rule out some steps before any attack test.
inline void GenerateKingStep(Square k, Square to, int step) {
  if (to == 0) return;
  const PieceCode p = board[to];
  if (p == 0) {
    if (!StepAlongCheckLine(step) && !IsAttacked(to, enemy)) Append(k, to, 0, 0, 0);
  } else if (IsEnemy(p)) {
    if (!StepAwayFromChecker(step) && !IsAttacked(to, enemy)) Append(k, to, p, 0, Capture);
  }
}

void GenerateKingMoves(Square k) {
  board[k] = 0;
  for (int d = 0; d < 4; ++d) GenerateKingStep(k, straightRays[k][d][0], straightSteps[d]);
  for (int d = 0; d < 4; ++d) GenerateKingStep(k, diagonalRays[k][d][0], diagonalSteps[d]);
  if (checkCount == 0) {
    const uint8_t rights = castlingRights[gamePly];
    const int home = side == White ? 0 : 112;  // e1 = 37, e8 = 149
    const Square e = static_cast<Square>(37 + home);
    if (rights & (side == White ? 1 : 4)) {
      const Square f = static_cast<Square>(38 + home), g = static_cast<Square>(39 + home);
      if (board[f] == 0 && board[g] == 0 && !IsAttacked(f, enemy) && !IsAttacked(g, enemy))
        Append(e, g, 0, 0, CastleShort);
    }
    if (rights & (side == White ? 2 : 8)) {
      const Square dSq = static_cast<Square>(36 + home), c = static_cast<Square>(35 + home),
                   b = static_cast<Square>(34 + home);
      if (board[dSq] == 0 && board[c] == 0 && board[b] == 0 && !IsAttacked(dSq, enemy) && !IsAttacked(c, enemy))
        Append(e, c, 0, 0, CastleLong);
    }
  }
  board[k] = static_cast<PieceCode>(side | King);
}

void GenerateKingCaptures(Square k) {
  board[k] = 0;
  for (int d = 0; d < 4; ++d) {
    const Square t = straightRays[k][d][0];
    if (t != 0 && IsEnemy(board[t]) && !IsAttacked(t, enemy)) Append(k, t, board[t], 0, Capture);
  }
  for (int d = 0; d < 4; ++d) {
    const Square t = diagonalRays[k][d][0];
    if (t != 0 && IsEnemy(board[t]) && !IsAttacked(t, enemy)) Append(k, t, board[t], 0, Capture);
  }
  board[k] = static_cast<PieceCode>(side | King);
}

// The checker is a pawn that has just advanced two squares: own pawns beside it take it en passant.
void GenerateEnPassantOfChecker(const Checker& checker) {
  const Square c = checker.square;
  const Square e = enPassantSquare[gamePly];
  if (e != (side == White ? c + 16 : c - 16)) return;
  const PieceCode ownPawn = static_cast<PieceCode>(side | Pawn);
  const Square beside[2] = {static_cast<Square>(c + 1), static_cast<Square>(c - 1)};
  for (const Square q : beside)
    if (board[q] == ownPawn && MayMoveAlong(pinDirection[q], e - q)) Append(q, e, board[c], 0, EnPassant | Capture);
}

// Pawn captures of the checker from the capture direction i on, starting with the pawn on q.
void GeneratePawnCapturesOfChecker(int i, Square q, const Checker& checker) {
  const Square c = checker.square;
  const PieceCode ownPawn = static_cast<PieceCode>(side | Pawn);
  for (;;) {
    if (MayMoveAlong(pinDirection[q], c - q)) {
      if (RankOf(q) == seventhRank)
        AppendPromotions(q, c, board[c], Promotion | Capture);
      else
        Append(q, c, board[c], 0, Capture);
    }
    do {
      ++i;
    } while (i < 2 && (pawnCaptureSteps[enemy][i] == -checker.direction || board[pawnCaptures[enemy][c][i]] != ownPawn));
    if (i >= 2) break;
    q = pawnCaptures[enemy][c][i];
  }
  GenerateEnPassantOfChecker(checker);
}

// Own sliders that reach target along the rays from it, skipping the step skipStep.
template <int Capacity>
inline void GenerateSlidersOnto(const Square (&rays)[BoardCells][4][Capacity], const int16_t (&steps)[4],
                                Square target, int skipStep, PieceCode sliders, PieceCode captured, uint8_t kind) {
  for (int d = 0; d < 4; ++d) {
    if (steps[d] == skipStep) continue;
    const Square q = FirstOccupied(rays[target][d]);
    if (q != 0 && IsPieceOf(board[q], sliders, side) && MayMoveAlong(pinDirection[q], steps[d]))
      Append(q, target, captured, 0, kind);
  }
}

// Own unpinned knights that reach target.
inline void GenerateKnightsOnto(Square target, PieceCode captured, uint8_t kind) {
  const PieceCode ownKnight = static_cast<PieceCode>(side | Knight);
  for (const Square* t = knightTargets[target]; *t != 0; ++t)
    if (board[*t] == ownKnight && pinDirection[*t] == 0) Append(*t, target, captured, 0, kind);
}

void GenerateCheckerCaptures(const Checker& checker) {
  const Square c = checker.square;
  const int dir = checker.direction;
  const PieceCode code = board[c];
  const PieceCode ownPawn = static_cast<PieceCode>(side | Pawn);
  int i = 0;
  for (; i < 2; ++i) {
    if (pawnCaptureSteps[enemy][i] == -dir) continue;
    const Square q = pawnCaptures[enemy][c][i];
    if (board[q] == ownPawn) {
      GeneratePawnCapturesOfChecker(i, q, checker);
      break;
    }
  }
  if (i == 2) GenerateEnPassantOfChecker(checker);
  GenerateKnightsOnto(c, code, Capture);
  GenerateSlidersOnto(diagonalRays, diagonalSteps, c, -dir, BishopOrQueen, code, Capture);
  GenerateSlidersOnto(straightRays, straightSteps, c, -dir, RookOrQueen, code, Capture);
}

// A pawn step onto b, the single step or the two-square advance from the start rank.
void GeneratePawnBlock(Square b) {
  Square e = pawnPushes[enemy][b].one;
  uint8_t kind = 0;
  if (board[e] == 0 && RankOf(e) == (side == White ? 3 : 6)) {
    e = pawnPushes[enemy][e].one;
    kind = DoublePush;
  }
  if (board[e] != (side | Pawn) || !MayMoveAlong(pinDirection[e], 16)) return;
  if (RankOf(e) == seventhRank)
    AppendPromotions(e, b, 0, Promotion);
  else
    Append(e, b, 0, 0, kind);
}

// Moves onto b, an empty square between the king and a sliding checker.
void GenerateBlocks(Square b) {
  GeneratePawnBlock(b);
  GenerateKnightsOnto(b, 0, 0);
  GenerateSlidersOnto(diagonalRays, diagonalSteps, b, 0, BishopOrQueen, 0, 0);
  GenerateSlidersOnto(straightRays, straightSteps, b, 0, RookOrQueen, 0, 0);
}

// The moves out of check; false (after the report) when there are more checkers than a king can face.
bool GenerateEvasions() {
  if (checkCount == 1) {
    const Checker& checker = checkers[0];
    GenerateCheckerCaptures(checker);
    const int dir = checker.direction;
    if (dir != 0)
      for (int b = king + dir; b != checker.square && board[b] == 0; b += dir) GenerateBlocks(static_cast<Square>(b));
    GenerateKingMoves(king);
    return true;
  }
  if (checkCount == 2) {
    GenerateKingMoves(king);
    return true;
  }
  ReportTimesInCheck();
  return false;
}

}  // namespace

void GenerateMoves(Move*& list, int& count) {
  FindChecksAndPins();
  StartCall();
  if (checkCount == 0) {
    const int n = pieceCount[side];
    for (int i = 0; i < n; ++i) {
      const Square from = pieceList[side][i].square;
      const PieceCode piece = pieceList[side][i].piece;
      const int pin = pinDirection[from];
      if (piece & Pawn) GeneratePawnMoves(from);
      if ((piece & Knight) && pin == 0) GenerateKnightMoves(from);
      if (piece & King) GenerateKingMoves(from);
      if (piece & BishopOrQueen) GenerateSliderMoves(diagonalRays, diagonalSteps, from, pin);
      if (piece & RookOrQueen) GenerateSliderMoves(straightRays, straightSteps, from, pin);
    }
  } else if (!GenerateEvasions()) {
    count = 0;  // no list and no counting
    return;
  }
  HandOut(list, count);
}

void GenerateTacticalMoves(Move*& list, int& count) {
  StartCall();
  if (checkCount != 0) {
    GenerateEvasions();  // after a report the buffer stays empty
  } else {
    const int n = pieceCount[side];
    for (int i = 0; i < n; ++i) {
      const Square from = pieceList[side][i].square;
      const PieceCode piece = pieceList[side][i].piece;
      const int pin = pinDirection[from];
      if (piece & Pawn) GeneratePawnTacticals(from);
      if ((piece & Knight) && pin == 0)
        for (const Square* t = knightTargets[from]; *t != 0; ++t)
          if (IsEnemy(board[*t])) Append(from, *t, board[*t], 0, Capture);
      if (piece & King) GenerateKingCaptures(from);
      if (piece & BishopOrQueen) GenerateSliderCaptures(diagonalRays, diagonalSteps, from, pin);
      if (piece & RookOrQueen) GenerateSliderCaptures(straightRays, straightSteps, from, pin);
    }
  }
  HandOut(list, count);
}

}  // namespace board
