/*
 * Feeds text to the driver's edit mode through an in-memory stream and checks the board, piece
 * counts, side to move and history it leaves. Each Edit call is one complete session that ends at
 * "." or at the end of the text. The driver's input stream and the board are globals, so the
 * helper puts stdin back, while the board stays for the checks and for a second session.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/make_move.h"
#include "driver/command_loop.h"
#include "driver/edit_mode.h"
#include "driver/state.h"
#include "test_support.h"

using namespace board;

namespace {

// Turns "e1" into file 5 and rank 1. The name is not checked, so it must be a valid square.
constexpr Square sq(const char* name) { return SquareAt(name[0] - 'a' + 1, name[1] - '0'); }

// Runs edit mode on the given piece lines and returns what it printed.
std::string Edit(const std::string& lines) {
  // The stream reads straight from this buffer, so the copy has to live until fclose.
  std::string text = lines;
  std::FILE* input = fmemopen(text.data(), text.size(), "r");
  driver::inputStream = input;
  driver::ResetInput();  // a fresh queue for the new stream
  ::testing::internal::CaptureStdout();
  driver::EditMode();
  std::string out = ::testing::internal::GetCapturedStdout();
  // Restored before the stream is closed, so the driver never holds a closed one.
  driver::inputStream = stdin;
  std::fclose(input);
  return out;
}

class EditModeTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::ResetEngine(); }
};

TEST_F(EditModeTest, PlacesPiecesByColourWithWhiteToMoveAndNoRights) {
  driver::game.computerSide = Black;
  driver::game.forceMode = true;
  Edit("#\nKe1\nPe2\nc\nKe8\n.\nKd1\n");
  EXPECT_EQ(board::position.board[sq("e1")], White | King);
  EXPECT_EQ(board::position.board[sq("e2")], White | Pawn);
  EXPECT_EQ(board::position.board[sq("e8")], Black | King);
  EXPECT_EQ(board::position.board[sq("d1")], 0);  // after "." the lines are no longer edit lines
  EXPECT_EQ(position.pieceCount[White], 2);
  EXPECT_EQ(position.pieceCount[Black], 1);
  EXPECT_EQ(position.sideToMove, White);
  // Index 0 is the edited position itself. There are no rights even though both kings stand on e1
  // and e8.
  EXPECT_EQ(history.castlingRights[0], 0);
  EXPECT_EQ(history.enPassantSquare[0], 1);
  EXPECT_EQ(position.kingSquare[White], sq("e1"));
  EXPECT_TRUE(driver::game.positionEdited);
  EXPECT_EQ(driver::game.computerSide, Black);  // edit mode changes neither side nor force mode
  EXPECT_TRUE(driver::game.forceMode);
}

// Each bad line is skipped alone: lower case, file i, rank 9, a missing square, an empty line and
// an unknown word. Editing goes on, so the queen still arrives as the only piece.
TEST_F(EditModeTest, IgnoresLowerCaseLettersAndSquaresOffTheBoard) {
  Edit("ke1\nKi1\nKe9\nK\n\nxx\nQd1\n.\n");
  EXPECT_EQ(position.pieceCount[White], 1);
  EXPECT_EQ(board::position.board[sq("d1")], White | Queen);
}

// "c" toggles the colour; it does not select Black.
TEST_F(EditModeTest, TwoColourLinesSwitchBackToWhite) {
  Edit("c\nc\nRa1\n.\n");
  EXPECT_EQ(board::position.board[sq("a1")], White | Rook);
}

// The last line has neither a newline nor a "." after it and must still be carried out.
TEST_F(EditModeTest, EndOfInputLeavesEditMode) {
  Edit("Ke1\nc\nKe8");
  EXPECT_EQ(board::position.board[sq("e8")], Black | King);
}

TEST_F(EditModeTest, StartsFromAnEmptyBoardEveryTime) {
  Edit("Ke1\nQd1\n.\n");
  Edit("Kg1\n.\n");
  EXPECT_EQ(board::position.board[sq("e1")], 0);
  EXPECT_EQ(board::position.board[sq("d1")], 0);
  EXPECT_EQ(position.pieceCount[White], 1);
  EXPECT_EQ(history.gamePly, 0);
}

}  // namespace
