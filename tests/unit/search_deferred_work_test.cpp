// What the search now does lazily, against what it did before: the selection heap over packed
// entries against the heap that sifted the moves themselves (the same moves in the same order,
// ties included, while the history grows between picks), and deferred path-node texts against
// the texts written at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "search/ordering.h"
#include "search/pools.h"
#include "test_support.h"

namespace {

using namespace board;

// The heap the searchers used before: a max-heap sift of the moves, left child on equal children,
// equal elements never passing each other.
void ReferenceSiftDown(Move* list, int start, int end) {
  const Move taken = list[start];
  int i = start;
  for (int c = 2 * i + 1; c <= end; c = 2 * i + 1) {
    if (c < end && search::CompareMoves(list[c + 1], list[c]) > 0) ++c;
    if (search::CompareMoves(list[c], taken) <= 0) break;
    list[i] = list[c];
    i = c;
  }
  list[i] = taken;
}

uint32_t Next(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// Between picks: a few history cells of the side to move grow, some of them the list's own, and
// now and then the recapture square moves (as it may at a root position set up by hand).
void Disturb(uint32_t& seed, const std::vector<Move>& moves, bool moveLastTo) {
  auto& history = search::ordering.historyTable[position.sideToMove];
  for (int n = Next(seed) % 3; n > 0; --n) {
    const Move& m = moves[Next(seed) % moves.size()];
    history[m.from][m.to] = static_cast<uint16_t>(history[m.from][m.to] + (1u << (Next(seed) % 4)));
  }
  if (moveLastTo && Next(seed) % 8 == 0) board::history.lastMoveTo = moves[Next(seed) % moves.size()].to;
}

// Both heaps over the same list with the same disturbances; every pick must agree.
void ExpectSameSelection(const std::vector<Move>& moves, uint32_t seed, bool moveLastTo) {
  const auto savedHistory = search::ordering;
  const Square savedLastTo = board::history.lastMoveTo;
  const int count = static_cast<int>(moves.size());

  std::vector<Move> reference = moves;
  std::vector<Move> referenceOrder;
  uint32_t s = seed;
  for (int k = count / 2 - 1; k >= 1; --k) ReferenceSiftDown(reference.data(), k, count - 1);
  for (int j = count - 1; j >= 0; --j) {
    if (j > 0) ReferenceSiftDown(reference.data(), 0, j);
    referenceOrder.push_back(reference[0]);
    if (j > 0) reference[0] = reference[j];
    Disturb(s, moves, moveLastTo);
  }

  search::ordering = savedHistory;
  board::history.lastMoveTo = savedLastTo;
  std::vector<Move> order;
  s = seed;
  search::Selection selection;
  search::StartSelection(selection, moves.data(), count);
  for (Move m; search::SelectNext(selection, m);) {
    order.push_back(m);
    Disturb(s, moves, moveLastTo);
  }
  search::ordering = savedHistory;
  board::history.lastMoveTo = savedLastTo;

  ASSERT_EQ(order.size(), referenceOrder.size());
  for (size_t i = 0; i < order.size(); ++i)
    ASSERT_TRUE(SameMove(order[i], referenceOrder[i])) << "count " << count << " seed " << seed << " pick " << i;
}

// Random lists: few distinct codes and history values, so most comparisons tie on some key.
TEST(Selection, RandomListsWithTiesComeOutAsFromTheReferenceHeap) {
  testing_support::EmptyBoard();
  const PieceCode movers[] = {White | Pawn, White | Knight, White | Bishop, White | Queen, White | King};
  const PieceCode codes[] = {0, 0, Black | Pawn, Black | Rook, Black | Queen};
  uint32_t seed = 99;
  for (int round = 0; round < 3000; ++round) {
    for (int s = 0; s < BoardCells; ++s)
      if (IsPlayingSquare(s)) position.board[s] = movers[Next(seed) % 5];
    std::vector<Move> moves(1 + Next(seed) % (round % 10 == 0 ? MoveBufferSize : 40));
    for (Move& m : moves) {
      m.from = SquareAt(1 + Next(seed) % 3, 1 + Next(seed) % 3);
      m.to = SquareAt(1 + Next(seed) % 4, 4 + Next(seed) % 4);
      m.captured = codes[Next(seed) % 5];
      m.promotion = Next(seed) % 6 == 0 ? codes[2 + Next(seed) % 3] : 0;
      m.kind = m.captured != 0 ? Capture : 0;
      search::ordering.historyTable[White][m.from][m.to] = static_cast<uint16_t>(Next(seed) % 3);
    }
    board::history.lastMoveTo = Next(seed) % 2 ? moves[Next(seed) % moves.size()].to : 0;
    ExpectSameSelection(moves, seed, true);
  }
}

constexpr const char* benchFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2",
    "rnbqk2r/ppp1ppbp/3p1np1/8/2PPP3/2N5/PP3PPP/R1BQKBNR w KQkq - 0 5",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq - 0 7",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "r2q1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2rq1rk1/pp1bppbp/3p1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 4 12",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPPQ2PP/R4RK1 w - - 0 13",
    "r2qr1k1/1p1nbppp/p2pbn2/4p3/4P3/1NN1BP2/PPPQB1PP/R4RK1 w - - 5 12",
    "3r1rk1/pp3ppp/2n1bq2/2b1p3/4P3/2NB1N2/PPP2PPP/R2Q1RK1 w - - 0 12",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "k7/8/2K5/8/8/8/8/1R6 w - - 0 1",
    "2r3k1/5ppp/8/8/8/8/5PPP/2R3K1 w - - 0 1",
    "8/pp2r1k1/2p1p3/3pP2p/3P2p1/P1P3P1/1P3R1P/6K1 w - - 0 1",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    "3k4/R7/8/4KP2/8/8/8/r7 b - - 0 1",
    "8/8/1p3k2/p1p5/P1P1K3/1P6/8/8 w - - 0 1",
    "8/5k2/8/5P2/5K2/8/8/8 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/8/8/8/8/2k5/1p6/4K2Q w - - 0 1",
    "8/3k4/8/8/3N4/3K4/3B4/8 w - - 0 1",
    "8/2b5/4k3/3p4/3P4/2N1K3/8/8 w - - 0 1",
};

// Every full and tactical list of the bench positions and the positions two plies below them,
// with history that ties often and grows between picks.
void WalkLists(int plies, uint32_t& seed) {
  Move* list = nullptr;
  int count = 0;
  GenerateMoves(list, count);
  if (count == 0) return;
  const std::vector<Move> moves(list, list + count);
  ReleaseMoveList(list);
  for (const Move& m : moves)
    search::ordering.historyTable[position.sideToMove][m.from][m.to] = static_cast<uint16_t>(Next(seed) % 4);
  ExpectSameSelection(moves, Next(seed), false);

  Move* tactical = nullptr;
  int tacticalCount = 0;
  GenerateMoves(list, count);  // the analysis the tactical generator reads
  ReleaseMoveList(list);
  GenerateTacticalMoves(tactical, tacticalCount);
  if (tacticalCount > 0) {
    ExpectSameSelection(std::vector<Move>(tactical, tactical + tacticalCount), Next(seed), false);
    ReleaseMoveList(tactical);
  }
  if (plies == 0) return;
  for (const Move& m : moves) {
    MakeMove(m);
    WalkLists(plies - 1, seed);
    UnmakeMove();
  }
}

TEST(Selection, BenchListsComeOutAsFromTheReferenceHeap) {
  uint32_t seed = 5;
  for (const char* fen : benchFens) {
    testing_support::EmptyBoard();
    char error[160];
    ASSERT_TRUE(SetupFromFen(fen, error, sizeof error)) << error;
    WalkLists(2, seed);
    if (HasFailure()) return;
  }
}

}  // namespace

