// Piece values, the constant source tables, the evaluation-table storage and its look-up.
#pragma once
#include <array>
#include <cstdint>

#include "board/types.h"
#include "board/weights.h"

namespace eval {

// Piece-value settings (the settings file changes them).
struct PieceValueSettings {
  int32_t pawn = 80, knight = 325, bishop = 325, rook = 500, queen = 975, king = 3200;
};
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

// The constant tables as listed, and a copy of them as the working tables start.
extern const int16_t unscaledSourceTable[SourceTableCount][board::SquareLimit];
using SourceTables = std::array<std::array<int16_t, board::SquareLimit>, SourceTableCount>;
SourceTables UnscaledSourceTables();

// The evaluation's own values: the settings it uses, the game phase, the engine's colour and the
// working copies of the source tables. What the position sums from them is handed down in
// board::weights.
struct Values {
  PieceValueSettings middleGameValues{};
  PieceValueSettings endgameValues{};
  bool rookBonus = false;
  bool bishopBonus = true;
  bool bishopBonusDouble = false;
  // The game phase: set once by the endgame switch and never cleared during the process (not by
  // a new game either); the piece values and the scaling follow it.
  bool endgameReached = false;
  // The colour the engine plays, as the driver last handed it down: the scaling divides the
  // engine's own tables, and the census's bonuses are the engine's.
  uint8_t engineColour = board::Black;
  SourceTables sourceTable = UnscaledSourceTables();  // what ScaleSourceTables writes
};
extern Values values;

void InitPieceValues();
// Copies the source tables and divides the chosen ones by 1000 / pawn value (see values.cpp).
void ScaleSourceTables();
void ScaleSourceTables(int pawnValue);

}  // namespace eval
