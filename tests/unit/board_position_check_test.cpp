// The position's self-check: what passes (edited positions with taken kings included), that every
// kind of disagreement is found, the account of the sums, and the asserts that use it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "board/attacks.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/position_check.h"
#include "config/new_game.h"
#include "eval/evaluate.h"
#include "eval/values.h"
#include "test_support.h"

namespace {

using namespace board;
using testing_support::Sq;

// Plays the generated move from -> to; false when there is none.
bool Play(const char* from, const char* to) {
  Move* list = nullptr;
  int count = 0;
  GenerateMoves(list, count);
  bool played = false;
  for (int i = 0; i < count && !played; ++i)
    if (list[i].from == Sq(from) && list[i].to == Sq(to)) {
      MakeMove(list[i]);
      played = true;
    }
  if (count > 0) ReleaseMoveList(list);
  return played;
}

void SetUpFen(const char* fen) {
  testing_support::EmptyBoard();
  char error[128];
  ASSERT_TRUE(config::SetUpFromFen(fen, error, sizeof error)) << error;
  eval::BuildEvalTables();
}

TEST(PositionCheck, PlayedAndEditedPositionsPass) {
  testing_support::StartPosition();
  EXPECT_STREQ(PositionInconsistency(), nullptr);
  ASSERT_TRUE(Play("e2", "e4"));  // an en-passant square
  EXPECT_STREQ(PositionInconsistency(), nullptr);

  // Two White kings (edit mode takes them); Black takes the one kingSquare does not name, which
  // leaves White a king and no king square until the capture is taken back.
  testing_support::EmptyBoard();
  PlacePiece(White | King, Sq("h1"));
  PlacePiece(White | King, Sq("a1"));
  PlacePiece(Black | King, Sq("e8"));
  PlacePiece(Black | Rook, Sq("h8"));
  SetSideToMove(Black);
  EXPECT_STREQ(PositionInconsistency(), nullptr);
  ASSERT_TRUE(Play("h8", "h1"));
  EXPECT_EQ(position.kingSquare[White], 0);
  EXPECT_STREQ(PositionInconsistency(), nullptr);
  UnmakeMove();
  EXPECT_STREQ(PositionInconsistency(), nullptr);
}

// Moves a piece as no move does: cells, list, king square and key follow, nothing else.
void Shift(const char* from, const char* to) {
  const Square f = Sq(from), t = Sq(to);
  const PieceCode p = board::position.board[f];
  board::position.board[t] = p;
  board::position.board[f] = 0;
  position.pieceList[p & 1][position.listSlot[f]].square = t;
  position.listSlot[t] = position.listSlot[f];
  if (p & King) position.kingSquare[p & 1] = t;
  const HashKey* keys = board::GetHashTable(p);
  history.hashKeys[history.gamePly].lo ^= keys[f].lo ^ keys[t].lo;
  history.hashKeys[history.gamePly].hi ^= keys[f].hi ^ keys[t].hi;
}

TEST(PositionCheck, EveryKindOfDisagreementIsFound) {
  struct Case {
    const char* fen;
    std::function<void()> spoil;
    const char* found;  // a word of the answer
  };
  const char* const bare = "4k3/8/8/8/8/8/8/4K3 b - - 0 1";
  const Case cases[] = {
      {StartFen, [] { history.gamePly = HistoryPlies; }, "ply"},
      {StartFen, [] { board::position.board[SquareAt(0, 4)] = 0; }, "border"},
      {StartFen, [] { board::position.board[Sq("e4")] = Pawn | Knight; }, "piece code"},
      {StartFen, [] { position.pieceList[White][3].square = Sq("e4"); }, "another piece"},
      {StartFen, [] { position.pieceList[White][3].piece ^= 1; }, "colour"},
      {StartFen, [] { position.listSlot[position.pieceList[Black][2].square] = 5; }, "listSlot"},
      {StartFen, [] { board::position.board[Sq("e4")] = White | Knight; }, "missing"},
      {StartFen, [] { --position.pieceCount[Black]; }, "missing"},
      {StartFen, [] { position.kingSquare[White] = Sq("d1"); }, "kingSquare"},
      {StartFen, [] { position.kingSquare[Black] = 0; }, "kingSquare"},
      {bare, [] { SetCastlingRights(4); }, "castling"},
      {"4k2r/8/8/8/8/8/8/4K3 b k - 0 1", [] { Shift("e8", "f8"); }, "castling"},
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", [] { Shift("a1", "a2"); }, "castling"},
      {bare, [] { history.enPassantSquare[0] = Sq("e3"); }, "en-passant"},
      {bare, [] { history.enPassantSquare[0] = Sq("e4"); }, "en-passant"},
      {StartFen, [] { history.hashKeys[0].hi ^= 1; }, "key"},
      {StartFen, [] { position.sideToMove = Black; }, "key"},
      {StartFen, [] { position.pieceMap[White | Knight] ^= 1; }, "square sets"},
      {StartFen, [] { position.colourMap[Black] = 0; }, "square sets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + ", expecting: " + c.found);
    SetUpFen(c.fen);
    ASSERT_STREQ(PositionInconsistency(), nullptr);
    c.spoil();
    const char* answer = PositionInconsistency();
    ASSERT_NE(answer, nullptr);
    EXPECT_NE(std::string(answer).find(c.found), std::string::npos) << answer;
    history.gamePly = 0;
  }
}

#ifndef NDEBUG

// Material and positional sums keep what they hold when piece values change, pieces are placed or
// castling bonuses and capture terms come in; the account follows, a real slip still shows.
TEST(PositionCheck, SumsFollowTheirAccount) {
  SetUpFen("r3k2r/8/8/8/3p4/8/4P3/R3K2R w KQkq - 0 1");
  board::weights.captureTerm = 40;
  eval::values.rookBonus = true;  // the rooks' value changes under them
  eval::InitPieceValues();
  EXPECT_STREQ(PositionInconsistency(), nullptr);
  PlacePiece(White | Knight, Sq("b5"));  // no table entry added
  EXPECT_STREQ(PositionInconsistency(), nullptr);
  ASSERT_TRUE(Play("e1", "g1"));
  ASSERT_TRUE(Play("d4", "d3"));
  ASSERT_TRUE(Play("e2", "d3"));
  eval::RecomputePositionalSums();
  EXPECT_STREQ(PositionInconsistency(), nullptr);
  UnmakeMove();
  UnmakeMove();
  UnmakeMove();
  EXPECT_STREQ(PositionInconsistency(), nullptr);

  ++position.material[White];
  EXPECT_NE(PositionInconsistency(), nullptr);
  --position.material[White];
  position.positionalSum[Black] = static_cast<int16_t>(position.positionalSum[Black] + 1);
  EXPECT_NE(PositionInconsistency(), nullptr);
}

// A move made or taken back checks the position it leaves.
TEST(PositionCheckDeathTest, MovesCheckThePositionTheyLeave) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SetUpFen(StartFen);
  EXPECT_DEATH(
      {
        history.hashKeys[0].lo ^= 1;
        Play("e2", "e4");
      },
      "IsPositionConsistent");
  ASSERT_TRUE(Play("e2", "e4"));
  EXPECT_DEATH(
      {
        ++position.material[Black];
        UnmakeMove();
      },
      "IsPositionConsistent");
}

// The tactical generator wants the checks and pins of the position as it stands, the king test
// that analysis and a lifted king.
TEST(PositionCheckDeathTest, AnalysisUsersWantItCurrent) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SetUpFen(StartFen);
  EXPECT_DEATH(
      {
        FindChecksAndPins();
        Play("e2", "e4");
        Move* list = nullptr;
        int count = 0;
        GenerateTacticalMoves(list, count);
      },
      "ChecksAndPinsAreCurrent");
  EXPECT_DEATH(
      {
        FindChecksAndPins();
        KingHasDiagonalOrCastle();
      },
      "KingIsLifted");
}

#endif

}  // namespace
