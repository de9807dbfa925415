// Piece values, source tables, evaluation-table look-up and source-table scaling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/types.h"
#include "driver/state.h"
#include "eval/values.h"
#include "test_support.h"

namespace {

using board::SquareAt;

// Pins down the constants and conversions on which the evaluation rests: piece values per phase,
// the unscaled source tables, the look-up from piece code to table and the scaling by pawn value.
// The settings in eval::values feed InitPieceValues, which fills board::weights; ScaleSourceTables
// derives the working tables from the constant unscaled ones. Both results stay in globals until
// they are replaced, so tests that loop over cases assign fresh objects before each one.
class EvalValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::ResetEngine(); }
};

// The phase picks the base values, and the bonuses are then added to rook and bishop. The double
// flag counts only together with the bishop bonus, as the case with the double flag alone shows.
TEST_F(EvalValuesTest, InitPieceValuesFollowsSettingsAndBonuses) {
  struct Case {
    const char* name;
    bool endgame, rookBonus, bishopBonus, bishopDouble;
    int pawn, knight, bishop, rook, queen, king;
  };
  // h = 40 with the default pawn value 80; the endgame settings are made distinct below.
  const Case cases[] = {
      {"defaults", false, false, true, false, 80, 325, 365, 500, 975, 3200},
      {"no bishop bonus", false, false, false, false, 80, 325, 325, 500, 975, 3200},
      {"rook bonus", false, true, true, false, 80, 325, 365, 540, 975, 3200},
      {"double bishop bonus", false, false, true, true, 80, 325, 405, 500, 975, 3200},
      {"double flag alone", false, false, false, true, 80, 325, 325, 500, 975, 3200},
      {"endgame", true, true, true, true, 90, 300, 390, 490, 950, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops what the previous case left behind. Clearing the weights also makes sure that a value
    // found afterwards was written by this call.
    eval::values = eval::Values{};
    board::weights = board::Weights{};
    // In the endgame case the bishop becomes 310 + 2 * 40 = 390 and the rook 450 + 40 = 490. The
    // 40 is half of the middle game's 80; half of the 90 used here would give 45.
    eval::values.endgameValues = {90, 300, 310, 450, 950, 3000};
    eval::values.endgameReached = c.endgame;
    eval::values.rookBonus = c.rookBonus;
    eval::values.bishopBonus = c.bishopBonus;
    eval::values.bishopBonusDouble = c.bishopDouble;
    eval::InitPieceValues();

    const int expected[6] = {c.pawn, c.knight, c.bishop, c.rook, c.queen, c.king};
    // Walks through all codes below 128, not just real pieces, so that a stray write to an invalid
    // code is noticed.
    for (int code = 0; code < 128; ++code) {
      const int type = board::TypeIndex(static_cast<board::PieceCode>(code));
      // A real piece has exactly one type bit, and bit 0 is its colour. Code 24 has the bishop and
      // rook bits: its type index is 2, but 24 differs from 8, so its value must be 0. The test
      // for type >= 0 comes first because codes without a type bit yield -1, which must not index
      // the expected values.
      const bool isPiece = type >= 0 && (code & board::TypeMask) == (1 << (type + 1));
      EXPECT_EQ(board::weights.pieceValue[code], isPiece ? expected[type] : 0) << "code " << code;
    }
  }
}

// The bonus stays tied to the middle game pawn even in the endgame: 101 / 2 is cut to 50, whereas
// the endgame pawn's 200 would have given 100. The pawn's own value does come from the endgame
// settings.
TEST_F(EvalValuesTest, BonusHalfPawnComesFromMiddleGamePawnValue) {
  eval::values.middleGameValues.pawn = 101;  // h = 50
  eval::values.endgameValues.pawn = 200;
  eval::values.endgameReached = true;
  eval::values.rookBonus = true;
  // Changed settings take effect in the weights only through this call.
  eval::InitPieceValues();
  EXPECT_EQ(board::weights.pieceValue[board::White | board::Pawn], 200);
  EXPECT_EQ(board::weights.pieceValue[board::Black | board::Bishop], 325 + 50);
  EXPECT_EQ(board::weights.pieceValue[board::White | board::Rook], 500 + 50);
}

TEST_F(EvalValuesTest, GetEvalTableMapsEveryPieceCode) {
  const board::PieceCode types[6] = {board::Pawn, board::Knight, board::Bishop,
                                     board::Rook, board::Queen,  board::King};
  for (int t = 0; t < 6; ++t) {
    for (int colour = 0; colour < 2; ++colour) {
      // The type bit and the colour bit together form the code, with colour 0 for Black and 1 for
      // White.
      const auto code = static_cast<board::PieceCode>(types[t] | colour);
      EXPECT_EQ(board::TypeIndex(code), t);
      EXPECT_EQ(board::GetEvalTable(code), &board::weights.evalTables[t][colour][0]) << "code " << int(code);
    }
  }
  // Bare numbers fix the encoding itself: 3 is the pawn bit 2 plus the White bit, and 64 is the
  // king bit with the colour bit clear.
  EXPECT_EQ(board::GetEvalTable(3), &board::weights.evalTables[0][1][0]);
  EXPECT_EQ(board::GetEvalTable(64), &board::weights.evalTables[5][0][0]);
  // The lowest type bit decides.
  EXPECT_EQ(board::TypeIndex(board::Bishop | board::Rook), 2);
}

// A code without a type bit produces a message and a table of zeros, not a null pointer, so a
// caller can still index the result over the whole board range.
TEST_F(EvalValuesTest, GetEvalTableReportsCodesWithoutTypeBit) {
  for (board::PieceCode code : {board::PieceCode{0}, board::PieceCode{1}, board::OffBoard}) {
    EXPECT_EQ(board::TypeIndex(code), -1);
    // Capturing has to start before the look-up, because the message is printed during that call.
    testing::internal::CaptureStdout();
    const int16_t* table = board::GetEvalTable(code);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "ERROR: wrong piece " + std::to_string(code) + " in GetEvalTable\n");
    ASSERT_NE(table, nullptr);
    for (int i = 0; i < board::SquareLimit; ++i) EXPECT_EQ(table[i], 0) << "index " << i;
  }
}

