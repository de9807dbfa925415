// The count of legal moves without writing them (perft's last ply) against the length of the
// generator's list, at every node of small trees: the standard perft positions and a table of
// positions with the rare rules (en passant with pins and checks, castling past attacks,
// promotions, double check, pins on every line).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_count.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "config/new_game.h"
#include "test_support.h"

namespace {

using board::Move;

struct Tree {
  const char* fen;
  int depth;  // plies below the root whose nodes are all compared
};

std::string Coordinates(const Move& m) {
  const auto square = [](board::Square s) {
    return std::string{static_cast<char>('a' + board::FileOf(s) - 1), static_cast<char>('0' + board::RankOf(s))};
  };
  return square(m.from) + square(m.to);
}

// The generator's counters are the ones kept before.
bool CountersKept(const board::MoveCounters& before) {
  return before.allocatedMoveLists == board::moveCounters.allocatedMoveLists &&
         before.generatorCalls == board::moveCounters.generatorCalls &&
         before.movesGenerated == board::moveCounters.movesGenerated;
}

// Compares both counts at this node and below, depth plies deep; returns the generator's count
// here. path names the moves from the root, for the failure message.
int CompareBelow(int depth, const std::string& path) {
  const board::MoveCounters before = board::moveCounters;
  const int counted = board::CountLegalMoves();
  EXPECT_TRUE(CountersKept(before)) << "counting touched the generator's counters" << path;
  Move* list = nullptr;
  int count = 0;
  board::GenerateMoves(list, count);
  const std::vector<Move> moves(list, list + count);
  if (count > 0) board::ReleaseMoveList(list);
  EXPECT_EQ(counted, count) << "after" << path;
  if (depth == 0 || count == 0 || ::testing::Test::HasFailure()) return count;
  for (const Move& m : moves) {
    board::MakeMove(m);
    CompareBelow(depth - 1, path + " " + Coordinates(m));
    board::UnmakeMove();
  }
  return count;
}

void CompareTrees(const std::vector<Tree>& trees) {
  for (const Tree& tree : trees) {
    testing_support::ResetEngine();
    char error[160];
    ASSERT_TRUE(config::SetUpFromFen(tree.fen, error, sizeof error)) << tree.fen << ": " << error;
    CompareBelow(tree.depth, std::string(": ") + tree.fen + " then");
    ASSERT_EQ(board::moveCounters.allocatedMoveLists, 0);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(MoveCountTest, AgreesWithTheGeneratorOnTheStandardTrees) {
  CompareTrees({
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3},
  });
}

TEST(MoveCountTest, AgreesWithTheGeneratorOnTheRareRules) {
  CompareTrees({
      // En passant that would expose the king along the rank, from either side of the pawns.
      {"8/8/8/KPp4r/8/8/8/6k1 w - c6 0 2", 3},
      {"8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1", 3},
      {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 3},
      // En passant along a pinned diagonal, and one that takes the checking pawn.
      {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 3},
      {"8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 3},
      {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", 3},
      // Castling: through, onto and out of attacked squares; long castling past an attacked b-file.
      {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 2},
      {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 2},
      {"1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", 3},
      {"4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1", 3},
      // Promotions, with captures and with check.
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 4},
      {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 3},
      // Double check (rook and knight), and a discovered one.
      {"4k3/8/8/8/8/3n4/8/R3K2r w Q - 0 1", 3},
      {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 3},
      // A pinned piece on each of the king's eight rays: rook, knight, pawns, bishop, queen.
      {"4r2k/8/2b1R1b1/3P1Q2/r1P1K1Bq/3N1P2/2b1N1q1/4q3 w - - 0 1", 3},
  });
}

// A position the square sets do not count alone (more checkers than a king can face, possible only
// in an edited one) is counted as the generator counts it, its counters kept.
TEST(MoveCountTest, MoreThanTwoCheckersAreCountedByTheGenerator) {
  testing_support::EmptyBoard();
  std::istringstream words("wKe4 bRe8 bBb1 bNf6 bd5 bKh8");
  for (std::string word; words >> word;) board::PlacePieceFromText(word.c_str());
  const board::MoveCounters before = board::moveCounters;
  testing::internal::CaptureStdout();
  EXPECT_EQ(board::CountLegalMoves(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error (times in check): 4\n");
  EXPECT_TRUE(CountersKept(before));
}

}  // namespace
