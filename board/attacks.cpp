#include "board/attacks.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "board/board.h"
#include "board/make_move.h"
#include "board/movegen.h"

namespace board {

thread_local constinit CheckAnalysis checks;

namespace {

#ifndef NDEBUG
// The position FindChecksAndPins last analysed.
struct AnalysedPosition {
  bool made = false;
  uint16_t ply = 0;
  HashKey key;
  uint8_t side = 0;
};
thread_local constinit AnalysedPosition analysed;

// The king KingHasDiagonalOrCastle looks at is off its cell. With several kings (an edited
// position) the caller lifts the one of the list it examines, which kingSquare need not name.
bool KingIsLifted(uint8_t side) {
  if (position.board[position.kingSquare[side]] == 0) return true;
  int kings = 0;
  bool lifted = false;
  for (int i = 0; i < position.pieceCount[side]; ++i)
    if (position.pieceList[side][i].piece & King) {
      ++kings;
      lifted |= position.board[position.pieceList[side][i].square] == 0;
    }
  return kings > 1 && lifted;
}
#endif

constexpr LineTable MakeLineTable() {
  LineTable table{};
  for (int d = 0; d < 4; ++d)
    for (int k = 1; k <= 7; ++k) {
      table.raysTo[k * diagonalSteps[d] + BoardCells] |= static_cast<uint8_t>(1 << d);
      table.raysTo[k * straightSteps[d] + BoardCells] |= static_cast<uint8_t>(16 << d);
    }
  for (int code = 0; code < 256; ++code)
    table.raysOf[code] = static_cast<uint8_t>(((code & BishopOrQueen) ? 0x0F : 0) | ((code & RookOrQueen) ? 0xF0 : 0));
  return table;
}

constexpr BetweenTable MakeBetweenTable() {
  BetweenTable table{};
  for (int a = 0; a < BoardCells; ++a) {
    if (!IsPlayingSquare(a)) continue;
    for (int d = 0; d < 8; ++d) {
      const int step = d < 4 ? diagonalSteps[d] : straightSteps[d - 4];
      SquareMap passed = 0;
      for (int q = a + step; IsPlayingSquare(q); q += step) {
        table.squares[BitOf(static_cast<Square>(a))][BitOf(static_cast<Square>(q))] = passed;
        table.ray[BitOf(static_cast<Square>(a))][BitOf(static_cast<Square>(q))] = static_cast<uint8_t>(d);
        passed |= SquareMap{1} << BitOf(static_cast<Square>(q));
      }
    }
  }
  return table;
}

constexpr RayScanTable MakeRayScanTable() {
  RayScanTable table{};
  for (int d = 0; d < 4; ++d) {
    table.step[d] = diagonalSteps[d];
    table.step[4 + d] = straightSteps[d];
    table.bit[d] = static_cast<uint8_t>(1 << (2 * d));
    table.bit[4 + d] = static_cast<uint8_t>(2 << (2 * d));
  }
  return table;
}

}  // namespace

constexpr AnalysisTables analysisTables{MakeBetweenTable(), MakeLineTable(), MakeRayScanTable()};

namespace {

constexpr const LineTable& lines = analysisTables.lines;
constexpr const BetweenTable& between = analysisTables.between;
constexpr const RayScanTable& rayScan = analysisTables.rayScan;

// The rays from target (bits as in LineTable) on whose line a slider of colour stands. A ray
// without one cannot end on an attacker or pinner of that colour, so its walk can be skipped.
inline unsigned SliderRays(Square target, uint8_t colour) {
  unsigned rays = 0;
  const int n = position.pieceCount[colour];
  for (int i = 0; i < n; ++i) {
    const PieceSlot slot = position.pieceList[colour][i];
    rays |= lines.raysTo[slot.square - target + BoardCells] & lines.raysOf[slot.piece];
  }
  return rays;
}


// Knights, king and pawns stand on fixed squares around the target, so they are all looked at
// without a branch per square: the knight rows are padded with 0, and cell 0 is a border cell.
// A kind the colour does not have (kinds) is not looked for.
inline bool IsAttackedFromNearby(Square square, uint8_t byColour, PieceCode kinds) {
  bool attacked = false;
  if (kinds & Knight) {
    const PieceCode knight = static_cast<PieceCode>(byColour | Knight);
    const Square* jumps = tables.knightTargets[square];
    for (int i = 0; i < 8; ++i) attacked |= position.board[jumps[i]] == knight;
  }
  if (kinds & King) {
    const PieceCode king = static_cast<PieceCode>(byColour | King);
    for (int d = 0; d < 4; ++d)
      attacked |= (position.board[tables.diagonalRays[square][d][0]] == king) |
                  (position.board[tables.straightRays[square][d][0]] == king);
  }
  if (kinds & Pawn) {
    const PieceCode pawn = static_cast<PieceCode>(byColour | Pawn);
    const Square* from = tables.pawnCaptures[byColour ^ 1][square];
    attacked |= (position.board[from[0]] == pawn) | (position.board[from[1]] == pawn);
  }
  return attacked;
}

// The slider walks of IsAttacked, on the rays (LineTable bits) that can hold an attacker.
inline bool IsAttackedAlong(unsigned rays, Square square, uint8_t byColour) {
  for (int d = 0; d < 4; ++d) {
    if ((rays & (1u << d)) &&
        IsPieceOf(position.board[FirstOccupied(tables.diagonalRays[square][d])], BishopOrQueen, byColour))
      return true;
    if ((rays & (16u << d)) &&
        IsPieceOf(position.board[FirstOccupied(tables.straightRays[square][d])], RookOrQueen, byColour))
      return true;
  }
  return false;
}

// Records a checker. A third or later checker (edited positions only) is counted but not stored.
inline void AddChecker(int& count, Square square, int16_t direction) {
  if (count < 2) checks.checkers[count] = {square, direction};
  ++count;
}

// The king (lifted) steps onto to along step: allowed by the checker lines and not attacked.
inline bool KingStepIsLegal(Square to, int step, uint8_t enemy) {
  const PieceCode p = position.board[to];
  if (p == 0) {
    if (StepAlongCheckLine(step)) return false;
  } else if (IsPieceOf(p, TypeMask, enemy)) {
    if (StepAwayFromChecker(step)) return false;
  } else {
    return false;
  }
  return !IsAttacked(to, enemy, checks.enemyAttackers);
}

// The king on k lifted: a legal straight step, or else a diagonal step or castling.
inline bool KingCanMove(Square k, uint8_t side) {
  const uint8_t enemy = side ^ 1;
  position.board[k] = 0;
  for (int d = 0; d < 4; ++d) {
    const Square t = tables.straightRays[k][d][0];
    if (t != 0 && KingStepIsLegal(t, straightSteps[d], enemy)) {
      position.board[k] = static_cast<PieceCode>(side | King);
      return true;
    }
  }
  const bool found = KingHasDiagonalOrCastle();
  position.board[k] =
      static_cast<PieceCode>(side | King);  // k may differ from kingSquare in an edited position
  return found;
}

// An own slider, free to move along the line, standing first on one of the rays from target (it
// moves the other way onto target); the ray of skipStep is not looked at.
template <int Capacity>
inline bool SliderCanReach(const Square (&rays)[BoardCells][4][Capacity], const int16_t (&steps)[4],
                           Square target, int skipStep, PieceCode sliders, uint8_t side) {
  const SquareMap own = PiecesOf(side, sliders);
  for (int d = 0; d < 4; ++d) {
    if (steps[d] == skipStep || (squareMaps.ray[target][FirstRayOf(sliders) + d] & own) == 0) continue;
    const Square q = FirstOccupied(rays[target][d]);
    if (q != 0 && IsPieceOf(position.board[q], sliders, side) &&
        MayMoveAlong(checks.pinDirection[q], steps[d]))
      return true;
  }
  return false;
}

// Can a piece other than the king take the checker (the ray towards the king is not looked at).
bool CanCaptureChecker(const Checker& checker, uint8_t side) {
  const uint8_t enemy = side ^ 1;
  const Square c = checker.square;
  const int dir = checker.direction;
  const PieceCode ownPawn = static_cast<PieceCode>(side | Pawn);
  for (int i = 0; i < 2; ++i) {
    const int step = pawnCaptureSteps[enemy][i];
    if (step == -dir) continue;
    const Square q = tables.pawnCaptures[enemy][c][i];
    if (position.board[q] == ownPawn && MayMoveAlong(checks.pinDirection[q], step)) return true;
  }
  const Square e = history.enPassantSquare[history.gamePly];
  if (e == (side == White ? c + 16 : c - 16)) {
    const Square beside[2] = {static_cast<Square>(c + 1), static_cast<Square>(c - 1)};
    for (const Square q : beside)
      if (position.board[q] == ownPawn && MayMoveAlong(checks.pinDirection[q], e - q)) return true;
  }
  const PieceCode ownKnight = static_cast<PieceCode>(side | Knight);
  if (squareMaps.knight[c] & position.pieceMap[ownKnight])
    for (const Square* t = tables.knightTargets[c]; *t != 0; ++t)
      if (position.board[*t] == ownKnight && checks.pinDirection[*t] == 0) return true;
  return SliderCanReach(tables.diagonalRays, diagonalSteps, c, -dir, BishopOrQueen, side) ||
         SliderCanReach(tables.straightRays, straightSteps, c, -dir, RookOrQueen, side);
}

// Has the piece any legal move; the side is not in check.
bool PieceCanMove(const PieceSlot& slot, uint8_t side) {
  const uint8_t enemy = side ^ 1;
  const Square sq = slot.square;
  const PieceCode piece = slot.piece;
  const int pin = checks.pinDirection[sq];
  if (piece & Pawn) {
    if ((pin == 0 || pin == 16 || pin == -16) && position.board[tables.pawnPushes[side][sq].one] == 0)
      return true;
    if (PawnCanCapture(sq)) return true;
  }
  if ((piece & Knight) && pin == 0) {
    for (const Square* t = tables.knightTargets[sq]; *t != 0; ++t) {
      const PieceCode p = position.board[*t];
      if (p == 0 || IsPieceOf(p, TypeMask, enemy)) return true;
    }
  }
  if ((piece & King) && KingCanMove(sq, side)) return true;
  // A slider that can move at all can move to the first square of the direction.
  if (piece & BishopOrQueen) {
    for (int d = 0; d < 4; ++d) {
      if (!MayMoveAlong(pin, diagonalSteps[d])) continue;
      const PieceCode p = position.board[tables.diagonalRays[sq][d][0]];
      if (p == 0 || IsPieceOf(p, TypeMask, enemy)) return true;
    }
  }
  if (piece & RookOrQueen) {
    for (int d = 0; d < 4; ++d) {
      if (!MayMoveAlong(pin, straightSteps[d])) continue;
      const PieceCode p = position.board[tables.straightRays[sq][d][0]];
      if (p == 0 || IsPieceOf(p, TypeMask, enemy)) return true;
    }
  }
  return false;
}

// The most common moves first, from the square sets: a pawn's single step or a knight's jump, by
// a piece whose pin allows it; the side is not in check. Inline in both paths of HasNoLegalMove:
// with no pin the compiler drops the pin tests.
[[gnu::always_inline]] inline bool HasPawnPushOrKnightMove(uint8_t side) {
  const SquareMap own = position.colourMap[side];
  const SquareMap occupied = own | position.colourMap[side ^ 1];
  // A pawn on the last rank has no step.
  const SquareMap pawns = position.pieceMap[side | Pawn] & (side == White ? ~(SquareMap{0xFF} << 56) : ~SquareMap{0xFF});
  const SquareMap pushers = pawns & ~(side == White ? occupied >> 8 : occupied << 8);
  // An unpinned pawn steps; a pinned one only along a file pin.
  if ((pushers & ~checks.pinned) != 0) return true;
  for (SquareMap m = pushers; m != 0; m &= m - 1) {
    const int pin = checks.pinDirection[LowestSquare(m)];
    if (pin == 16 || pin == -16) return true;
  }
  // A pinned knight has no move.
  for (SquareMap m = position.pieceMap[side | Knight] & ~checks.pinned; m != 0; m &= m - 1)
    if ((squareMaps.knight[LowestSquare(m)] & ~own) != 0) return true;
  return false;
}

// The piece by piece search for a move, out of line: the quick look above mostly finds one.
[[gnu::noinline]] bool AnyPieceCanMove(uint8_t side) {
  const int n = position.pieceCount[side];
  for (int i = 0; i < n; ++i)
    if (PieceCanMove(position.pieceList[side][i], side)) return true;
  return false;
}

// A move out of check; out of line, so the common case carries none of its register saves.
[[gnu::noinline]] bool HasEvasion(uint8_t side) {
  const Square k = position.kingSquare[side];
  if (checks.checkCount == 1) {
    const Checker& checker = checks.checkers[0];
    if (CanCaptureChecker(checker, side)) return true;
    if (checker.direction != 0 && k + checker.direction != checker.square && CanBlockCheck(checker)) return true;
  }
  // Two or more checkers: only the king can move.
  return KingCanMove(k, side);
}

}  // namespace

// The tests of fixed squares come before the ray walks; the answer does not depend on the order.
bool IsAttacked(Square square, uint8_t byColour) {
  if (IsAttackedFromNearby(square, byColour, Knight | King | Pawn)) return true;
  const unsigned rays = SliderRays(square, byColour);
  return rays != 0 && IsAttackedAlong(rays, square, byColour);
}

bool IsAttacked(Square square, uint8_t byColour, const AttackerSet& attackers) {
  const SquareMap* of = position.pieceMap + byColour;
  if (((squareMaps.knight[square] & of[Knight]) | (squareMaps.king[square] & of[King]) |
       (squareMaps.pawnCaptures[byColour ^ 1][square] & of[Pawn])) != 0)
    return true;
  // The sliders on a line of their kind through the square reach it when the cells between are
  // empty. The sets hold every piece on the board and besides them at most the lifted king, whose
  // cell is empty: a single piece between counts only when its cell holds one.
  const SquareMap diagonal = (of[Bishop] | of[Queen]) & attackers.map;
  const SquareMap straight = (of[Rook] | of[Queen]) & attackers.map;
  SquareMap sliders = (squareMaps.diagonalLines[square] & diagonal) | (squareMaps.straightLines[square] & straight);
  if (sliders == 0) return false;
  const SquareMap occupied = position.colourMap[White] | position.colourMap[Black];
  const SquareMap* fromSquare = between.squares[BitIndex(square)];
  for (; sliders != 0; sliders &= sliders - 1) {
    const SquareMap pieces = fromSquare[std::countr_zero(sliders)] & occupied;
    if (pieces == 0 || ((pieces & (pieces - 1)) == 0 && position.board[LowestSquare(pieces)] == 0)) return true;
  }
  return false;
}

namespace {

// Marks the position just analysed (checked by ChecksAndPinsAreCurrent).
[[gnu::always_inline]] inline void NoteAnalysed() {
#ifndef NDEBUG
  analysed = {true, history.gamePly, history.hashKeys[history.gamePly], position.sideToMove};
#endif
}

// How an analysis clears the pin directions of the last one.
enum class PinClear : uint8_t { EveryCell, PinnedCells };

// The analysis in two parts, both forced inline. HasNoLegalMove, run at every node of the capture
// search, runs the start in a frame of scratch registers only and leaves for the rest only when a
// slider stands on the king's lines or a knight or pawn may check. The start clears the last
// analysis's pin cells: FindChecksAndPins every cell, stale values written from outside included;
// HasNoLegalMove only the cells of the last analysis's pinned set, which are all the cells an
// analysis sets. It gathers the enemy attackers and returns the enemy sliders on the king's
// lines, each on a line of its kind.
template <PinClear Clear>
[[gnu::always_inline]] inline SquareMap StartAnalysis() {
  const uint8_t side = position.sideToMove;
  const uint8_t enemy = side ^ 1;
  const Square k = position.kingSquare[side];
  static_assert(SquareAt(1, 1) >= 32 && SquareAt(8, 8) < 160);
  if constexpr (Clear == PinClear::EveryCell) {
    std::memset(checks.pinDirection + 32, 0, 64);  // two halves: the compiler writes them with
    std::memset(checks.pinDirection + 96, 0, 64);  // vector stores, not a string instruction
  } else {
    for (SquareMap m = checks.pinned; m != 0; m &= m - 1) checks.pinDirection[LowestSquare(m)] = 0;
  }
  // The checkers' records cleared whole: one store.
  std::memset(static_cast<void*>(checks.checkers), 0, sizeof checks.checkers);
  checks.keptEvasions = -1;
  checks.pinned = 0;
  // Checkers and pinners are enemy sliders: gather the enemy pieces, then scan only the lines
  // holding a slider.
  GatherAttackers(enemy, checks.enemyAttackers);
  const SquareMap* enemies = position.pieceMap + enemy;
  return (squareMaps.diagonalLines[k] & (enemies[Bishop] | enemies[Queen])) |
         (squareMaps.straightLines[k] & (enemies[Rook] | enemies[Queen]));
}

// The sliders on the king's lines: one with no piece between gives check, one with a single own
// piece between pins it. Returns the number of checkers, recorded in the order of the rays' scan.
[[gnu::always_inline]] inline int JudgeLinedUp(SquareMap linedUp) {
  const uint8_t side = position.sideToMove;
  const Square k = position.kingSquare[side];
  const SquareMap occupied = position.colourMap[White] | position.colourMap[Black];
  const SquareMap own = position.colourMap[side];
  const SquareMap* fromKing = between.squares[BitIndex(k)];
  const uint8_t* rayFromKing = between.ray[BitIndex(k)];
  unsigned checking = 0;  // the scan-order bits of the rays with a checker
  Square checkerOn[8];    // by ray index
  for (; linedUp != 0; linedUp &= linedUp - 1) {
    const int b = std::countr_zero(linedUp);
    const SquareMap pieces = fromKing[b] & occupied;
    if (pieces == 0) {
      const int r = rayFromKing[b];
      checking |= rayScan.bit[r];
      checkerOn[r] = squareMaps.squareOfBit[b];
    } else if ((pieces & (pieces - 1)) == 0 && (pieces & own) != 0) {
      const int r = rayFromKing[b];
      checks.pinDirection[squareMaps.squareOfBit[std::countr_zero(pieces)]] = static_cast<int8_t>(rayScan.step[r]);
      checks.pinned |= pieces;
    }
  }
  int count = 0;
  for (; checking != 0; checking &= checking - 1) {
    const int i = std::countr_zero(checking);
    const int r = (i & 1) != 0 ? 4 + (i >> 1) : i >> 1;
    AddChecker(count, checkerOn[r], rayScan.step[r]);
  }
  return count;
}

// The rest: the sliders on the king's lines, then the knight and pawn checkers.
[[gnu::always_inline]] inline void FinishAnalysis(SquareMap linedUp) {
  int count = linedUp != 0 ? JudgeLinedUp(linedUp) : 0;
  // The side and king are read again after the walk: the empty statement with a memory clobber
  // keeps the compiler from holding them on the stack across it.
  asm("" ::: "memory");
  const uint8_t side = position.sideToMove;
  const uint8_t enemy = side ^ 1;
  const Square k = position.kingSquare[side];
  const SquareMap* enemies = position.pieceMap + enemy;
  // The square sets tell whether a knight or pawn checks; the walks find them in their order.
  if (squareMaps.knight[k] & enemies[Knight]) {
    const PieceCode knight = static_cast<PieceCode>(enemy | Knight);
    for (const Square* t = tables.knightTargets[k]; *t != 0; ++t)
      if (position.board[*t] == knight) AddChecker(count, *t, 0);
  }
  if (squareMaps.pawnCaptures[side][k] & enemies[Pawn]) {
    const PieceCode pawn = static_cast<PieceCode>(enemy | Pawn);
    for (int i = 0; i < 2; ++i) {
      const Square q = tables.pawnCaptures[side][k][i];
      if (position.board[q] == pawn) AddChecker(count, q, 0);
    }
  }
  checks.checkCount = static_cast<uint8_t>(count);
  NoteAnalysed();
}

// The no-move test once the analysis is finished.
[[gnu::always_inline]] inline bool NoLegalMoveAnalysed() {
  const uint8_t side = position.sideToMove;
  if (checks.checkCount == 0) return !HasPawnPushOrKnightMove(side) && !AnyPieceCanMove(side);
  // In check the capture search generates the evasions next: they are written once, here.
  if (checks.checkCount <= 2) return KeepEvasions() == 0;
  return !HasEvasion(side);
}

// HasNoLegalMove past the start when a slider stands on the king's lines or a knight or pawn may
// check: out of line, so the common case carries none of its register saves.
[[gnu::noinline]] bool NoLegalMoveLinedUp(SquareMap linedUp) {
  FinishAnalysis(linedUp);
  return NoLegalMoveAnalysed();
}

}  // namespace

void FindChecksAndPins() { FinishAnalysis(StartAnalysis<PinClear::EveryCell>()); }

#ifndef NDEBUG
bool ChecksAndPinsAreCurrent() {
  const HashKey& key = history.hashKeys[history.gamePly];
  return analysed.made && analysed.ply == history.gamePly && analysed.key.lo == key.lo &&
         analysed.key.hi == key.hi && analysed.side == position.sideToMove;
}
#endif

bool HasNoLegalMove() {
  const SquareMap linedUp = StartAnalysis<PinClear::PinnedCells>();
  const uint8_t side = position.sideToMove;
  const Square k = position.kingSquare[side];
  const SquareMap* enemies = position.pieceMap + (side ^ 1);
  if (linedUp != 0 || (squareMaps.knight[k] & enemies[Knight]) != 0 ||
      (squareMaps.pawnCaptures[side][k] & enemies[Pawn]) != 0)
    return NoLegalMoveLinedUp(linedUp);
  // No check and no pin.
  checks.checkCount = 0;
  NoteAnalysed();
  return !HasPawnPushOrKnightMove(side) && !AnyPieceCanMove(side);
}

bool CanBlockCheck(const Checker& checker) {
  assert(ChecksAndPinsAreCurrent());
  const uint8_t side = position.sideToMove;
  const uint8_t enemy = side ^ 1;
  const int dir = checker.direction;
  const PieceCode ownPawn = static_cast<PieceCode>(side | Pawn);
  const PieceCode ownKnight = static_cast<PieceCode>(side | Knight);
  const int fourthRank = side == White ? 4 : 5;
  // The squares between king and checker are empty; the emptiness test also stops a stale entry.
  for (int b = position.kingSquare[side] + dir; b != checker.square && position.board[b] == 0; b += dir) {
    const Square behind = tables.pawnPushes[enemy][b].one;
    const PieceCode p = position.board[behind];
    if (p == ownPawn) {
      const int pin = checks.pinDirection[behind];
      if (pin == 0 || pin == 16 || pin == -16) return true;
    } else if (p == 0 && RankOf(static_cast<Square>(b)) == fourthRank) {
      const Square start = tables.pawnPushes[enemy][behind].one;
      const int pin = checks.pinDirection[start];
      if (position.board[start] == ownPawn && (pin == 0 || pin == 16 || pin == -16)) return true;
    }
    if (squareMaps.knight[b] & position.pieceMap[ownKnight])
      for (const Square* t = tables.knightTargets[b]; *t != 0; ++t)
        if (position.board[*t] == ownKnight && checks.pinDirection[*t] == 0) return true;
    const Square square = static_cast<Square>(b);
    if (SliderCanReach(tables.diagonalRays, diagonalSteps, square, 0, BishopOrQueen, side) ||
        SliderCanReach(tables.straightRays, straightSteps, square, 0, RookOrQueen, side))
      return true;
  }
  return false;
}

bool EnPassantExposesKing(Square pawnSquare, Square victimSquare) {
  const uint8_t side = position.sideToMove;
  const uint8_t enemy = side ^ 1;
  const Square k = position.kingSquare[side];
  const PieceCode pawn = position.board[pawnSquare];
  const PieceCode victim = position.board[victimSquare];
  position.board[pawnSquare] = 0;
  position.board[victimSquare] = 0;
  bool exposed = false;
  for (int d = 2; d < 4 && !exposed; ++d) {
    Square q;
    PieceCode p;
    if (FirstPieceOnRay(14, tables.straightRays[k][d], q, p)) exposed = IsPieceOf(p, RookOrQueen, enemy);
  }
  position.board[pawnSquare] = pawn;
  position.board[victimSquare] = victim;
  return exposed;
}

bool PawnCanCapture(Square pawnSquare) {
  assert(ChecksAndPinsAreCurrent());
  const uint8_t side = position.sideToMove;
  const uint8_t enemy = side ^ 1;
  const int pin = checks.pinDirection[pawnSquare];
  for (int i = 0; i < 2; ++i) {
    if (!MayMoveAlong(pin, pawnCaptureSteps[side][i])) continue;
    const Square t = tables.pawnCaptures[side][pawnSquare][i];
    const Square victim = static_cast<Square>(side == White ? t - 16 : t + 16);
    if (t == history.enPassantSquare[history.gamePly] &&
        position.board[victim] == (enemy | Pawn)) {  // as the generator
      if (!EnPassantExposesKing(pawnSquare, victim)) return true;
    } else if (IsPieceOf(position.board[t], TypeMask, enemy)) {
      return true;
    }
  }
  return false;
}

bool KingHasDiagonalOrCastle() {
  const uint8_t side = position.sideToMove;
  const uint8_t enemy = side ^ 1;
  assert(ChecksAndPinsAreCurrent());
  assert(KingIsLifted(side));
  const Square k = position.kingSquare[side];
  bool found = false;
  for (int d = 0; d < 4 && !found; ++d) {
    const Square t = tables.diagonalRays[k][d][0];
    found = t != 0 && KingStepIsLegal(t, diagonalSteps[d], enemy);
  }
  if (!found && checks.checkCount == 0) {
    const uint8_t rights = history.castlingRights[history.gamePly];
    const int home = side == White ? 0 : 112;  // e1 = 37, e8 = 149
    if (rights & ShortCastleRight(side)) {
      const Square f = static_cast<Square>(38 + home), g = static_cast<Square>(39 + home);
      found = position.board[f] == 0 && position.board[g] == 0 &&
              !IsAttacked(f, enemy, checks.enemyAttackers) && !IsAttacked(g, enemy, checks.enemyAttackers);
    }
    if (!found && (rights & LongCastleRight(side))) {
      const Square dSq = static_cast<Square>(36 + home), c = static_cast<Square>(35 + home),
                   b = static_cast<Square>(34 + home);
      found = position.board[dSq] == 0 && position.board[c] == 0 && position.board[b] == 0 &&
              !IsAttacked(dSq, enemy, checks.enemyAttackers) && !IsAttacked(c, enemy, checks.enemyAttackers);
    }
  }
  position.board[k] = static_cast<PieceCode>(side | King);
  return found;
}

bool FirstPieceOnRay(int n, const Square* ray, Square& square, PieceCode& piece) {
  for (int i = 0; i < n && ray[i] != 0; ++i) {
    if (position.board[ray[i]] != 0) {
      square = ray[i];
      piece = position.board[ray[i]];
      return true;
    }
  }
  return false;
}

}  // namespace board
