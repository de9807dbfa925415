// The protocol's coordinate notation of -coord: move texts and principal variations.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board/notation.h"
#include "board/types.h"
#include "search/pools.h"
#include "search/pv_print.h"
#include "test_support.h"

namespace {

using board::Move;
using board::SquareAt;

using testing_support::Sq;

// The promotion argument is a full piece code, colour included, and kind is a set of flag bits
// that can be combined; with both left at 0 it is a plain move.
Move MakeTestMove(const char* from, const char* to, board::PieceCode promotion = 0, uint8_t kind = 0) {
  Move m;
  m.from = Sq(from);
  m.to = Sq(to);
  m.promotion = promotion;
  m.kind = kind;
  return m;
}

// Returning a string copies the text out of the local buffer and lets EXPECT_EQ compare
// characters, not addresses.
std::string Coordinates(const Move& m) {
  board::MoveText text;
  board::WriteCoordinateText(m, text);
  return text;
}

TEST(CoordinateText, SquaresThenPromotionLetterCastlingAsTheKingsMove) {
  using namespace board;
  EXPECT_EQ(Coordinates(MakeTestMove("e2", "e4", 0, DoublePush)), "e2e4");
  EXPECT_EQ(Coordinates(MakeTestMove("a1", "h8")), "a1h8");
  EXPECT_EQ(Coordinates(MakeTestMove("e1", "g1", 0, CastleShort)), "e1g1");
  EXPECT_EQ(Coordinates(MakeTestMove("e8", "c8", 0, CastleLong)), "e8c8");
  EXPECT_EQ(Coordinates(MakeTestMove("d5", "e6", 0, EnPassant | Capture)), "d5e6");
  // The colour bit must not affect the letter: White | Queen gives q and Black | Bishop gives b,
  // both lower case.
  EXPECT_EQ(Coordinates(MakeTestMove("e7", "e8", White | Queen, Promotion)), "e7e8q");
  EXPECT_EQ(Coordinates(MakeTestMove("e7", "d8", White | Rook, Promotion | Capture)), "e7d8r");
  EXPECT_EQ(Coordinates(MakeTestMove("b2", "b1", Black | Bishop, Promotion)), "b2b1b");
  EXPECT_EQ(Coordinates(MakeTestMove("b2", "a1", Black | Knight, Promotion | Capture)), "b2a1n");
}

// However long, a coordinate PV is one line of moves separated by single blanks, whatever the
// texts of the nodes (the capture-search mark included).
TEST(CoordinatePath, OneLineSingleBlanksNoFilling) {
  const char* squares[8][2] = {{"e2", "e4"}, {"e7", "e5"}, {"g1", "f3"}, {"b8", "c6"},
                               {"f1", "b5"}, {"a7", "a6"}, {"b5", "c6"}, {"d7", "c6"}};
  search::PathMove* head = nullptr;
  // Holds the address of the pointer to fill next, first head, then each node's next, so the first
  // node needs no special case.
  search::PathMove** slot = &head;
  for (const auto& sq : squares) {
    *slot = search::NewPathMove();
    (*slot)->move = MakeTestMove(sq[0], sq[1]);
    // The first node's text is .e2-e4 while e2e4 is expected, so output taken from the stored
    // texts would fail.
    std::snprintf((*slot)->text, sizeof(board::MoveText), ".%s-%s", sq[0], sq[1]);
    slot = &(*slot)->next;
  }
  board::notation.coordinateNotation = true;
  testing::internal::CaptureStdout();
  search::PrintPath(head);
  const std::string printed = testing::internal::GetCapturedStdout();
  // The switch is global, so it is cleared before the checks and later tests do not inherit it.
  board::notation.coordinateNotation = false;
  search::FreePath(head);
  EXPECT_EQ(printed, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6 d7c6");

  testing::internal::CaptureStdout();
  search::PrintPath(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