// Samples spread over the tables catch a swapped colour or a board listed upside down. Many White
// and Black samples mirror each other through rank 9 - r, such as the pawn's 50 on e2 and e7 or
// the bishop's 14 on g5 and g4. Knight and king have one table for both colours.
TEST_F(EvalValuesTest, SourceTablesHoldTheListedValues) {
  struct Case {
    eval::SourceTableId table;
    int file, rank, value;
  };
  const Case cases[] = {
      {eval::WhitePawnMiddle, 1, 8, 0},     {eval::WhitePawnMiddle, 6, 7, 30},
      {eval::WhitePawnMiddle, 8, 6, -10},   {eval::WhitePawnMiddle, 5, 2, 50},
      {eval::WhitePawnMiddle, 1, 4, 36},    {eval::BlackPawnMiddle, 1, 3, 30},
      {eval::BlackPawnMiddle, 2, 3, 0},     {eval::BlackPawnMiddle, 3, 2, 20},
      {eval::BlackPawnMiddle, 1, 4, 0},     {eval::BlackPawnMiddle, 5, 7, 50},
      {eval::WhitePawnEnd, 1, 1, 50},       {eval::WhitePawnEnd, 5, 6, 25},
      {eval::WhitePawnEnd, 8, 8, 0},        {eval::BlackPawnEnd, 8, 8, 50},
      {eval::BlackPawnEnd, 5, 3, 25},       {eval::BlackPawnEnd, 1, 1, 0},
      {eval::KnightTable, 1, 1, -16},       {eval::KnightTable, 8, 8, -16},
      {eval::KnightTable, 6, 6, 7},         {eval::KnightTable, 2, 2, -3},
      {eval::WhiteBishopTable, 1, 8, 13},   {eval::WhiteBishopTable, 4, 1, 4},
      {eval::WhiteBishopTable, 7, 5, 14},   {eval::BlackBishopTable, 1, 1, 13},
      {eval::BlackBishopTable, 4, 8, 4},    {eval::BlackBishopTable, 7, 4, 14},
      {eval::WhiteRookTable, 1, 1, 0},      {eval::WhiteRookTable, 4, 1, 30},
      {eval::WhiteRookTable, 1, 2, 8},      {eval::WhiteRookTable, 8, 8, 30},
      {eval::BlackRookTable, 1, 8, 0},      {eval::BlackRookTable, 8, 7, 8},
      {eval::BlackRookTable, 3, 6, 2},      {eval::BlackRookTable, 1, 1, 30},
      {eval::WhiteQueenTable, 4, 8, 80},    {eval::WhiteQueenTable, 3, 6, 16},
      {eval::WhiteQueenTable, 1, 1, 0},     {eval::WhiteQueenTable, 6, 5, 8},
      {eval::BlackQueenTable, 4, 1, 80},    {eval::BlackQueenTable, 3, 3, 16},
      {eval::BlackQueenTable, 8, 8, 0},     {eval::BlackQueenTable, 6, 4, 8},
      {eval::KingTable, 1, 1, 10},          {eval::KingTable, 8, 8, 10},
      {eval::KingTable, 5, 4, 110},         {eval::KingTable, 4, 3, 160},
      {eval::KingTable, 5, 6, 160},
  };
  for (const Case& c : cases) {
    const int s = SquareAt(c.file, c.rank);
    EXPECT_EQ(eval::unscaledSourceTable[c.table][s], c.value)
        << "table " << c.table << " square " << char('a' + c.file - 1) << c.rank;
    // After the reset in SetUp the working copy must equal the constant table, since no scaling
    // has run yet.
    EXPECT_EQ(eval::values.sourceTable[c.table][s], c.value);
  }
  for (int t = 0; t < eval::SourceTableCount; ++t) {
    for (int i = 0; i < board::SquareLimit; ++i) {
      // The index range is wider than the 64 squares. The entries in between must be 0 so that a
      // whole-table comparison or scaling finds nothing there.
      if (!board::IsPlayingSquare(i)) {
        EXPECT_EQ(eval::unscaledSourceTable[t][i], 0) << "table " << t << " index " << i;
      }
    }
  }
}

