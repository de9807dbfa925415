// Black to move twice in a row, as "go" and "analyze" with startWithBlack give it: they hand Black
// the move (SetSideToMove) without touching the moves played. Moves generated, made and taken back
// stay exact.
// (Both faults were found by fuzzing the command loop.)
#include <gtest/gtest.h>

#include <cstring>

#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/position_check.h"
#include "test_support.h"

namespace {

using board::SquareAt;

// Plays the legal move from -> to of the side to move into *made; false when there is none.
bool Play(board::Square from, board::Square to, board::Move* made = nullptr) {
  board::Move* list = nullptr;
  int count = 0;
  board::GenerateMoves(list, count);
  bool played = false;
  for (int i = 0; i < count && !played; ++i) {
    if (list[i].from != from || list[i].to != to) continue;
    board::MakeMove(list[i]);
    if (made != nullptr) *made = list[i];
    played = true;
  }
  if (count > 0) board::ReleaseMoveList(list);
  return played;
}

// With the texts deferred or not, taken back by the stored move or by the caller's: the second
// take-back finds Black's piece with Black to move, so it may not take the mover to be the side
// not to move.
TEST(SideFlip, TwoBlackMovesInARowAreTakenBackExactly) {
  for (const bool deferred : {false, true}) {
    for (const bool byCaller : {false, true}) {
      SCOPED_TRACE(testing::Message() << "deferred " << deferred << ", by the caller's move " << byCaller);
      testing_support::StartPosition();
      board::PieceCode cells[board::BoardCells];
      std::memcpy(cells, board::position.board, sizeof cells);
      const int32_t material[2] = {board::position.material[0], board::position.material[1]};
      const int16_t positional[2] = {board::position.positionalSum[0], board::position.positionalSum[1]};
      const board::SquareMap black = board::position.colourMap[board::Black];

      if (deferred) board::DeferMoveTexts();
      board::Move first, second;
      board::SetSideToMove(board::Black);
      ASSERT_TRUE(Play(SquareAt(7, 7), SquareAt(7, 5), &first));  // g7-g5
      board::SetSideToMove(board::Black);
      ASSERT_TRUE(Play(SquareAt(2, 8), SquareAt(3, 6), &second));  // b8-c6
      if (byCaller) {
        board::UnmakeMove(second);
        board::UnmakeMove(first);
      } else {
        board::UnmakeMove();
        board::UnmakeMove();
      }
      if (deferred) board::WritePendingMoveTexts();

      EXPECT_EQ(std::memcmp(cells, board::position.board, sizeof cells), 0);
      EXPECT_STREQ(board::PositionInconsistency(), nullptr);
      EXPECT_EQ(board::position.material[0], material[0]);
      EXPECT_EQ(board::position.material[1], material[1]);
      EXPECT_EQ(board::position.positionalSum[0], positional[0]);
      EXPECT_EQ(board::position.positionalSum[1], positional[1]);
      EXPECT_EQ(board::position.colourMap[board::Black], black);
      EXPECT_EQ(board::position.sideToMove, board::Black);  // the colour of the first move taken back
    }
  }
}

TEST(SideFlip, BlacksOwnAdvanceGivesBlackNoEnPassantCapture) {
  testing_support::StartPosition();
  board::SetSideToMove(board::Black);
  ASSERT_TRUE(Play(SquareAt(7, 7), SquareAt(7, 5)));  // g7-g5 passes over g6
  board::SetSideToMove(board::Black);                 // f7 and h7 stand beside g6
  board::Move* list = nullptr;
  int count = 0;
  board::GenerateMoves(list, count);
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; ++i) EXPECT_EQ(list[i].kind & board::EnPassant, 0) << i;
  board::ReleaseMoveList(list);
}

}  // namespace
