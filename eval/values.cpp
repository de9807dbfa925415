// Piece values, the constant source tables, the evaluation-table storage and its look-up.
#include "eval/values.h"

#include <cstdio>
#include <cstring>

#include "board/position_check.h"

namespace eval {

namespace {

using board::SquareLimit;

// The source tables as rows of rank 8 down to rank 1, files a to h.
using Listing = int16_t[8][8];

// The blocks must stay in the order of SourceTableId, because the enum value picks the block. The
// first row is rank 8 for White's and Black's tables alike. The knight and king blocks serve both
// colours.
constexpr Listing kListing[SourceTableCount] = {
    // WhitePawnMiddle
    {{0, 0, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 6, 6, 30, 30, 30},
     {0, 0, 0, 20, 18, -10, -10, -10},
     {0, 0, 0, 28, 26, -5, -5, -5},
     {36, 36, 36, 36, 34, 6, 6, 6},
     {44, 44, 44, 44, 42, 6, 6, 6},
     {52, 52, 52, 52, 50, 16, 16, 16},
     {0, 0, 0, 0, 0, 0, 0, 0}},
    // BlackPawnMiddle
    {{0, 0, 0, 0, 0, 0, 0, 0},
     {52, 52, 52, 52, 50, 16, 16, 16},
     {44, 44, 44, 44, 42, 6, 6, 6},
     {36, 36, 36, 36, 34, 6, 6, 6},
     {0, 30, 30, 28, 26, -5, -5, -5},
     {30, 0, 25, 20, 18, -10, -10, -10},
     {0, 0, 20, 6, 6, 30, 30, 30},
     {0, 0, 0, 0, 0, 0, 0, 0}},
    // WhitePawnEnd
    {{0, 0, 0, 0, 0, 0, 0, 0},
     {20, 20, 20, 20, 20, 20, 20, 20},
     {25, 25, 25, 25, 25, 25, 25, 25},
     {30, 30, 30, 30, 30, 30, 30, 30},
     {35, 35, 35, 35, 35, 35, 35, 35},
     {40, 40, 40, 40, 40, 40, 40, 40},
     {45, 45, 45, 45, 45, 45, 45, 45},
     {50, 50, 50, 50, 50, 50, 50, 50}},
    // BlackPawnEnd
    {{50, 50, 50, 50, 50, 50, 50, 50},
     {45, 45, 45, 45, 45, 45, 45, 45},
     {40, 40, 40, 40, 40, 40, 40, 40},
     {35, 35, 35, 35, 35, 35, 35, 35},
     {30, 30, 30, 30, 30, 30, 30, 30},
     {25, 25, 25, 25, 25, 25, 25, 25},
     {20, 20, 20, 20, 20, 20, 20, 20},
     {0, 0, 0, 0, 0, 0, 0, 0}},
    // KnightTable
    {{-16, -10, -8, -8, -8, -8, -10, -16},
     {-10, 0, 3, 4, 4, 3, 0, -10},
     {-8, 4, 16, 16, 16, 7, 4, -8},
     {-8, 4, 16, 16, 16, 6, 4, -8},
     {-8, 2, 16, 16, 16, 5, 2, -8},
     {-8, 1, 5, 5, 5, 5, 1, -8},
     {-10, -3, 1, 3, 3, 1, -3, -10},
     {-16, -10, -8, -8, -8, -8, -10, -16}},
    // WhiteBishopTable
    {{13, 10, 10, 10, 10, 10, 10, 13},
     {11, 14, 12, 12, 12, 12, 14, 11},
     {13, 14, 16, 16, 16, 16, 14, 13},
     {12, 13, 15, 17, 17, 15, 14, 12},
     {11, 12, 13, 14, 14, 13, 12, 11},
     {10, 10, 11, 11, 11, 11, 10, 10},
     {8, 12, 8, 9, 9, 8, 12, 8},
     {10, 8, 6, 4, 4, 6, 8, 10}},
    // BlackBishopTable
    {{10, 8, 6, 4, 4, 6, 8, 10},
     {8, 12, 8, 9, 9, 8, 12, 8},
     {10, 10, 11, 11, 11, 11, 10, 10},
     {11, 12, 13, 14, 14, 13, 12, 11},
     {12, 13, 15, 17, 17, 15, 14, 12},
     {13, 14, 16, 16, 16, 16, 14, 13},
     {11, 14, 12, 12, 12, 12, 14, 11},
     {13, 10, 10, 10, 10, 10, 10, 13}},
    // WhiteRookTable
    {{30, 30, 30, 30, 30, 30, 30, 30},
     {30, 30, 30, 30, 30, 30, 30, 30},
     {30, 30, 30, 30, 30, 30, 30, 30},
     {0, 1, 2, 30, 30, 30, 1, 0},
     {0, 1, 2, 30, 30, 30, 1, 0},
     {0, 1, 2, 30, 30, 30, 1, 0},
     {8, 8, 8, 30, 30, 30, 8, 8},
     {0, 0, 0, 30, 30, 30, 0, 0}},
    // BlackRookTable
    {{0, 0, 0, 30, 30, 30, 0, 0},
     {8, 8, 8, 30, 30, 30, 8, 8},
     {0, 1, 2, 30, 30, 30, 1, 0},
     {0, 1, 2, 30, 30, 30, 1, 0},
     {0, 1, 2, 30, 30, 30, 1, 0},
     {30, 30, 30, 30, 30, 30, 30, 30},
     {30, 30, 30, 30, 30, 30, 30, 30},
     {30, 30, 30, 30, 30, 30, 30, 30}},
    // WhiteQueenTable
    {{5, 6, 7, 80, 8, 7, 6, 5},
     {5, 6, 7, 8, 8, 7, 6, 5},
     {5, 6, 16, 16, 16, 7, 6, 5},
     {6, 7, 16, 16, 16, 8, 7, 6},
     {6, 7, 8, 9, 9, 8, 7, 6},
     {5, 6, 7, 8, 8, 7, 6, 5},
     {8, 8, 8, 8, 8, 8, 8, 8},
     {0, 1, 2, 3, 3, 2, 1, 0}},
    // BlackQueenTable
    {{0, 1, 2, 3, 3, 2, 1, 0},
     {8, 8, 8, 8, 8, 8, 8, 8},
     {5, 6, 7, 8, 8, 7, 6, 5},
     {6, 7, 8, 9, 9, 8, 7, 6},
     {6, 7, 16, 16, 16, 8, 7, 6},
     {5, 6, 16, 16, 16, 7, 6, 5},
     {5, 6, 7, 8, 8, 7, 6, 5},
     {5, 6, 7, 80, 8, 7, 6, 5}},
    // KingTable
    {{10, 30, 50, 70, 70, 50, 30, 10},
     {20, 50, 80, 110, 110, 80, 50, 20},
     {40, 70, 110, 160, 160, 110, 70, 40},
     {40, 70, 110, 160, 160, 110, 70, 40},
     {20, 50, 80, 110, 110, 80, 50, 20},
     {40, 70, 110, 160, 160, 110, 70, 40},
     {20, 50, 80, 110, 110, 80, 50, 20},
     {10, 30, 50, 70, 70, 50, 30, 10}},
};

// Entry of table t at square index i; 0 off the board.
constexpr int16_t At(int t, int i) {
  // This test must come first: an index in the border has no valid rank or file, so the look-up
  // below could reach outside the 8 by 8 listing.
  if (!board::IsPlayingSquare(i)) return 0;
  const auto s = static_cast<board::Square>(i);
  // Rank 8 gives row 0 and file a gives column 0, so d8 reads row 0, column 3.
  return kListing[t][8 - board::RankOf(s)][board::FileOf(s) - 1];
}

// Spells out the 153 entries of a table so that both arrays below are constant-initialised.
#define ORV_E4(t, i) At(t, i), At(t, (i) + 1), At(t, (i) + 2), At(t, (i) + 3)
#define ORV_E16(t, i) ORV_E4(t, i), ORV_E4(t, (i) + 4), ORV_E4(t, (i) + 8), ORV_E4(t, (i) + 12)
// Nine blocks of 16 cover indexes 0 to 143, two blocks of 4 cover 144 to 151, and the last entry
// is 152. Another SquareLimit needs another split.
#define ORV_TABLE(t)                                                                              \
  {ORV_E16(t, 0),  ORV_E16(t, 16), ORV_E16(t, 32),  ORV_E16(t, 48), ORV_E16(t, 64), ORV_E16(t, 80), \
   ORV_E16(t, 96), ORV_E16(t, 112), ORV_E16(t, 128), ORV_E4(t, 144), ORV_E4(t, 148), At(t, 152)}
// The numbers 0 to 11 are the SourceTableId values. A table added to the enum must be added here
// too, or its entries would all be zero.
#define ORV_ALL_TABLES                                                                           \
  {ORV_TABLE(0), ORV_TABLE(1), ORV_TABLE(2), ORV_TABLE(3), ORV_TABLE(4),  ORV_TABLE(5), \
   ORV_TABLE(6), ORV_TABLE(7), ORV_TABLE(8), ORV_TABLE(9), ORV_TABLE(10), ORV_TABLE(11)}

// These checks pin the orientation at compile time: d8 must come from the top row, a3 must give 30
// where a board flipped top to bottom would give 44, and index 152 must be h8, the last playing
// square.
static_assert(At(WhiteQueenTable, board::SquareAt(4, 8)) == 80);
static_assert(At(BlackPawnMiddle, board::SquareAt(1, 3)) == 30);
static_assert(At(KingTable, board::SquareAt(8, 8)) == 10 && At(KingTable, 152) == 10);

// The table keeps the low 16 bits. A setting near the 32-bit limit plus its bonus is summed in
// 64 bits by the caller, so the sum cannot overflow.
void SetBothColours(board::PieceCode type, int64_t value) {
  // Both colours get the same number; a sum of 65616 would be stored as 80.
  board::weights.pieceValue[type | board::White] = static_cast<uint16_t>(value);
  board::weights.pieceValue[type | board::Black] = static_cast<uint16_t>(value);
}

// Divides in place and truncates toward zero: with divisor 12, 52 becomes 4 and -10 becomes 0. The
// divisor must not be zero, and a second call on the same table divides it again.
void DivideTable(SourceTableId id, int divisor) {
  for (int16_t& entry : values.sourceTable[id]) entry = static_cast<int16_t>(entry / divisor);
}

}  // namespace

const int16_t unscaledSourceTable[SourceTableCount][SquareLimit] = ORV_ALL_TABLES;

#undef ORV_ALL_TABLES
#undef ORV_TABLE
#undef ORV_E16
#undef ORV_E4

// UnscaledSourceTables copies raw bytes, so the array type and the plain table must have the same
// size.
static_assert(sizeof(SourceTables) == sizeof unscaledSourceTable);

SourceTables UnscaledSourceTables() {
  SourceTables tables;
  std::memcpy(tables.data(), unscaledSourceTable, sizeof tables);
  return tables;
}

Values values;

// Run this again after a change to the settings, the bonus flags or endgameReached, and before the
// ScaleSourceTables without an argument, which reads the pawn value stored here. With the default
// middle-game settings a bishop gets 325 + 40 = 365 and a rook stays at 500.
void InitPieceValues() {
  const board::RevaluationScope revaluation;  // material keeps what it holds
  const PieceValueSettings& v = values.endgameReached ? values.endgameValues : values.middleGameValues;
  // The bonus half-pawn is always taken from the middle-game pawn value.
  const int32_t h = values.middleGameValues.pawn / 2;
  // bishopBonusDouble counts only while bishopBonus is set. The halving comes first, so a pawn
  // value of 81 gives h = 40 and a double bonus of 80, not 81.
  const int32_t bishopExtra = !values.bishopBonus ? 0 : (values.bishopBonusDouble ? 2 * h : h);

  std::memset(board::weights.pieceValue, 0, sizeof board::weights.pieceValue);
  SetBothColours(board::Pawn, v.pawn);
  SetBothColours(board::Knight, v.knight);
  SetBothColours(board::Bishop, int64_t{v.bishop} + bishopExtra);
  SetBothColours(board::Rook, int64_t{v.rook} + (values.rookBonus ? h : 0));
  SetBothColours(board::Queen, v.queen);
  SetBothColours(board::King, v.king);
}

// White's entry serves for either colour, since SetBothColours stores the same value for both.
void ScaleSourceTables() { ScaleSourceTables(board::weights.pieceValue[board::Pawn | board::White]); }

void ScaleSourceTables(int pawnValue) {
  // Always start from the constant tables, so repeated runs do not divide again.
  values.sourceTable = UnscaledSourceTables();
  // Outside 1..1000 the divisor 1000 / pawnValue is undefined or zero: leave the tables unscaled.
  if (pawnValue < 1 || pawnValue > 1000) return;
  // Integer division: a pawn value of 80 gives 12, while 501 to 1000 give 1 and change nothing. At
  // 6 or less the divisor is at least 166, above the largest listed entry of 160, so every divided
  // table becomes all zero.
  const int divisor = 1000 / pawnValue;

  const bool white = values.engineColour == board::White;
  if (!values.endgameReached) {
    // The opponent's pawn table keeps its listed values, so the two sides' tables differ in scale
    // from here on.
    DivideTable(white ? WhitePawnMiddle : BlackPawnMiddle, divisor);
  } else {
    DivideTable(white ? WhitePawnEnd : BlackPawnEnd, divisor);
    DivideTable(white ? WhiteRookTable : BlackRookTable, divisor);
  }
  // Both colours share this table, so one division covers both kings, in either phase; at divisor
  // 12, 160 becomes 13.
  DivideTable(KingTable, divisor);
}

}  // namespace eval
