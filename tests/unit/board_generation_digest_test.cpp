// Every list the generators hand out, in order, over a walk of the move tree from varied positions
// (the perft suite's and edited ones: several kings, three and four checkers, promotions, pins,
// en passant along the king's rank, a list of some 240 moves), hashed and compared with the digest
// the generators gave before any of their speed work. A change of one move's place, field or
// presence anywhere changes the digest; so does a change of the no-move answer, the check count
// or the generator counters.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/output.h"
#include "config/new_game.h"
#include "eval/evaluate.h"
#include "test_support.h"

namespace {

// FNV-1a over the values added.
struct Digest {
  uint64_t value = 14695981039346656037ull;
  void Add(uint64_t word, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      value ^= (word >> (8 * i)) & 0xFF;
      value *= 1099511628211ull;
    }
  }
  void AddList(const board::Move* list, int count) {
    Add(static_cast<uint64_t>(count), 2);
    for (int i = 0; i < count; ++i) {
      const board::Move& m = list[i];
      Add(m.from, 2);
      Add(m.to, 2);
      Add(m.captured, 1);
      Add(m.promotion, 1);
      Add(m.kind, 1);
    }
  }
};

// At every node, as the search asks: the no-move test, the tactical list on its analysis, the full
// list; then the walk goes on below every move of the full list.
void Walk(int depth, Digest& digest) {
  digest.Add(board::HasNoLegalMove(), 1);
  digest.Add(board::checks.checkCount, 1);
  board::Move* list = nullptr;
  int count = 0;
  board::GenerateTacticalMoves(list, count);
  digest.AddList(list, count);
  board::ReleaseMoveList(list);
  list = nullptr;
  count = 0;
  board::GenerateMoves(list, count);
  digest.AddList(list, count);
  if (depth > 1)
    for (int i = 0; i < count; ++i) {
      board::MakeMove(list[i]);
      Walk(depth - 1, digest);
      board::UnmakeMove();
    }
  board::ReleaseMoveList(list);
}

// The counters of the case just walked (each case starts them from zero).
void AddCounters(Digest& digest) {
  digest.Add(board::moveCounters.generatorCalls, 4);
  digest.Add(board::moveCounters.movesGenerated, 4);
}

struct FenCase {
  const char* fen;
  int depth;
};

// The perft suite's positions, then some of the bench's.
constexpr FenCase fenCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 3},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3},
    {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 3},
    {"8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1", 3},
    {"8/8/8/KPp4r/8/8/8/6k1 w - c6 0 2", 3},
    {"8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 3},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 3},
    {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", 3},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 3},
    {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 3},
    {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 3},
    {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 3},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3},
    {"1r2k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1", 3},
    {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 3},
    {"4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 3},
    {"8/P1k5/K7/8/8/8/8/8 w - - 0 1", 3},
    {"K1k5/8/P7/8/8/8/8/8 w - - 0 1", 3},
    {"8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 3},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3},
    {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 3},
    {"8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 3},
    {"4k3/8/8/8/1b6/8/3N4/4K2R w K - 0 1", 3},
    // Middle games and endings as the search meets them.
    {"r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7", 3},
    {"2rq1rk1/pp1bppbp/3p1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 4 12", 3},
    {"r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPPQ2PP/R4RK1 w - - 0 13", 3},
    {"2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1", 3},
    {"1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1", 3},
    {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10", 3},
    {"8/pp2r1k1/2p1p3/3pP2p/3P2p1/P1P3P1/1P3R1P/6K1 w - - 0 1", 3},
    {"8/8/8/8/8/2k5/1p6/4K2Q w - - 0 1", 3},
};

struct EditedCase {
  const char* pieces;  // as in the editor
  uint8_t side;
  int depth;
};

// Positions only the editor makes; castling rights as the pieces on their home squares allow.
constexpr EditedCase editedCases[] = {
    {"wKe1 wKa4 wRh1 wRa1 wd2 wQd4 bKe8 bQe5 bNc3 bBb4 bRa8 bd7", board::White, 3},  // two kings
    {"wKe1 wQd4 wNg5 bKe8 bKh5 bRh8 bQb5 bNf3 bg2 bBa5", board::Black, 3},          // two kings
    {"wKe4 bRe8 bBb1 bNf6 bd5 bKh8 wRa4 wBc1", board::White, 3},                    // four checkers
    {"bKe5 wRe1 wBb8 wNd3 wKa1 wa2 bRh5 bc7", board::Black, 3},                     // three checkers
    {"wKe4 wRe5 wBd5 wNf4 wd4 wQf5 wf3 bRe8 bBa8 bRh4 bQh7 bBb1 bKh1 bNc6", board::White, 3},  // pins
    {"wKa1 wb7 wg7 wd7 bRa8 bNc8 bBh8 bKd8 bQf8 bb2 bg2 wNh1 wRa3", board::White, 3},  // promotions
    {"wKa1 wb7 wg7 bRa8 bNc8 bBh8 bKe6 bQf8 bb2 bg2 wNh1 wRc1 wBf1", board::Black, 3},  // promotions
    {"wKa2 wQa3 wQa7 wQb1 wQb5 wQc4 wQc8 wQd2 wQd8 wQe5 wQf3 wQf8 wQg1 wQg6 wQh4 wQh7 bKh8 bb7",
     board::White, 3},  // a list near the capacity, which sixteen pieces cannot exceed
};

}  // namespace

TEST(GenerationDigest, EveryListAsBeforeTheSpeedWork) {
  board::Output saved = board::output;
  board::output.sink = nullptr;  // four checkers are reported
  Digest digest;
  for (const FenCase& c : fenCases) {
    testing_support::EmptyBoard();
    board::moveCounters = board::MoveCounters{};
    char error[128];
    ASSERT_TRUE(config::SetUpFromFen(c.fen, error, sizeof error)) << c.fen << ": " << error;
    eval::BuildEvalTables();
    Walk(c.depth, digest);
    AddCounters(digest);
  }
  for (const EditedCase& c : editedCases) {
    testing_support::EmptyBoard();
    board::moveCounters = board::MoveCounters{};
    std::istringstream words(c.pieces);
    for (std::string word; words >> word;) ASSERT_TRUE(board::PlacePieceFromText(word.c_str())) << word;
    board::SetSideToMove(c.side);
    board::SetCastlingRights(board::HomeSquareCastlingRights());
    eval::BuildEvalTables();
    Walk(c.depth, digest);
    AddCounters(digest);
  }
  board::output = saved;
  EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0);
  EXPECT_EQ(digest.value, 2240804533599442977u) << "generatorCalls " << board::moveCounters.generatorCalls << " movesGenerated "
                              << board::moveCounters.movesGenerated;
}
