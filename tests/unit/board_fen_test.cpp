// FEN set-up: the start position as SetupInitialPosition builds it, the fields of good FENs, and
// the refusal of malformed or impossible ones.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/position_check.h"
#include "config/new_game.h"
#include "driver/state.h"
#include "eval/values.h"
#include "test_support.h"

namespace {

using namespace board;

using testing_support::Sq;

class FenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetEngine();
    board::InitHashTables();
  }
  void TearDown() override { testing_support::ResetEngine(); }
};

TEST_F(FenTest, StartFenBuildsTheInitialPosition) {
  PrepareEmptyBoard();
  eval::InitPieceValues();
  SetupInitialPosition();
  PieceCode cells[BoardCells];
  PieceSlot lists[2][MaxPiecesPerColour];
  std::memcpy(cells, board::position.board, sizeof cells);
  std::memcpy(lists, position.pieceList, sizeof lists);
  const HashKey key = history.hashKeys[0];
  const int32_t whiteMaterial = position.material[White];

  char error[128];
  ASSERT_TRUE(config::SetUpFromFen(StartFen, error, sizeof error)) << error;
  EXPECT_EQ(std::memcmp(cells, board::position.board, sizeof cells), 0);
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(position.pieceCount[c], 16);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(position.pieceList[c][i].square, lists[c][i].square) << c << " slot " << i;
      EXPECT_EQ(position.pieceList[c][i].piece, lists[c][i].piece) << c << " slot " << i;
    }
  }
  EXPECT_EQ(history.hashKeys[0].lo, key.lo);
  EXPECT_EQ(history.hashKeys[0].hi, key.hi);
  EXPECT_EQ(history.castlingRights[0], 15);
  EXPECT_EQ(position.material[White], whiteMaterial);
  EXPECT_EQ(position.kingSquare[White], 37);
  EXPECT_EQ(position.kingSquare[Black], 149);
}

TEST_F(FenTest, GoodFensSetEveryField) {
  struct Case {
    const char* fen;
    uint8_t side;
    uint8_t rights;
    Square enPassant;
    int pieces[2];  // Black, White
    int halfmoveClock = 0;
  };
  const Case cases[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", White, 15, 1, {16, 16}},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b Qk - 3 20", Black, 6, 1, {16, 16}, 3},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", Black, 15, Sq("e3"), {16, 16}},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6", White, 15, Sq("d6"), {16, 16}},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", White, 0, 1, {5, 5}},
      {"  4k3/8/8/8/8/8/8/4K2R\tw   K  -  ", White, 1, 1, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    char error[128] = "untouched";
    ASSERT_TRUE(config::SetUpFromFen(c.fen, error, sizeof error)) << error;
    EXPECT_STREQ(error, "");
    EXPECT_EQ(position.sideToMove, c.side);
    EXPECT_EQ(history.castlingRights[0], c.rights);
    EXPECT_EQ(history.enPassantSquare[0], c.enPassant);
    EXPECT_EQ(history.gamePly, 0);
    EXPECT_EQ(history.lastIrreversible[0], -c.halfmoveClock);
    EXPECT_EQ(position.pieceCount[Black], c.pieces[0]);
    EXPECT_EQ(position.pieceCount[White], c.pieces[1]);
    EXPECT_STREQ(PositionInconsistency(), nullptr);  // the key and the lists among it
  }
  // Material and king squares of the last case.
  EXPECT_EQ(position.material[White],
            board::weights.pieceValue[White | King] + board::weights.pieceValue[White | Rook]);
  EXPECT_EQ(position.kingSquare[White], Sq("e1"));
  EXPECT_EQ(position.kingSquare[Black], Sq("e8"));
}

// The half-move clock of a set-up position counts toward the hundred-ply rule; a pawn move or a
// capture starts it again, and the repetition test never looks before ply 0.
TEST_F(FenTest, HalfmoveClockCountsTowardTheHundredPlyRule) {
  auto quiet = [](const char* from, const char* to) {
    board::Move m;
    m.from = Sq(from);
    m.to = Sq(to);
    MakeMove(m);
  };
  ASSERT_TRUE(config::SetUpFromFen("4k3/8/8/8/8/8/4P3/R3K3 w - - 98 70", nullptr, 0));
  EXPECT_EQ(IsRepetitionOrFifty(), 0);
  quiet("a1", "a2");
  EXPECT_EQ(IsRepetitionOrFifty(), 0);
  quiet("e8", "d8");
  EXPECT_EQ(IsRepetitionOrFifty(), 1);
  UnmakeMove();
  UnmakeMove();
  quiet("e2", "e3");
  quiet("e8", "d8");
  EXPECT_EQ(IsRepetitionOrFifty(), 0);

  // Beyond 100 the clock means the same as 100.
  ASSERT_TRUE(config::SetUpFromFen("4k3/8/8/8/8/8/4P3/R3K3 w - - 999999999 70", nullptr, 0));
  EXPECT_EQ(history.lastIrreversible[0], -100);
  EXPECT_EQ(IsRepetitionOrFifty(), 1);
}

