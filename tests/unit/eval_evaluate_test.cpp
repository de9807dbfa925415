// Endgame switch, pre-search census, evaluation-table build and static evaluation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "driver/state.h"
#include "eval/evaluate.h"
#include "eval/values.h"
#include "test_support.h"

namespace {

using board::Black;
using board::SquareAt;
using board::White;

// Checks the evaluation code by setting up small positions and comparing flags, piece values and
// scores with figures worked out by hand. A test places pieces from letter strings, or writes
// material and sums straight into the board globals, then sets the switches in eval::values and
// runs the census, the table build or the static evaluation. The census turns piece counts into
// bonus flags, piece values and scaled source tables; the build turns source tables into
// per-colour tables and positional sums, which the static evaluation reads. All of this lives in
// globals, so the order within a test matters: position first, then switches, then the call under
// test.
board::PieceCode TypeOfLetter(char c) {
  switch (c) {
    case 'P': return board::Pawn;
    case 'N': return board::Knight;
    case 'B': return board::Bishop;
    case 'R': return board::Rook;
    // A queen needs no case of its own. Every other character ends here too, even a 'K', so the
    // strings must list pieces besides the king.
    default: return board::Queen;
  }
}

// Kings on e1 and e8; White's other pieces fill a2.. then a3.., Black's a7.. then a6...
void Position(const char* white, const char* black) {
  // Clears the board and, as the lone-pawn test shows, puts the start piece values back. Callers
  // therefore set their switches and values after calling Position, or they would be lost.
  testing_support::EmptyBoard();
  board::PlacePiece(White | board::King, SquareAt(5, 1));
  board::PlacePiece(Black | board::King, SquareAt(5, 8));
  // The column comes from i % 8 and the rank from i / 8: in "RRBB" the second B has i = 3 and
  // lands on d2, while a ninth piece (i = 8) would go to a3.
  for (int i = 0; white[i] != '\0'; ++i)
    board::PlacePiece(static_cast<board::PieceCode>(White | TypeOfLetter(white[i])),
                      SquareAt(i % 8 + 1, 2 + i / 8));
  // Black fills downwards from rank 7, so short lists leave the ranks between the two sides empty.
  for (int i = 0; black[i] != '\0'; ++i)
    board::PlacePiece(static_cast<board::PieceCode>(Black | TypeOfLetter(black[i])),
                      SquareAt(i % 8 + 1, 7 - i / 8));
}

class EvalEvaluateTest : public ::testing::Test {
 protected:
  // The census sets its flags and does not take them back, so a flag left by an earlier test would
  // change the result of the next one.
  void SetUp() override {
    testing_support::ResetEngine();
    eval::censusFlags = eval::CensusFlags{};
  }
  // Resets again afterwards because the globals outlive the fixture and other tests in the same
  // program read them.
  void TearDown() override {
    testing_support::ResetEngine();
    eval::censusFlags = eval::CensusFlags{};
  }
};

TEST_F(EvalEvaluateTest, StartPositionIsBalancedWithUnscaledTables) {
  testing_support::StartPosition();
  // A pawn value of 0 gives no usable divisor, which leaves the source tables unscaled. It must
  // come before the build, which reads those tables.
  eval::ScaleSourceTables(0);
  eval::BuildEvalTables();
  EXPECT_EQ(board::position.positionalSum[White], 707);
  EXPECT_EQ(board::position.positionalSum[Black], 707);
  // A balanced position has to score 0 for both movers; a term counted for one colour alone would
  // show up here.
  for (uint8_t side : {White, Black}) {
    board::position.sideToMove = side;
    EXPECT_EQ(eval::StaticEvaluation(), 0);
  }
}

// The score is material difference plus positional difference, own side minus other side: 3700 -
// 3200 + 10 - 30 = 480 for White and the negation for Black. The result is narrowed to 16 bits, so
// a large difference changes sign.
TEST_F(EvalEvaluateTest, StaticEvaluationIsFromTheSideToMoveAndSixteenBit) {
  testing_support::EmptyBoard();
  board::position.material[White] = 3200 + 500;
  board::position.material[Black] = 3200;
  board::position.positionalSum[White] = 10;
  board::position.positionalSum[Black] = 30;
  board::position.sideToMove = White;
  EXPECT_EQ(eval::StaticEvaluation(), 480);
  board::position.sideToMove = Black;
  EXPECT_EQ(eval::StaticEvaluation(), -480);
  board::position.material[Black] = 40000;  // 40000 - 3700 + 20 = 36320 wraps to 36320 - 65536
  EXPECT_EQ(eval::StaticEvaluation(), 36320 - 65536);
}

// A pawn entry is its source entry plus a rank term. In the middle game the term is 54 - 6 * rank
// for White and 6 * rank for Black, so e2 gives 50 + 42 = 92. In the endgame the two formulas
// change places: White on e6 gets 25 + 36 = 61, and Black on e3 gets 25 + 54 - 18 = 61. The other
// pieces take their source entry unchanged.
TEST_F(EvalEvaluateTest, BuildEvalTablesAppliesRankTermsAndColourTables) {
  struct Case {
    const char* name;
    bool endgame;
    board::PieceCode piece;
    board::Square square;
    int expected;
  };
  const Case cases[] = {
      {"White pawn e2", false, White | board::Pawn, SquareAt(5, 2), 92},
      {"White pawn e7", false, White | board::Pawn, SquareAt(5, 7), 18},
      {"Black pawn e7", false, Black | board::Pawn, SquareAt(5, 7), 92},
      {"Black pawn a3", false, Black | board::Pawn, SquareAt(1, 3), 48},
      {"endgame White pawn e6", true, White | board::Pawn, SquareAt(5, 6), 61},
      {"endgame Black pawn e3", true, Black | board::Pawn, SquareAt(5, 3), 61},
      {"endgame White pawn a1", true, White | board::Pawn, SquareAt(1, 1), 56},
      {"White knight b1", false, White | board::Knight, SquareAt(2, 1), -10},
      {"Black knight c6", false, Black | board::Knight, SquareAt(3, 6), 16},
      {"White bishop c8", false, White | board::Bishop, SquareAt(3, 8), 10},
      {"Black bishop c8", false, Black | board::Bishop, SquareAt(3, 8), 6},
      {"White rook a7", false, White | board::Rook, SquareAt(1, 7), 30},
      {"Black rook a7", false, Black | board::Rook, SquareAt(1, 7), 8},
      {"White queen d8", false, White | board::Queen, SquareAt(4, 8), 80},
      {"Black queen d1", false, Black | board::Queen, SquareAt(4, 1), 80},
      {"White king d6", true, White | board::King, SquareAt(4, 6), 160},
      {"Black king a8", true, Black | board::King, SquareAt(1, 8), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::EmptyBoard();
    // Must be set before the build, since it selects the pawn tables and the direction of the rank
    // terms.
    eval::values.endgameReached = c.endgame;
    eval::ScaleSourceTables(0);
    board::weights.evalTables[0][White][0] = 99;  // stale entries off the board are cleared
    eval::BuildEvalTables();
    // The look-up goes by the full piece code, so the colour bit picks the table: a rook on a7 is
    // worth 30 for White but 8 for Black.
    EXPECT_EQ(board::GetEvalTable(c.piece)[c.square], c.expected);
    EXPECT_EQ(board::weights.evalTables[0][White][0], 0);
  }
}

// One pawn on the whole board doubles the pawn value of both phases, and the pawnsDoubled flag
// keeps a later census from doubling again. Scaling uses the doubled value: 1000 / 160 = 6 turns
// the entry 52 into 8, and 1000 / 200 = 5 turns 50 into 10.
TEST_F(EvalEvaluateTest, LonePawnDoublesPawnValuesOnceAndScalesWithTheNewValue) {
  struct Case {
    const char* name;
    bool endgame;
    eval::SourceTableId table;
    board::Square square;
    int scaled;  // entry divided by 1000 / doubled pawn value of the phase
  };
  // Engine Black: middle game 80 -> 160 gives q = 6; endgame 100 -> 200 gives q = 5.
  const Case cases[] = {
      {"middle game", false, eval::BlackPawnMiddle, SquareAt(1, 7), 52 / 6},
      {"endgame", true, eval::BlackPawnEnd, SquareAt(1, 8), 50 / 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the flag from the previous case would suppress the doubling that this case
    // expects.
    eval::censusFlags = eval::CensusFlags{};
    Position("P", "");
    // Gives the endgame pawn a value different from the middle game's 80, so that a mix-up of the
    // phases shows in the results.
    eval::values.endgameValues.pawn = 100;
    eval::values.endgameReached = c.endgame;
    eval::PreSearchEvaluation();
    EXPECT_TRUE(eval::censusFlags.pawnsDoubled);
    EXPECT_EQ(eval::values.middleGameValues.pawn, 160);
    EXPECT_EQ(eval::values.endgameValues.pawn, 200);
    // The piece value follows the current phase, although both phases' settings were doubled.
    EXPECT_EQ(board::weights.pieceValue[White | board::Pawn], c.endgame ? 200 : 160);
    EXPECT_EQ(eval::values.sourceTable[c.table][c.square], c.scaled);

    eval::PreSearchEvaluation();  // a second lone-pawn census leaves the values alone
    EXPECT_EQ(eval::values.middleGameValues.pawn, 160);
    EXPECT_EQ(eval::values.endgameValues.pawn, 200);
  }
  eval::censusFlags = eval::CensusFlags{};
  // One pawn on each side makes two in total, so nothing is doubled. The expected 80 after an
  // earlier 160 also shows that setting up a position restores the start value.
  Position("P", "P");
  eval::PreSearchEvaluation();
  EXPECT_FALSE(eval::censusFlags.pawnsDoubled);
  EXPECT_EQ(eval::values.middleGameValues.pawn, 80);
}

TEST_F(EvalEvaluateTest, CaptureTermIsSetByTheFirstCensus) {
  testing_support::StartPosition();
  EXPECT_EQ(board::weights.captureTerm, 1);
  eval::PreSearchEvaluation();
  EXPECT_EQ(board::weights.captureTerm, 40);
}

// When the engine's side has fewer pieces of some type than the other side, its rooks and bishops
// are counted again: two rooks set the rook bonus, two bishops the bishop bonus, and fewer than
// two clear them. With equal counts the flags stay as they were. The double bishop bonus is set in
// the cases with fewer queens, not in those with fewer rooks or knights.
TEST_F(EvalEvaluateTest, BonusFlagsFollowOwnAndOtherCounts) {
  struct Case {
    const char* name;
    uint8_t engine;
    const char* white;
    const char* black;
    // Flags before the census. Starting some cases with true and others with false tells a flag
    // that was written from one that was kept.
    bool startRook, startBishop, startDouble;
    bool rook, bishop, bishopDouble;
    // Half a pawn is 40, so a rook bonus gives 500 + 40 = 540, a bishop bonus 325 + 40 = 365 and
    // the double bonus 325 + 80 = 405.
    int rookValue, bishopValue;
  };
  const Case cases[] = {
      {"fewer queens, two rooks and bishops", White, "RRBB", "Q", false, true, false,
       true, true, true, 540, 405},
      {"fewer queens seen from Black", Black, "Q", "RRBB", false, true, false,
       true, true, true, 540, 405},
      {"fewer queens, one bishop clears both bishop flags", White, "RRB", "Q", false, true, false,
       true, false, false, 540, 325},
      {"fewer bishops, two rooks", White, "RR", "B", false, true, false,
       true, false, false, 540, 325},
      {"fewer rooks, two bishops", White, "BB", "R", false, false, false,
       false, true, false, 500, 365},
      {"fewer knights, two bishops", Black, "N", "BB", false, false, false,
       false, true, false, 500, 365},
      {"one rook clears the rook bonus", White, "R", "Q", true, true, true,
       false, false, false, 500, 325},
      {"equal material keeps the flags", White, "RRBB", "RRBB", false, true, false,
       false, true, false, 500, 365},
      {"fewer queens keeps set flags", White, "RRBB", "RBQ", true, true, true,
       true, true, true, 540, 405},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Position(c.white, c.black);
    // Decides whose counts are the engine's own; the same material seen from the other colour
    // would give other flags.
    eval::values.engineColour = c.engine;
    eval::values.rookBonus = c.startRook;
    eval::values.bishopBonus = c.startBishop;
    eval::values.bishopBonusDouble = c.startDouble;
    eval::PreSearchEvaluation();
    EXPECT_EQ(eval::values.rookBonus, c.rook);
    EXPECT_EQ(eval::values.bishopBonus, c.bishop);
    EXPECT_EQ(eval::values.bishopBonusDouble, c.bishopDouble);
    // The rook is read for Black and the bishop for White whichever side the engine has, since the
    // bonuses go into the values of both colours.
    EXPECT_EQ(board::weights.pieceValue[Black | board::Rook], c.rookValue);
    EXPECT_EQ(board::weights.pieceValue[White | board::Bishop], c.bishopValue);
  }
}

// Insufficient material needs the endgame phase and at most one minor piece beside the kings; a
// pawn or a rook rules it out. The futile flag is independent of the phase and depends on the side
// in one pairing: rook against bishop counts with the rook on White's side, but not the other way
// round.
TEST_F(EvalEvaluateTest, DrawFlagsFromTheCensus) {
  struct Case {
    const char* name;
    const char* white;
    const char* black;
    bool claim, endgame;
    bool insufficient, futile;
  };
  const Case cases[] = {
      {"K v K", "", "", true, true, true, false},
      {"KB v K", "B", "", true, true, true, false},
      {"K v KN", "", "N", true, true, true, false},
      {"KP v K", "P", "", true, true, false, false},
      {"KR v K", "R", "", true, true, false, false},
      {"K v K without the claim switch", "", "", false, true, false, false},
      {"K v K in the middle game", "", "", true, false, false, false},
      {"KR v KR", "R", "R", false, false, false, true},
      {"KR v KR with the claim switch", "R", "R", true, true, false, true},
      {"KR v KB", "R", "B", false, false, false, true},
      {"KB v KR", "B", "R", false, false, false, false},
      {"KN v KN", "N", "N", false, false, false, true},
      {"KNN v K", "NN", "", false, false, false, true},
      {"K v KNN", "", "NN", false, false, false, true},
      {"KBN v K", "BN", "", false, false, false, false},
      {"KRR v KRR", "RR", "RR", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Position(c.white, c.black);
    // Follows Position, which would otherwise undo it, and precedes the census, which reads it.
    eval::values.endgameReached = c.endgame;
    const eval::DrawFlags found = eval::PreSearchEvaluation();
    // The claim itself is the engine's turn's: it claims only with the switch on.
    EXPECT_EQ(c.claim && found.insufficientMaterial, c.insufficient);
    EXPECT_EQ(found.futilePosition, c.futile);
  }
}

// A bare king and a king with pawns are separate flags: in K v KPP White has only the first and
// Black only the second. A knight beside the pawn prevents both.
TEST_F(EvalEvaluateTest, MaterialFlagsAreOnlyEverSet) {
  struct Case {
    const char* name;
    const char* white;
    const char* black;
    bool bare[2], pawnsOnly[2];  // [Black, White]
  };
  const Case cases[] = {
      {"K v KPP", "", "PP", {false, true}, {true, false}},
      {"KPN v KP", "PN", "P", {false, false}, {true, false}},
      {"KQ v K", "Q", "", {true, false}, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eval::censusFlags = eval::CensusFlags{};
    Position(c.white, c.black);
    eval::PreSearchEvaluation();
    // The colour codes are the array indexes, Black 0 and White 1, which is why the expected pairs
    // list Black first.
    for (int colour : {Black, White}) {
      EXPECT_EQ(eval::censusFlags.bareKing[colour], c.bare[colour]) << "colour " << colour;
      EXPECT_EQ(eval::censusFlags.kingAndPawnsOnly[colour], c.pawnsOnly[colour]) << "colour " << colour;
    }
  }
  // Adding pieces afterwards leaves the flags of the last case set.
  board::PlacePiece(Black | board::Queen, SquareAt(4, 5));
  eval::PreSearchEvaluation();
  EXPECT_TRUE(eval::censusFlags.bareKing[Black]);
}

// Each side's material may be at most 5000, the limit included. The comparison is unsigned, so -1
// becomes 4294967295 and counts as far above the limit. Analysis mode or a switch already made
// blocks it as well.
TEST_F(EvalEvaluateTest, EndgameSwitchBoundaries) {
  struct Case {
    const char* name;
    int32_t white, black;
    bool analyze, reached;
    bool due;
  };
  const Case cases[] = {
      {"both at 5000", 5000, 5000, false, false, true},
      {"White above", 5001, 5000, false, false, false},
      {"Black above", 5000, 5001, false, false, false},
      {"negative compares as unsigned", -1, 3200, false, false, false},
      {"analysis blocks it", 3200, 3200, true, false, false},
      {"already reached", 3200, 3200, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::EmptyBoard();
    board::position.material[White] = c.white;
    board::position.material[Black] = c.black;
    eval::values.endgameReached = c.reached;
    EXPECT_EQ(eval::EndgameSwitchDue(c.analyze), c.due);
  }
}

// Applying the switch sets endgameReached, which makes the check on the second turn false. The
// caller has to ask first, as the loop does.
TEST_F(EvalEvaluateTest, EndgameNoticeIsPrintedOnce) {
  testing_support::EmptyBoard();
  board::position.material[White] = board::position.material[Black] = 3200;
  testing::internal::CaptureStdout();
  for (int turn = 0; turn < 2; ++turn) {
    if (eval::EndgameSwitchDue(false)) eval::ApplyEndgameSwitch();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n[OrVanti] endgame reached\n");
  EXPECT_TRUE(eval::values.endgameReached);
}

}  // namespace
