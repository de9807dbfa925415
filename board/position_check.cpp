/*
 * Examines the current position in two separate ways: whether it can be searched, and whether the
 * lists, sets, king squares, key and sums kept beside the cells match what the cells and lists
 * give when worked out afresh. The consistency checks stop at the first problem and run in a fixed
 * order, because later ones use list entries and history indices that earlier ones have found
 * sound. In builds with assertions, sumAccount holds the differences that the running sums may
 * rightly show, and RevaluationScope books those caused by changed weights.
 */
#include "board/position_check.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/board.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/square_maps.h"
#include "board/weights.h"

namespace board {

#ifndef NDEBUG
// Each thread has its own account, so a difference booked on one thread is not seen by a check
// running on another.
thread_local constinit SumAccount sumAccount;
#endif

namespace {

// Pieces beyond the original set must have been pawns; more than eight cannot be. Such piles of
// queens also make the capture search explode.
bool MorePiecesThanPromotionsAllow(const int (&count)[7]) {
  auto beyond = [](int have, int original) { return have > original ? have - original : 0; };
  // Three queens and three rooks make 2 + 1 = 3 promoted pieces: with five pawns that is 8 and
  // passes, with six it is 9 and fails. Bishops are counted together, whatever the colour of their
  // squares.
  const int promoted = beyond(count[5], 1) + beyond(count[4], 2) + beyond(count[3], 2) + beyond(count[2], 2);
  return count[1] + promoted > 8;
}

// A code of a piece: a colour bit and exactly one type bit.
bool IsPieceCode(PieceCode code) {
  const PieceCode type = code & TypeMask;
  // type & (type - 1) clears the lowest set bit, so it is zero for a single bit. It is zero for no
  // bit as well, which is why type != 0 is asked separately.
  return (code & OffBoard) == 0 && type != 0 && (type & (type - 1)) == 0;
}

inline void XorInto(HashKey& key, const HashKey& word) {
  key.lo ^= word.lo;
  key.hi ^= word.hi;
}

// The key of the current ply built from nothing.
HashKey KeyFromScratch() {
  // Exclusive or does not depend on order, so the key comes out the same however the piece lists
  // are arranged.
  HashKey key;
  for (int colour = 0; colour < 2; ++colour)
    for (int i = 0; i < position.pieceCount[colour]; ++i) {
      const PieceSlot& slot = position.pieceList[colour][i];
      XorInto(key, GetHashTable(slot.piece)[slot.square]);
    }
  // Rights and en-passant square are those of the current ply, so gamePly must already be known to
  // lie within the history.
  const uint8_t rights = history.castlingRights[history.gamePly];
  for (int colour = 0; colour < 2; ++colour)
    for (int side = 0; side < 2; ++side)
      if (rights & (side == 0 ? ShortCastleRight(colour) : LongCastleRight(colour)))
        XorInto(key, keyTables.castlingHashTable[colour][side]);
  if (history.enPassantSquare[history.gamePly] != NoEnPassant)
    XorInto(key, keyTables.enPassantHashTable[FileOf(history.enPassantSquare[history.gamePly])]);
  if (position.sideToMove == Black) XorInto(key, keyTables.movedHash);
  return key;
}

const char* CellsProblem() {
  // kingSquare holds 0 for a side without a king, so a board read through it lands on this cell
  // and finds the border code instead of a piece.
  if (position.board[0] != OffBoard) return "cell 0 is not a border cell";
  for (int s = 0; s < BoardCells; ++s) {
    const PieceCode code = position.board[s];
    if (!IsPlayingSquare(s)) {
      if (code != OffBoard) return "a border cell holds something else than the border code";
    } else if (code != 0 && !IsPieceCode(code)) {
      return "a playing square holds no piece code";
    }
  }
  return nullptr;
}

// Lists against cells; counts the kings of each colour and notes whether kingSquare is one of them.
const char* ListsProblem(int (&kings)[2], bool (&kingSquareListed)[2]) {
  int listed = 0;
  for (int colour = 0; colour < 2; ++colour) {
    kings[colour] = 0;
    kingSquareListed[colour] = false;
    // Must come before the walk below, which would otherwise read past the end of the list.
    if (position.pieceCount[colour] > MaxPiecesPerColour)
      return "a piece list holds more than sixteen entries";
    for (int i = 0; i < position.pieceCount[colour]; ++i, ++listed) {
      const PieceSlot& slot = position.pieceList[colour][i];
      // Tested first because the square is used as an index into board and listSlot just below.
      if (!IsPlayingSquare(slot.square)) return "a list entry names no playing square";
      if (!IsPieceCode(slot.piece) || (slot.piece & 1) != colour) return "a list entry names no piece of its colour";
      if (position.board[slot.square] != slot.piece) return "a list entry's square holds another piece";
      // This also rules out duplicates: listSlot holds one index per square, so two entries of a
      // colour cannot both match it, and entries of different colours already fail on the piece
      // code.
      if (position.listSlot[slot.square] != i) return "listSlot does not lead back to the list entry";
      if (slot.piece & King) {
        ++kings[colour];
        // Gathered over all kings of the colour, since an edited position may have several and
        // kingSquare need match only one.
        kingSquareListed[colour] |= position.kingSquare[colour] == slot.square;
      }
    }
  }
  // The listed entries stand on distinct occupied squares by now, so equal counts prove that no
  // piece on the board is left out.
  int occupied = 0;
  for (int rank = 1; rank <= 8; ++rank)
    for (int file = 1; file <= 8; ++file) occupied += position.board[SquareAt(file, rank)] != 0;
  if (occupied != listed) return "a piece on the board is missing from the lists";
  return nullptr;
}

// A move of the game so far has taken a king of the colour (only an edited position allows it).
bool KingTaken(int colour) {
  // Entries below gamePly are the moves already made; the one at gamePly itself is not read.
  for (int i = 0; i < history.gamePly; ++i)
    if ((history.moveHistory[i].kind & Capture) && history.moveHistory[i].captured == (colour | King))
      return true;
  return false;
}

const char* KingsProblem(const int (&kings)[2], const bool (&kingSquareListed)[2]) {
  for (int colour = 0; colour < 2; ++colour) {
    if (position.kingSquare[colour] != 0 && !kingSquareListed[colour])
      return "kingSquare names no king of the side";
    // KingTaken stands last in the condition, so the history is walked only when a side has a king
    // and its kingSquare is 0.
    if (position.kingSquare[colour] == 0 && kings[colour] > 0 && !KingTaken(colour))
      return "kingSquare is 0 for a side with a king";
  }
  return nullptr;
}

// The history is looked through only when a right lacks its pieces.
const char* CastlingProblem() {
  const uint8_t rights = history.castlingRights[history.gamePly];
  // The tests below and the key built from scratch look at single rights only, so a stray higher
  // bit would go unnoticed by them.
  if (rights > 15) return "castling rights beyond the four bits";
  for (int colour = 0; colour < 2; ++colour) {
    const bool kingHome = position.board[KingHome(colour)] == (colour | King);
    const char* problem = nullptr;
    if ((rights & ShortCastleRight(colour)) &&
        (!kingHome || position.board[ShortRookHome(colour)] != (colour | Rook)))
      problem = "a short castling right without the king and rook on their home squares";
    else if ((rights & LongCastleRight(colour)) &&
             (!kingHome || position.board[LongRookHome(colour)] != (colour | Rook)))
      problem = "a long castling right without the king and rook on their home squares";
    if (problem != nullptr && !KingTaken(colour)) return problem;
  }
  return nullptr;
}

const char* EnPassantProblem() {
  const Square e = history.enPassantSquare[history.gamePly];
  if (e == 1) return nullptr;
  if (!IsPlayingSquare(e) || (RankOf(e) != 3 && RankOf(e) != 6)) return "the en-passant square is not on rank 3 or 6";
  const uint8_t mover = RankOf(e) == 3 ? White : Black;  // the colour that has advanced
  // After e2-e4 the square is e3: the mover is White, start is e3 - 16 = e2 and pawn is e3 + 16 =
  // e4. After e7-e5 it is e6, with the signs reversed. Having e on rank 3 or 6 keeps both
  // neighbours on the board.
  const Square start = static_cast<Square>(mover == White ? e - 16 : e + 16);
  const Square pawn = static_cast<Square>(mover == White ? e + 16 : e - 16);
  if (position.board[e] != 0 || position.board[start] != 0 || position.board[pawn] != (mover | Pawn))
    return "no pawn has just passed over the en-passant square";
  return nullptr;
}

// The square sets against the piece lists (which ListsProblem has found sound).
const char* MapsProblem() {
  // The position's own sets are kept up by toggling, where a toggle missed or done twice leaves a
  // wrong square behind. These are built by setting bits from the lists, so such a slip shows up
  // as a difference.
  SquareMap pieceMap[King + White + 1]{};
  SquareMap colourMap[2]{};
  for (int colour = 0; colour < 2; ++colour)
    for (int i = 0; i < position.pieceCount[colour] && i < MaxPiecesPerColour; ++i) {
      const PieceSlot& slot = position.pieceList[colour][i];
      // The guard keeps a larger code from writing past the end of pieceMap.
      if (slot.piece <= (King | White)) pieceMap[slot.piece] |= squareMaps.bit[slot.square];
      colourMap[colour] |= squareMaps.bit[slot.square];
    }
  // Codes that name no piece are compared too; their rebuilt sets are empty, so a square left in
  // one of them is found.
  for (int code = 0; code <= (King | White); ++code)
    if (pieceMap[code] != position.pieceMap[code]) return "the square sets differ from the piece lists";
  if (colourMap[0] != position.colourMap[0] || colourMap[1] != position.colourMap[1])
    return "the square sets differ from the piece lists";
  return nullptr;
}

#ifndef NDEBUG
// Both read at most the capacity of a list, whatever pieceCount says.
int ListLength(int colour) {
  return position.pieceCount[colour] < MaxPiecesPerColour ? position.pieceCount[colour] : MaxPiecesPerColour;
}

// Unsigned, so that the sum wraps modulo 2^32 just as the account does. The mask keeps the table
// index within 0 to 127.
uint32_t ValueOfPieces(int colour) {
  uint32_t sum = 0;
  for (int i = 0; i < ListLength(colour); ++i)
    sum += weights.pieceValue[position.pieceList[colour][i].piece & 127];
  return sum;
}

uint16_t TableSumOfPieces(int colour) {
  uint16_t sum = 0;
  for (int i = 0; i < ListLength(colour); ++i) {
    const PieceSlot& slot = position.pieceList[colour][i];
    const int type = TypeIndex(slot.piece);
    // A code without a type index adds nothing. The addition is done in int, and the cast brings
    // it back to 16 bits: 65530 + 10 becomes 4.
    if (type >= 0) sum = static_cast<uint16_t>(sum + weights.evalTables[type][colour][slot.square]);
  }
  return sum;
}

const char* SumsProblem() {
  for (int colour = 0; colour < 2; ++colour) {
    // The running sum must equal the fresh sum plus what is booked: with table entries adding up
    // to 40 and 15 booked for moves, positionalSum has to be 55. Both sides are cast to the same
    // unsigned width, so wrapped values still compare equal.
    if (static_cast<uint32_t>(position.material[colour]) !=
        ValueOfPieces(colour) + sumAccount.material[colour])
      return "material differs from the values of the pieces";
    if (static_cast<uint16_t>(position.positionalSum[colour]) !=
        static_cast<uint16_t>(TableSumOfPieces(colour) + sumAccount.positional[colour]))
      return "the positional sum differs from the table entries of the pieces";
  }
  return nullptr;
}
#endif

}  // namespace

// Walks pieceCount entries without checking them against the capacity or the cells; that is the
// work of PositionInconsistency.
const char* PositionProblem() {
  for (int colour = 0; colour < 2; ++colour) {
    int count[7] = {0, 0, 0, 0, 0, 0, 0};  // by type: 1 pawn, 2 knight, 3 bishop, 4 rook, 5 queen, 6 king
    for (int slot = 0; slot < position.pieceCount[colour]; ++slot) {
      const PieceSlot& entry = position.pieceList[colour][slot];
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
  // Asked last, when both sides are known to have exactly one king. Only the king that could be
  // taken at once matters; the side to move may itself be in check.
  if (IsAttacked(position.kingSquare[Opponent(position.sideToMove)], position.sideToMove))
    return "the side not to move is in check";
  return nullptr;
}

const char* PositionInconsistency() {
  // Has to come first, because the castling, en-passant and key checks index the history by
  // gamePly.
  if (history.gamePly >= HistoryPlies) return "the ply lies beyond the history";
  if (position.sideToMove != White && position.sideToMove != Black) return "the side to move is no colour";
  if (const char* problem = CellsProblem()) return problem;
  int kings[2];
  bool kingSquareListed[2];
  if (const char* problem = ListsProblem(kings, kingSquareListed)) return problem;
  if (const char* problem = KingsProblem(kings, kingSquareListed)) return problem;
  if (const char* problem = CastlingProblem()) return problem;
  if (const char* problem = EnPassantProblem()) return problem;
  // Only now have the list squares and the en-passant square been found valid, and KeyFromScratch
  // uses them as table indices.
  const HashKey key = KeyFromScratch();
  if (key.lo != history.hashKeys[history.gamePly].lo || key.hi != history.hashKeys[history.gamePly].hi)
    return "the key differs from the one built from the position";
  if (const char* problem = MapsProblem()) return problem;
#ifndef NDEBUG
  if (const char* problem = SumsProblem()) return problem;
#endif
  return nullptr;
}

bool IsPositionConsistent() {
  const char* problem = PositionInconsistency();
  if (problem != nullptr)
    std::fprintf(stderr, "position inconsistent at ply %d: %s\n", history.gamePly, problem);
  return problem == nullptr;
}

#ifndef NDEBUG
// The piece lists must be the same when the scope ends: a piece added or removed in between would
// be booked as if its value had changed.
RevaluationScope::RevaluationScope() {
  for (int colour = 0; colour < 2; ++colour) {
    material_[colour] = ValueOfPieces(colour);
    positional_[colour] = TableSumOfPieces(colour);
  }
}

RevaluationScope::~RevaluationScope() {
  for (int colour = 0; colour < 2; ++colour) {
    // Books old minus new. If two knights go from 300 to 320, the material still holds 600 while
    // the pieces now add up to 640, so -40 is added modulo 2^32 and 640 - 40 matches again. Two
    // nested scopes around one change would book it twice.
    sumAccount.material[colour] += material_[colour] - ValueOfPieces(colour);
    sumAccount.positional[colour] =
        static_cast<uint16_t>(sumAccount.positional[colour] + positional_[colour] - TableSumOfPieces(colour));
  }
}
#endif

}  // namespace board