// Start position, middle game: each side's positional sum is 707 with the pawn rank terms added.
TEST_F(EvalValuesTest, StartPositionSumsCrossCheckTheTables) {
  const auto& s = eval::unscaledSourceTable;
  // Adds up the eight pieces of one back rank in file order, a to h. Knight and king tables are
  // shared, so only the other three are passed in.
  auto backRank = [&](int rank, eval::SourceTableId bishop, eval::SourceTableId rook,
                      eval::SourceTableId queen) {
    return s[rook][SquareAt(1, rank)] + s[eval::KnightTable][SquareAt(2, rank)] + s[bishop][SquareAt(3, rank)] +
           s[queen][SquareAt(4, rank)] + s[eval::KingTable][SquareAt(5, rank)] + s[bishop][SquareAt(6, rank)] +
           s[eval::KnightTable][SquareAt(7, rank)] + s[rook][SquareAt(8, rank)];
  };
  int white = backRank(1, eval::WhiteBishopTable, eval::WhiteRookTable, eval::WhiteQueenTable);
  int black = backRank(8, eval::BlackBishopTable, eval::BlackRookTable, eval::BlackQueenTable);
  for (int f = 1; f <= 8; ++f) {
    // The rank term is 54 - 6 * 2 = 42 for White on rank 2, and 6 * 7 = 42 for Black on rank 7.
    // The eight pawns thus add 336 to either side's sum.
    white += s[eval::WhitePawnMiddle][SquareAt(f, 2)] + 54 - 6 * 2;
    black += s[eval::BlackPawnMiddle][SquareAt(f, 7)] + 6 * 7;
  }
  EXPECT_EQ(white, 707);
  EXPECT_EQ(black, 707);
}

