/*
 * Checks the state that board setup leaves behind: the bordered board array, the precomputed step
 * tables, the starting position with its piece lists and hash key, pieces placed from text, and
 * the glyph table. Position, history and tables are globals shared by the tests, so a test first
 * calls EmptyBoard, StartPosition or the initialiser it examines and does not rely on what ran
 * before. Expected squares are mostly written by name and turned into cell numbers, while some
 * checks use the numbers directly to pin down the layout.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "test_support.h"

using namespace board;

namespace {

// Files and ranks count from 1 and a rank is 16 cells, so e1 is cell 37 and e8 is cell 149. The
// name needs at least two characters, a lower-case file letter and a digit; nothing is checked
// here.
constexpr Square sq(const char* name) { return SquareAt(name[0] - 'a' + 1, name[1] - '0'); }

TEST(ClearBoard, PlayingSquaresEmptyAndBorderOffBoard) {
  testing_support::EmptyBoard();
  for (int s = 0; s < BoardCells; ++s) {
    // The low four bits are the file, and 33 to 152 runs from a1 to h8; columns 0 and 9 to 15 of
    // each row belong to the border.
    const bool playing = (s & 15) >= 1 && (s & 15) <= 8 && s >= 33 && s <= 152;
    EXPECT_EQ(board::position.board[s], playing ? 0 : OffBoard) << "cell " << s;
  }
  EXPECT_EQ(position.sideToMove, White);
  EXPECT_EQ(history.gamePly, 0);
  // Cell 1 lies in the border, so this value can never equal a playing square.
  EXPECT_EQ(history.enPassantSquare[0], 1);
  EXPECT_EQ(history.castlingRights[0], 0);
  EXPECT_EQ(history.hashKeys[0].lo, 0u);
  EXPECT_EQ(history.hashKeys[0].hi, 0u);
}

TEST(StepTables, KnightTargetsPackedInOffsetOrder) {
  testing_support::EmptyBoard();
  // Targets off the board are left out and the rest move up, so a1 has b3 and c2 in its first two
  // entries and a 0 after them.
  EXPECT_EQ(tables.knightTargets[sq("a1")][0], sq("b3"));
  EXPECT_EQ(tables.knightTargets[sq("a1")][1], sq("c2"));
  EXPECT_EQ(tables.knightTargets[sq("a1")][2], 0);
  EXPECT_EQ(tables.knightTargets[sq("h8")][0], sq("g6"));
  EXPECT_EQ(tables.knightTargets[sq("h8")][1], sq("f7"));
  EXPECT_EQ(tables.knightTargets[sq("h8")][2], 0);
  // The bound of 8 matters: from e4 all eight entries are used, so no 0 ends the list within them.
  int count = 0;
  while (count < 8 && tables.knightTargets[sq("e4")][count] != 0) ++count;
  EXPECT_EQ(count, 8);
  EXPECT_EQ(tables.knightTargets[0][0], 0);  // border squares hold nothing
}

TEST(StepTables, RaysRunToTheEdgeThenZero) {
  testing_support::EmptyBoard();
  // A step of 17 is one rank up and one file right: a1 is 33 and the seventh step reaches 152, h8.
  // Entry 7 then holds the ending 0.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(tables.diagonalRays[sq("a1")][0][i], sq("a1") + 17 * (i + 1));
  EXPECT_EQ(tables.diagonalRays[sq("a1")][0][7], 0);
  for (int d = 1; d < 4; ++d) EXPECT_EQ(tables.diagonalRays[sq("a1")][d][0], 0) << "direction " << d;
  // Direction 0 climbs the file through d5, d6 and d7 to d8; direction 3 runs along the rank to
  // a4. The entry after the edge square is 0.
  EXPECT_EQ(tables.straightRays[sq("d4")][0][3], sq("d8"));
  EXPECT_EQ(tables.straightRays[sq("d4")][0][4], 0);
  EXPECT_EQ(tables.straightRays[sq("d4")][3][2], sq("a4"));
  EXPECT_EQ(tables.straightRays[sq("d4")][3][3], 0);
}

TEST(StepTables, PawnPushesAndCaptures) {
  testing_support::EmptyBoard();
  EXPECT_EQ(tables.pawnPushes[White][sq("e2")].one, sq("e3"));
  EXPECT_EQ(tables.pawnPushes[White][sq("e2")].two, sq("e4"));
  EXPECT_EQ(tables.pawnPushes[White][sq("e3")].one, sq("e4"));
  EXPECT_EQ(tables.pawnPushes[White][sq("e3")].two, 0);
  EXPECT_EQ(tables.pawnPushes[Black][sq("e7")].one, sq("e6"));
  EXPECT_EQ(tables.pawnPushes[Black][sq("e7")].two, sq("e5"));
  EXPECT_EQ(tables.pawnPushes[White][sq("e8")].one, sq("e8") + 16);  // points into the border
  // Unlike knight targets, captures are not packed: entry 0 is towards the h-file and entry 1
  // towards the a-file, for both colours. A 0 in entry 0 therefore does not mean that entry 1 is
  // empty, as h2 shows.
  EXPECT_EQ(tables.pawnCaptures[White][sq("a2")][0], sq("b3"));
  EXPECT_EQ(tables.pawnCaptures[White][sq("a2")][1], 0);
  EXPECT_EQ(tables.pawnCaptures[White][sq("h2")][0], 0);
  EXPECT_EQ(tables.pawnCaptures[White][sq("h2")][1], sq("g3"));
  EXPECT_EQ(tables.pawnCaptures[Black][sq("h7")][0], 0);
  EXPECT_EQ(tables.pawnCaptures[Black][sq("h7")][1], sq("g6"));
  EXPECT_EQ(tables.pawnCaptures[White][sq("d8")][0], 0);  // no captures from the last rank
  EXPECT_EQ(tables.pawnCaptures[Black][sq("d1")][1], 0);
}

TEST(SetupInitialPosition, ListsInSlotOrderKingsRightsAndKey) {
  testing_support::StartPosition();
  const char* files = "bgcfahde";  // knights, bishops, rooks, queen, king
  for (int colour : {White, Black}) {
    EXPECT_EQ(position.pieceCount[colour], 16);
    const int home = colour == White ? 1 : 8;
    for (int slot = 0; slot < 8; ++slot) {
      EXPECT_EQ(position.pieceList[colour][slot].square, SquareAt(files[slot] - 'a' + 1, home))
          << "slot " << slot;
      // listSlot is the inverse of the piece list, leading from a square back to its slot.
      EXPECT_EQ(position.listSlot[position.pieceList[colour][slot].square], slot);
    }
    // Pawns follow the pieces in file order, the a-pawn in slot 8 and the h-pawn in slot 15.
    for (int file = 1; file <= 8; ++file)
      EXPECT_EQ(position.pieceList[colour][7 + file].square, SquareAt(file, colour == White ? 2 : 7));
  }
  EXPECT_EQ(position.pieceList[White][6].piece, White | Queen);
  EXPECT_EQ(position.kingSquare[White], 37);
  EXPECT_EQ(position.kingSquare[Black], 149);
  EXPECT_EQ(history.castlingRights[0], 15);
  EXPECT_EQ(position.material[White], position.material[Black]);

  // The key is rebuilt by XOR from a HashKey that must start at zero. Only pieces and the four
  // castling rights go in, so White to move and no en-passant square must contribute nothing.
  HashKey expected;
  for (int colour : {White, Black})
    for (int slot = 0; slot < 16; ++slot) {
      const HashKey& k = board::GetHashTable(
          position.pieceList[colour][slot].piece)[position.pieceList[colour][slot].square];
      expected.lo ^= k.lo;
      expected.hi ^= k.hi;
    }
  for (int colour : {White, Black})
    for (int side = 0; side < 2; ++side) {
      expected.lo ^= board::keyTables.castlingHashTable[colour][side].lo;
      expected.hi ^= board::keyTables.castlingHashTable[colour][side].hi;
    }
  EXPECT_EQ(history.hashKeys[0].lo, expected.lo);
  EXPECT_EQ(history.hashKeys[0].hi, expected.hi);
}

struct PieceTextCase {
  const char* text;
  // Bit 0 is the colour. When code is 0, square is not read.
  PieceCode code;     // 0: nothing placed
  const char* square;
  const char* output;
};

class PlacePieceFromTextTest : public ::testing::TestWithParam<PieceTextCase> {};

TEST_P(PlacePieceFromTextTest, PlacesOrReports) {
  testing_support::EmptyBoard();
  PlacePiece(White | King, sq("e1"));  // an occupied square for the error case
  const PieceTextCase& c = GetParam();
  ::testing::internal::CaptureStdout();
  PlacePieceFromText(c.text);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.output);
  if (c.code != 0) {
    EXPECT_EQ(board::position.board[sq(c.square)], c.code);
    // The White king from the setup is counted too, so a White piece makes 2 and a Black piece
    // makes 1.
    EXPECT_EQ(position.pieceCount[c.code & 1], (c.code & 1) == White ? 2 : 1);
  } else {
    EXPECT_EQ(position.pieceCount[White] + position.pieceCount[Black], 1);
  }
}

// The cases also fix the order of the checks: xKe1 and wZe1 name the occupied e1 but report colour
// and piece first. An occupied square gives the same message as one off the board, and letters for
// colour and piece may be of either case.
INSTANTIATE_TEST_SUITE_P(
    Texts, PlacePieceFromTextTest,
    ::testing::Values(PieceTextCase{"we2", White | Pawn, "e2", ""},
                      PieceTextCase{"WNg1", White | Knight, "g1", ""},
                      PieceTextCase{"bqd8", Black | Queen, "d8", ""},
                      PieceTextCase{"BPa7", Black | Pawn, "a7", ""},
                      PieceTextCase{"xKe1", 0, "", "ERROR: Unknown color in piece 'xKe1'\n"},
                      PieceTextCase{"wZe1", 0, "", "ERROR: unknown piece in piece 'wZe1'\n"},
                      PieceTextCase{"wKi1", 0, "", "ERROR: wrong square in piece 'wKi1'\n"},
                      PieceTextCase{"wKe9", 0, "", "ERROR: wrong square in piece 'wKe9'\n"},
                      PieceTextCase{"wQe1", 0, "", "ERROR: wrong square in piece 'wQe1'\n"},
                      PieceTextCase{"wK", 0, "", "ERROR: wrong square in piece 'wK'\n"},
                      PieceTextCase{"", 0, "", "ERROR: Unknown color in piece ''\n"}));

TEST(PlacePieceFromText, SeventeenthPieceOfAColourIsRefused) {
  testing_support::EmptyBoard();
  // The pawns fill ranks 2 and 3, which leaves d1 empty, so only the count can cause the refusal.
  for (int i = 0; i < 16; ++i) PlacePiece(White | Pawn, SquareAt(i % 8 + 1, 2 + i / 8));
  const HashKey before = history.hashKeys[0];
  ::testing::internal::CaptureStdout();
  PlacePieceFromText("WQd1");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "ERROR: too many pieces of one colour, piece 'WQd1' not placed\n");
  EXPECT_EQ(position.pieceCount[White], 16);
  EXPECT_EQ(board::position.board[sq("d1")], 0);
  EXPECT_EQ(history.hashKeys[0].lo, before.lo);
}

TEST(InitPieceGlyphs, PiecesAreBlanksEverythingElseHash) {
  InitPieceGlyphs();
  for (int code = 0; code < 256; ++code) {
    // Masking with 126 drops the colour bit, and exactly one bit must remain: 4 and 5 are pieces,
    // 6 is not. The upper limit is needed because 130 would pass the mask test, as 130 & 126 is 2.
    const bool piece = code >= 2 && code <= 65 && (code & 126) != 0 && ((code & 126) & ((code & 126) - 1)) == 0;
    EXPECT_EQ(tables.pieceGlyph[code], piece ? ' ' : '#') << "code " << code;
  }
}

}  // namespace
