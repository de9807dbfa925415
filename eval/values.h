// Piece values, the constant source tables, the evaluation-table storage and its look-up.
#pragma once
#include <cstdint>

#include "board/types.h"

namespace eval {

// Piece-value settings (the settings file changes them).
struct PieceValueSettings {
  int32_t pawn = 80, knight = 325, bishop = 325, rook = 500, queen = 975, king = 3200;
};
extern PieceValueSettings middleGameValues;
extern PieceValueSettings endgameValues;

extern uint16_t pieceValue[128];
extern int32_t captureTerm;  // 1 at program start, 40 once the first pre-search step has run
extern int32_t castleBonus;  // the castling_incentive setting
extern bool rookBonus;
extern bool bishopBonus;
extern bool bishopBonusDouble;

// The twelve source tables, in this order.
enum SourceTableId {
  WhitePawnMiddle,
  BlackPawnMiddle,
  WhitePawnEnd,
  BlackPawnEnd,
  KnightTable,
  WhiteBishopTable,
  BlackBishopTable,
  WhiteRookTable,
  BlackRookTable,
  WhiteQueenTable,
  BlackQueenTable,
  KingTable,
  SourceTableCount
};

// The constant tables as listed, and the working copies that ScaleSourceTables writes.
extern const int16_t unscaledSourceTable[SourceTableCount][board::SquareLimit];
extern int16_t sourceTable[SourceTableCount][board::SquareLimit];

// [type index 0..5: pawn, knight, bishop, rook, queen, king][colour][square]
extern int16_t evalTables[6][2][board::SquareLimit];

void InitPieceValues();
// Type index 0..5 of a piece code by its type bit (pawn first), or -1.
int TypeIndex(board::PieceCode code);
// The evaluation table of the piece's type and colour; a code without a type bit is reported and
// gets a table of zeros, so it contributes nothing.
int16_t* GetEvalTable(board::PieceCode code);
// Copies the source tables and divides the chosen ones by 1000 / pawn value (see values.cpp).
void ScaleSourceTables();
void ScaleSourceTables(int pawnValue);
// Start-of-program values of everything above (tests and fuzzing).
void ResetEvalValues();

// The game phase: set once by the endgame switch and never cleared during the process (not by a
// new game either); the piece values and the scaling follow it.
extern bool endgameReached;
// The colour the engine plays, as the driver last handed it down: the scaling divides the
// engine's own tables, and the census's bonuses are the engine's.
extern uint8_t engineColour;

}  // namespace eval
