// Edit mode accepts positions in which the side to move can take the enemy king. Taking it
// leaves that side without a king square, and taking the move back restores it, so no attack
// test or evasion ever works from a stale square.
#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/position_check.h"
#include "test_support.h"

namespace {

using board::SquareAt;

TEST(KingCapture, CapturedKingHasNoSquareUntilTakenBack) {
  testing_support::EmptyBoard();
  board::PlacePiece(board::White | board::King, SquareAt(8, 1));
  board::PlacePiece(board::White | board::Queen, SquareAt(1, 3));
  board::PlacePiece(board::Black | board::King, SquareAt(1, 1));
  board::PlacePiece(board::Black | board::Rook, SquareAt(2, 8));
  board::Move* list = nullptr;
  int count = 0;
  board::GenerateMoves(list, count);
  board::Move capture{};
  for (int i = 0; i < count; ++i)
    if (list[i].to == SquareAt(1, 1)) capture = list[i];
  board::ReleaseMoveList(list);
  ASSERT_EQ(capture.captured, board::Black | board::King);

  board::MakeMove(capture);
  EXPECT_EQ(board::position.kingSquare[board::Black], 0);
  EXPECT_STREQ(board::PositionInconsistency(), nullptr);
  // Black, without a king, still gets its rook moves and no phantom king appears.
  list = nullptr;
  board::GenerateMoves(list, count);
  EXPECT_GT(count, 0);
  for (int i = 0; i < count; ++i) EXPECT_EQ(list[i].from, SquareAt(2, 8));
  if (count > 0) board::ReleaseMoveList(list);
  EXPECT_FALSE(board::HasNoLegalMove());
  EXPECT_EQ(board::position.board[SquareAt(1, 1)], board::White | board::Queen);

  board::UnmakeMove();
  EXPECT_EQ(board::position.kingSquare[board::Black], SquareAt(1, 1));
  EXPECT_EQ(board::position.board[SquareAt(1, 1)], board::Black | board::King);
  EXPECT_STREQ(board::PositionInconsistency(), nullptr);
  EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0);
}

}  // namespace