namespace {

// A path node's deferred text, read after its move was made (and the sides changed), is the text
// WriteMoveText gave before the move: castling both ways, captures with and without "x",
// promotions, for the engine on either side and in force mode.
TEST(DeferredNodeText, ReadsAsTheTextWrittenBeforeTheMove) {
  for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "r3k2r/1P2qpb1/bn2pnp1/3PN3/4P3/2N2Q2/P1pBBPPP/R3K2R b KQkq - 0 1"}) {
    for (int setting = 0; setting < 4; ++setting) {
      testing_support::EmptyBoard();
      char error[160];
      ASSERT_TRUE(SetupFromFen(fen, error, sizeof error)) << error;
      notation.textSides = {static_cast<uint8_t>(setting & 1), (setting & 2) != 0};
      Move* list = nullptr;
      int count = 0;
      GenerateMoves(list, count);
      for (int i = 0; i < count; ++i) {
        MoveText expected;
        WriteMoveText(list[i], expected);
        search::PathMove* node = search::NewPathMove();
        search::DeferNodeText(node, list[i]);
        MakeMove(list[i]);
        notation.textSides = {static_cast<uint8_t>(~setting & 1), (setting & 2) == 0};
        MoveText text;
        search::NodeText(node, text);
        EXPECT_STREQ(text, expected) << fen << " setting " << setting;
        notation.textSides = {static_cast<uint8_t>(setting & 1), (setting & 2) != 0};
        UnmakeMove();
        search::FreePath(node);
      }
      ReleaseMoveList(list);
    }
  }
}

}  // namespace
