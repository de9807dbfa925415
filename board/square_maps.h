// Sets of playing squares as 64-bit words (bit 8 * (rank - 1) + file - 1): constant tables of the
// squares a piece reaches from a cell, and the upkeep of the position's sets of its pieces. The
// attack tests and generators use them to skip, with one test, the pieces and rays that cannot
// matter; the walks that write the moves, in their order, stay as they are.
#pragma once
#include <bit>
#include <cstdint>

#include "board/board.h"
#include "board/types.h"

namespace board {

constexpr int BitOf(Square s) { return (FileOf(s) - 1) + 8 * (RankOf(s) - 1); }

struct SquareMapTables {
  SquareMap bit[BoardCells];              // the square's bit; 0 for a border cell
  Square squareOfBit[64];
  SquareMap knight[BoardCells];           // knight jumps from the cell
  SquareMap king[BoardCells];             // king steps from the cell
  SquareMap pawnCaptures[2][BoardCells];  // the squares a pawn of the colour captures on
  // The ray from the cell in direction d of diagonalSteps (d) or straightSteps (4 + d), the cell
  // itself left out.
  SquareMap ray[BoardCells][8];
  SquareMap diagonalLines[BoardCells];  // the four diagonal rays together
  SquareMap straightLines[BoardCells];  // the four straight rays together
};

constexpr SquareMapTables MakeSquareMapTables() {
  SquareMapTables t{};
  for (int s = 0; s < BoardCells; ++s) {
    if (!IsPlayingSquare(s)) continue;
    const Square sq = static_cast<Square>(s);
    t.bit[s] = SquareMap{1} << BitOf(sq);
    t.squareOfBit[BitOf(sq)] = sq;
    for (int offset : knightOffsets)
      if (IsPlayingSquare(s + offset)) t.knight[s] |= SquareMap{1} << BitOf(static_cast<Square>(s + offset));
    for (int d = 0; d < 8; ++d) {
      const int step = d < 4 ? diagonalSteps[d] : straightSteps[d - 4];
      if (IsPlayingSquare(s + step)) t.king[s] |= SquareMap{1} << BitOf(static_cast<Square>(s + step));
      for (int q = s + step; IsPlayingSquare(q); q += step) t.ray[s][d] |= SquareMap{1} << BitOf(static_cast<Square>(q));
      (d < 4 ? t.diagonalLines[s] : t.straightLines[s]) |= t.ray[s][d];
    }
    for (int colour = 0; colour < 2; ++colour) {
      const bool capturesFromHere = colour == White ? RankOf(sq) <= 7 : RankOf(sq) >= 2;
      for (int i = 0; i < 2; ++i) {
        const int q = s + pawnCaptureSteps[colour][i];
        if (capturesFromHere && IsPlayingSquare(q))
          t.pawnCaptures[colour][s] |= SquareMap{1} << BitOf(static_cast<Square>(q));
      }
    }
  }
  return t;
}

inline constexpr SquareMapTables squareMaps = MakeSquareMapTables();

// The squares of colour's pieces carrying any of the type bits in types. Written out type by type,
// so that a constant types folds into the one or two sets it names.
inline SquareMap PiecesOf(uint8_t colour, PieceCode types) {
  const SquareMap* maps = position.pieceMap + colour;
  return ((types & Pawn) ? maps[Pawn] : 0) | ((types & Knight) ? maps[Knight] : 0) |
         ((types & Bishop) ? maps[Bishop] : 0) | ((types & Rook) ? maps[Rook] : 0) |
         ((types & Queen) ? maps[Queen] : 0) | ((types & King) ? maps[King] : 0);
}

// The index in SquareMapTables::ray of the first direction of a slider kind's steps.
constexpr int FirstRayOf(PieceCode sliders) { return sliders == (Bishop | Queen) ? 0 : 4; }

// Adds or takes out the piece's squares in the position's square sets.
inline void ToggleOnMaps(PieceCode piece, SquareMap squares) {
  position.pieceMap[piece] ^= squares;
  position.colourMap[piece & 1] ^= squares;
}

// The square of the lowest bit of a non-empty set.
inline Square LowestSquare(SquareMap squares) { return squareMaps.squareOfBit[std::countr_zero(squares)]; }

// By a square's bit: the file through it as a set, the square left out; and the squares a slider
// reaches along its rank: rankReach[file - 1][inner] for the rank's occupancy of files b to g as
// the six bits of inner, the rank's squares as the low byte.
struct LineTables {
  SquareMap file[64];
  uint8_t rankReach[8][64];
};

constexpr LineTables MakeLineTables() {
  LineTables t{};
  for (int b = 0; b < 64; ++b) t.file[b] = (SquareMap{0x0101010101010101} << (b & 7)) & ~(SquareMap{1} << b);
  for (int f = 0; f < 8; ++f)
    for (int inner = 0; inner < 64; ++inner) {
      const int occupied = inner << 1;
      int reach = 0;
      for (int q = f + 1; q < 8; ++q) {
        reach |= 1 << q;
        if (occupied & (1 << q)) break;
      }
      for (int q = f - 1; q >= 0; --q) {
        reach |= 1 << q;
        if (occupied & (1 << q)) break;
      }
      t.rankReach[f][inner] = static_cast<uint8_t>(reach);
    }
  return t;
}

inline constexpr LineTables lineTables = MakeLineTables();

// The squares a slider on the cell (bit: its square's bit) reaches along line, a file or diagonal
// through it without the cell: the empty squares up to the first occupied one each way, that one
// included. The nearest blocker above is found by a subtraction, the one below by the same on the
// byte-reversed set (the ranks reversed: such a line keeps one square a rank).
inline SquareMap LineReach(SquareMap occupied, SquareMap line, SquareMap bit) {
  SquareMap forward = occupied & line;
  SquareMap reverse = __builtin_bswap64(forward);
  forward -= bit;
  reverse -= __builtin_bswap64(bit);
  return (forward ^ __builtin_bswap64(reverse)) & line;
}

// The same along the rank of the square with bit index b.
inline SquareMap RankReach(SquareMap occupied, int b) {
  const int shift = b & 56;
  return SquareMap{lineTables.rankReach[b & 7][(occupied >> (shift + 1)) & 63]} << shift;
}

// The squares a rook on the square with bit index b reaches along its file and rank.
inline SquareMap StraightReach(SquareMap occupied, int b) {
  return LineReach(occupied, lineTables.file[b], SquareMap{1} << b) | RankReach(occupied, b);
}

}  // namespace board
