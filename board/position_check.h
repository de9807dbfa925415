// Whether a position is fit to be searched, and whether what the engine keeps beside the cells
// agrees with them.
#pragma once
#include <cassert>  // IsPositionConsistent is meant for assert()
#include <cstdint>

namespace board {

// nullptr for a position the engine can search; otherwise what is wrong with it: a side
// without a king or with two, a pawn on the first or last rank, more pieces than eight pawns
// could have promoted to, or the side not to move in check (its king could be taken).
const char* PositionProblem();

// nullptr when everything kept beside the cells agrees with them; otherwise the first
// disagreement found, in words. Compared are:
//  - the ply, which must lie within the history, and the side to move, which must be a colour;
//  - the cells: empty or a piece on the playing squares, the border code on all others;
//  - the piece lists: at most MaxPiecesPerColour entries a colour, each naming a piece of that
//    colour (one type bit) that stands on the entry's square, whose listSlot leads back to the
//    entry; every piece on the board is listed;
//  - the king squares: the square of one of the side's kings (an edited position may hold
//    several), or 0 for a side without one; 0 also once a move of the game has taken a king of
//    the side (only an edited position lets it happen), even if it has another;
//  - the castling rights: each right held has the king and the rook on their home squares, unless
//    a move of the game has taken a king of the side (the rights then stay until a move touches
//    the corner);
//  - the en-passant square: none, or a square on the third or sixth rank that a pawn standing
//    beyond it has just passed over, it and the pawn's start square empty;
//  - the key of the current ply: the keys of the pieces on their squares, of the castling rights
//    held and of the en-passant file, and movedHash with Black to move, all exclusive-ored;
//  - the square sets: pieceMap and colourMap hold exactly the squares of the listed pieces;
//  - in builds with assertions also material and the positional sums: each colour's material is
//    the sum of weights.pieceValue over its pieces, its positional sum (in 16 bits) the sum of their
//    weights.evalTables entries, each plus what sumAccount books for it. Builds without assertions
//    keep no such account, and compare neither.
const char* PositionInconsistency();

// PositionInconsistency() == nullptr, for assert(); a disagreement is also written to standard
// error, since the assertion message cannot say which it was.
bool IsPositionConsistent();

#ifndef NDEBUG
// What material and positionalSum hold beyond the sums over the pieces on the board at today's
// piece values and table entries, modulo 2^32 and 2^16 (the sums wrap so). Material: the changes
// of piece values made while pieces stood on the board. Positional: the castling bonuses and
// capture terms that moves add, and the entries of the pieces placed since the sums were last
// recomputed (PlacePiece adds none).
struct SumAccount {
  uint32_t material[2]{};
  uint16_t positional[2]{};
};
extern thread_local constinit SumAccount sumAccount;
#endif

// The bookings; nothing without assertions. ClearBoard starts both accounts afresh, a recompute
// of the positional sums the positional one.
inline void ClearSumAccount() {
#ifndef NDEBUG
  sumAccount = SumAccount{};
#endif
}

inline void ClearPositionalAccount() {
#ifndef NDEBUG
  sumAccount.positional[0] = sumAccount.positional[1] = 0;
#endif
}

inline void BookPositional([[maybe_unused]] uint8_t colour, [[maybe_unused]] int term) {
#ifndef NDEBUG
  sumAccount.positional[colour] = static_cast<uint16_t>(sumAccount.positional[colour] + term);
#endif
}

// Books a change of weights.pieceValue or weights.evalTables made during its lifetime under the pieces
// on the board: made before the change, it takes the sums at the old values, and at its end adds
// the difference to sumAccount. Nothing without assertions.
class RevaluationScope {
 public:
#ifndef NDEBUG
  RevaluationScope();
  ~RevaluationScope();
#else
  RevaluationScope() {}
#endif
  RevaluationScope(const RevaluationScope&) = delete;
  RevaluationScope& operator=(const RevaluationScope&) = delete;

 private:
#ifndef NDEBUG
  uint32_t material_[2];
  uint16_t positional_[2];
#endif
};

}  // namespace board
