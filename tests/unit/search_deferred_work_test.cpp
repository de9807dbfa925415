// What the search now does lazily, against what it did before: the selection heap over packed
// entries against the heap that sifted the moves themselves (the same moves in the same order,
// ties included, with the history growing between picks or, as in the capture search, fixed), and
// deferred path-node texts against the texts written at once.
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
#include "driver/bench.h"
#include "search/ordering.h"
#include "search/pools.h"
#include "test_support.h"

namespace {

using namespace board;

using testing_support::ReferenceSiftDown;

uint32_t Next(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// Between picks: a few history cells of the side to move grow, some of them the list's own (only
// where the selection lets the history grow), and now and then the recapture square moves (as it
// may at a root position set up by hand).
void Disturb(uint32_t& seed, const std::vector<Move>& moves, bool moveLastTo, bool growHistory) {
  for (int n = Next(seed) % 3; n > 0; --n) {
    const Move& m = moves[Next(seed) % moves.size()];
    const uint32_t amount = 1u << (Next(seed) % 4);
    if (growHistory) search::GrowHistory(position.sideToMove, m.from, m.to, amount);
  }
  if (moveLastTo && Next(seed) % 8 == 0) testing_support::SetLastMoveTo(moves[Next(seed) % moves.size()].to);
}

// Both heaps over the same list with the same disturbances; every pick must agree.
template <search::History H>
void ExpectSameSelectionAs(const std::vector<Move>& moves, uint32_t seed, bool moveLastTo) {
  const bool growHistory = H == search::History::Growing;
  const auto savedHistory = search::ordering;
  const Square savedLastTo = board::LastMoveTo();
  const int count = static_cast<int>(moves.size());

  std::vector<Move> reference = moves;
  std::vector<Move> referenceOrder;
  uint32_t s = seed;
  for (int k = count / 2 - 1; k >= 1; --k) ReferenceSiftDown(reference.data(), k, count - 1);
  // Before the first pick only the recapture square may move (a heap may wait for that pick; the
  // history stays as the selection started with until then).
  Disturb(s, moves, moveLastTo, false);
  for (int j = count - 1; j >= 0; --j) {
    if (j > 0) ReferenceSiftDown(reference.data(), 0, j);
    referenceOrder.push_back(reference[0]);
    if (j > 0) reference[0] = reference[j];
    Disturb(s, moves, moveLastTo, growHistory);
  }

  search::ordering = savedHistory;
  testing_support::SetLastMoveTo(savedLastTo);
  std::vector<Move> order;
  s = seed;
  search::Selection selection;
  search::StartSelection<H>(selection, moves.data(), count);
  Disturb(s, moves, moveLastTo, false);
  for (Move m; search::SelectNext<H>(selection, m);) {
    order.push_back(m);
    Disturb(s, moves, moveLastTo, growHistory);
  }
  search::ordering = savedHistory;
  testing_support::SetLastMoveTo(savedLastTo);

  ASSERT_EQ(order.size(), referenceOrder.size());
  for (size_t i = 0; i < order.size(); ++i)
    ASSERT_TRUE(SameMove(order[i], referenceOrder[i]))
        << "count " << count << " seed " << seed << " pick " << i << " history grows " << growHistory;
}

// The selection of the main search (history growing between picks) and of the capture search
// (history fixed).
void ExpectSameSelection(const std::vector<Move>& moves, uint32_t seed, bool moveLastTo) {
  ExpectSameSelectionAs<search::History::Growing>(moves, seed, moveLastTo);
  ExpectSameSelectionAs<search::History::Fixed>(moves, seed, moveLastTo);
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
    testing_support::SetLastMoveTo(Next(seed) % 2 ? moves[Next(seed) % moves.size()].to : 0);
    ExpectSameSelection(moves, seed, true);
  }
}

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
  for (const char* fen : driver::BenchPositions) {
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