TEST_F(FenTest, MalformedFensAreRefused) {
  const char* cases[] = {
      "",
      "   ",
      "4k3/8/8/8/8/8/8/4K3",                             // fields missing
      "4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra",             // too many fields
      "4k3/8/8/8/8/8/4K3 w - -",                         // 7 ranks
      "4k3/8/8/8/8/8/8/8/4K3 w - -",                     // 9 ranks
      "4k3/8/8/8/8/8/8/4K3/ w - -",                      // trailing slash
      "4k3/8/8/8//8/8/4K3 w - -",                        // empty rank
      "4k4/8/8/8/8/8/8/4K3 w - -",                       // 9 squares
      "4k3/8/8/8/8/8/8/4K2 w - -",                       // 7 squares on rank 1
      "4k3/8/8/8/8/8/8/4K3p w - -",                      // piece past the h-file
      "4k3/8/8/9/8/8/8/4K3 w - -",                       // digit 9
      "4k3/8/8/0/8/8/8/4K3 w - -",                       // digit 0
      "4k3/8/8/3x4/8/8/8/4K3 w - -",                     // unknown letter
      "4k3/8/8/3\xc3\xa9\x34/8/8/8/4K3 w - -",           // bytes outside ASCII
      "8/8/8/8/8/8/8/4K3 w - -",                         // no black king
      "4k3/8/8/8/8/8/8/3KK3 w - -",                      // two white kings
      "4k3/8/8/8/8/8/8/8 w - -",                         // no white king
      "4k2P/8/8/8/8/8/8/4K3 w - -",                      // pawn on rank 8
      "4k3/8/8/8/8/8/8/p3K3 w - -",                      // pawn on rank 1
      "4k3/8/8/8/NNNNNNNN/NNNNNNNN/N7/4K3 w - -",        // 18 white pieces
      "4k3/8/8/8/8/8/8/4K3 x - -",                       // side
      "4k3/8/8/8/8/8/8/4K3 white - -",                   // side
      "4k3/8/8/8/8/8/8/4K2R w X -",                      // castling letter
      "4k3/8/8/8/8/8/8/4K2R w KK -",                     // castling letter repeated
      "4k3/8/8/8/8/8/8/4K2R w Q -",                      // no rook on a1
      "4k3/8/8/8/8/8/8/3K3R w K -",                      // king not on e1
      "4k3/8/8/8/8/8/8/4K2R w -K -",                     // dash with letters
      "4k3/8/8/8/4P3/8/8/4K3 b - e4",                    // en passant rank
      "4k3/8/8/8/4P3/8/8/4K3 w - e3",                    // wrong side for rank 3
      "4k3/8/8/8/4P3/8/8/4K3 b - d3",                    // no pawn passed over d3
      "4k3/8/8/8/4P3/8/4P3/4K3 b - e3",                  // start square occupied
      "4k3/8/8/8/4P3/8/8/4K3 b - i3",                    // file
      "4k3/8/8/8/4P3/8/8/4K3 b - e33",                   // too long
      "4k3/8/8/8/8/8/8/4K3 w - - x 1",                   // halfmove clock
      "4k3/8/8/8/8/8/8/4K3 w - - 0 -1",                  // fullmove number
      "4k3/8/8/8/8/8/8/4K2R w - - 99999999999 1",        // number too long
      "4k2R/8/8/8/8/8/8/4K3 w - -",                      // the side not to move is in check
      "8/8/8/8/8/8/8/3kK3 b - -",                        // kings side by side
      "4k3/8/8/8/8/8/6n1/r3K2q w - -",                   // triple check
  };
  for (const char* fen : cases) {
    SCOPED_TRACE(fen);
    char error[128] = "";
    EXPECT_FALSE(config::SetUpFromFen(fen, error, sizeof error));
    EXPECT_GT(std::strlen(error), 0u);
    EXPECT_EQ(std::strchr(error, '\n'), nullptr);
  }
}

TEST_F(FenTest, ErrorBufferIsRespected) {
  const char* bad = "4k3/8/8/8/8/8/8/4K3 x - -";
  EXPECT_FALSE(config::SetUpFromFen(bad, nullptr, 0));
  char tiny[4] = {'a', 'b', 'c', 'd'};
  EXPECT_FALSE(config::SetUpFromFen(bad, tiny, 3));
  EXPECT_EQ(std::strlen(tiny), 2u);
  EXPECT_EQ(tiny[3], 'd');
  EXPECT_FALSE(config::SetUpFromFen(nullptr, tiny, 3));
}

}  // namespace