// Scaling divides the king table and the engine's own pawn table for the phase, and in the endgame
// the engine's rook table too. The rest must keep their unscaled values.
TEST_F(EvalValuesTest, ScaleSourceTablesDividesTheChosenTables) {
  using eval::SourceTableId;
  struct Case {
    const char* name;
    bool endgame;
    uint8_t side;
    SourceTableId chosen[3];
    // Says how many entries of the list count. A shorter list leaves its last slot at 0, which is
    // itself a table index and would otherwise be taken as chosen.
    int count;
  };
  const Case cases[] = {
      {"middle game, engine White", false, 1, {eval::WhitePawnMiddle, eval::KingTable}, 2},
      {"middle game, engine Black", false, 0, {eval::BlackPawnMiddle, eval::KingTable}, 2},
      {"endgame, engine White", true, 1, {eval::WhitePawnEnd, eval::WhiteRookTable, eval::KingTable}, 3},
      {"endgame, engine Black", true, 0, {eval::BlackPawnEnd, eval::BlackRookTable, eval::KingTable}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eval::values = eval::Values{};
    board::weights = board::Weights{};
    eval::values.endgameReached = c.endgame;
    eval::values.engineColour = c.side;

    // The divisor is 1000 / 80, cut from 12.5 to 12.
    eval::ScaleSourceTables(80);  // divisor 12
    int16_t once[eval::SourceTableCount][board::SquareLimit];
    std::memcpy(once, eval::values.sourceTable.data(), sizeof once);
    // The second run must start from the unscaled tables again. Dividing the scaled entry would
    // turn the king's 110 / 12 = 9 into 9 / 12 = 0.
    eval::ScaleSourceTables(80);
    EXPECT_EQ(std::memcmp(once, eval::values.sourceTable.data(), sizeof once), 0)
        << "a second run changed the tables";

    EXPECT_EQ(eval::values.sourceTable[eval::KingTable][SquareAt(5, 4)], 9);  // 110 / 12
    for (int t = 0; t < eval::SourceTableCount; ++t) {
      bool chosen = false;
      for (int k = 0; k < c.count; ++k) chosen = chosen || c.chosen[k] == t;
      for (int i = 0; i < board::SquareLimit; ++i) {
        const int unscaled = eval::unscaledSourceTable[t][i];
        // Checks each entry of each table, chosen or not. The assertion ends the test at the first
        // mismatch, since one wrong divisor would otherwise report a whole table.
        ASSERT_EQ(eval::values.sourceTable[t][i], chosen ? unscaled / 12 : unscaled)
            << "table " << t << " index " << i;
      }
    }
  }
}

TEST_F(EvalValuesTest, ScaleSourceTablesPawnValues) {
  eval::values.engineColour = 1;
  // Divisor 4: negative entries truncate toward zero.
  eval::ScaleSourceTables(250);
  EXPECT_EQ(eval::values.sourceTable[eval::WhitePawnMiddle][SquareAt(6, 6)], -2);
  // The king's 110 divided by 4 gives 27.5, cut to 27.
  EXPECT_EQ(eval::values.sourceTable[eval::KingTable][SquareAt(5, 4)], 27);

  // Without an argument the White pawn's piece value is used.
  board::weights.pieceValue[board::White | board::Pawn] = 100;  // divisor 10
  // A different Black value shows which pawn is read: 500 would give the divisor 2 and the entry
  // 55 instead of 110 / 10 = 11.
  board::weights.pieceValue[board::Black | board::Pawn] = 500;
  eval::ScaleSourceTables();
  EXPECT_EQ(eval::values.sourceTable[eval::KingTable][SquareAt(5, 4)], 11);

  // No usable divisor: the tables are the unscaled ones, even after an earlier scaling.
  for (int pawnValue : {0, -5, 1001}) {
    SCOPED_TRACE(pawnValue);
    // Scales first, so that the next call has to restore the tables; one that merely returned
    // early would leave the divided entries and fail.
    eval::ScaleSourceTables(80);
    eval::ScaleSourceTables(pawnValue);
    EXPECT_EQ(std::memcmp(eval::values.sourceTable.data(), eval::unscaledSourceTable,
                          sizeof eval::values.sourceTable),
              0);
  }
}

// Default-constructed objects carry the start values, so plain assignment is a full reset. The
// test first moves settings, weights and tables away from those values, because a field that still
// held its default would prove nothing.
TEST_F(EvalValuesTest, ResetRestoresStartValues) {
  eval::values.middleGameValues.pawn = 160;
  eval::values.endgameValues.king = 1;
  board::weights.captureTerm = 40;
  board::weights.castleBonus = 10;
  eval::values.rookBonus = true;
  eval::values.bishopBonus = false;
  eval::values.bishopBonusDouble = true;
  eval::InitPieceValues();
  // Makes the working source tables differ from the unscaled ones before the reset.
  eval::ScaleSourceTables(80);
  board::weights.evalTables[3][1][SquareAt(1, 1)] = 7;

  eval::values = eval::Values{};
  board::weights = board::Weights{};
  EXPECT_EQ(eval::values.middleGameValues.pawn, 80);
  EXPECT_EQ(eval::values.endgameValues.king, 3200);
  EXPECT_EQ(board::weights.captureTerm, 1);
  EXPECT_EQ(board::weights.castleBonus, 80);
  EXPECT_FALSE(eval::values.rookBonus);
  EXPECT_TRUE(eval::values.bishopBonus);
  EXPECT_FALSE(eval::values.bishopBonusDouble);
  // Piece values are 0 after a reset, not the start settings; InitPieceValues has to run before
  // they can be used.
  for (int code = 0; code < 128; ++code) EXPECT_EQ(board::weights.pieceValue[code], 0);
  EXPECT_EQ(std::memcmp(eval::values.sourceTable.data(), eval::unscaledSourceTable,
                        sizeof eval::values.sourceTable),
            0);
  // The built tables are emptied as well, so they need a new build before they hold positional
  // values.
  EXPECT_EQ(board::weights.evalTables[3][1][SquareAt(1, 1)], 0);
}

}  // namespace
