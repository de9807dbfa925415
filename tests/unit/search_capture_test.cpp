// The capture search: mate and stalemate at the frontier, evasions, standing pat, the table's
// bounds on the leaf evaluation and the line kept from the previous iteration.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "config/new_game.h"
#include "eval/evaluate.h"
#include "hash/ttable.h"
#include "search/alpha_beta.h"
#include "search/capture_search.h"
#include "search/ordering.h"
#include "search/pools.h"
#include "test_support.h"

namespace {

using board::Move;
using search::CaptureSearch;
using search::LeafTableAnswer;
using search::PathMove;

// Puts a position on the global board with Position, runs CaptureSearch on it directly or through
// Search, and checks the score, the line left in the slot and the global counters. Most expected
// scores are worked out at run time, from eval::StaticEvaluation or from a search of a child
// position, so they hold for other evaluation weights too. Position and TableOn both end by
// clearing the counters, so setup work does not show in the counts a test compares. A slot may
// come back holding a line that the caller must free; the fixture compares pool counts in TearDown
// to catch one left behind.
constexpr int16_t Inf = search::ScoreInfinity;

using testing_support::Sq;

// Copies the moves out and gives the generator's list back at once, so callers may keep moves
// without holding a pool list. With no moves nothing is released and the vector is empty.
std::vector<Move> LegalMoves() {
  Move* list = nullptr;
  int count = 0;
  board::GenerateMoves(list, count);
  std::vector<Move> moves(list, list + count);
  if (count > 0) board::ReleaseMoveList(list);
  return moves;
}

// Reads the text as two squares, so "h1h8" is from h1 to h8. Promotions share their squares and
// the first one generated is taken.
Move Find(const char* text) {
  for (const Move& m : LegalMoves())
    if (m.from == Sq(text) && m.to == Sq(text + 2)) return m;
  ADD_FAILURE() << "no legal move " << text;
  return Move{};
}

void Play(const char* text) { board::MakeMove(Find(text)); }

void ResetCounters() {
  search::counters.nodeCount = search::counters.interiorCount = search::counters.leafCount =
      search::counters.quiesCount = 0;
  hash::ttCounters.creditedNodes = hash::ttCounters.ttReads =
      hash::ttCounters.ttHits = 0;
  board::moveCounters.generatorCalls = 0;
}

// The FEN is the root; the moves then lead to the searched position below it.
void Position(const char* fen, std::initializer_list<const char*> moves = {}) {
  char error[128];
  ASSERT_TRUE(config::SetUpFromFen(fen, error, sizeof error)) << fen << ": " << error;
  eval::BuildEvalTables();
  // Mate scores count from startPly, so it is fixed before the moves are played: one move below
  // the FEN is distance 1, three moves below it distance 3.
  board::history.startPly = board::history.gamePly;
  for (const char* m : moves) Play(m);
  ResetCounters();
}

// Initialisation runs with stdout captured so that its output stays out of the test log. The
// counters are cleared at the end, so a later check of ttReads sees just the reads of the search
// itself.
void TableOn(uint8_t keepMethod = hash::Big1) {
  hash::RequestTableBits(12);
  ::testing::internal::CaptureStdout();
  hash::InitTranspositionTable();
  ::testing::internal::GetCapturedStdout();
  hash::transposition.ttSettings.keepMethod = keepMethod;
  ResetCounters();
}

// Builds a line of one node, as an earlier iteration would leave it. The search takes the node
// over through the slot, so a test frees whatever the slot holds afterwards and not this pointer.
PathMove* Line(const Move& m) {
  PathMove* head = search::NewPathMove();
  board::WriteMoveText(m, head->text);
  head->move = m;
  return head;
}

// The search of the position with a fresh slot that is freed again.
int16_t Search(int16_t alpha = -Inf, int16_t beta = Inf, const LeafTableAnswer& answer = LeafTableAnswer{}) {
  PathMove* slot = nullptr;
  const int16_t v = CaptureSearch(alpha, beta, &slot, answer);
  search::FreePath(slot);
  return v;
}

class CaptureSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetEngine();
    board::InitHashTables();
    // The baselines are read after the reset, and TearDown compares them before its own reset,
    // which could wipe the counts being checked.
    lists = board::moveCounters.allocatedMoveLists;
    paths = search::pools.allocatedPathMoves;
  }
  void TearDown() override {
    EXPECT_EQ(board::moveCounters.allocatedMoveLists, lists) << "move lists leaked";
    EXPECT_EQ(search::pools.allocatedPathMoves, paths) << "path nodes leaked";
    testing_support::ResetEngine();
  }
  uint16_t lists = 0;
  uint16_t paths = 0;
};

TEST_F(CaptureSearchTest, MateCountsTheRootDistanceAndStalemateIsZero) {
  struct Case {
    const char* fen;
    std::initializer_list<const char*> moves;
    int16_t expected;
  };
  // A mated side scores -10000 plus its distance from the root: one ply gives -9999, three plies
  // give -9997. In the last row the queen on b6 takes every flight square without giving check, so
  // the score is 0.
  const Case cases[] = {
      {"k7/8/1K6/8/8/8/8/7R w - - 0 1", {"h1h8"}, -9999},
      {"k7/8/2K5/8/8/8/8/7R w - - 0 1", {"c6b6", "a8b8", "h1h8"}, -9997},
      {"k7/8/8/2Q5/8/8/8/7K w - - 0 1", {"c5b6"}, 0},
  };
  for (const Case& c : cases) {
    Position(c.fen, c.moves);
    // The slot starts filled, so a null slot afterwards shows that the search emptied it, and the
    // pool count in TearDown shows that the node was given back.
    PathMove* slot = search::NewPathMove();
    EXPECT_EQ(CaptureSearch(-Inf, Inf, &slot, LeafTableAnswer{}), c.expected) << c.fen;
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(search::counters.leafCount, 1u);
    EXPECT_EQ(search::counters.nodeCount, 1u);
  }
  // A capture that mates: the mated side two plies below the root.
  Position("1k5r/8/1K6/8/8/8/8/7R b - - 0 1", {"b8a8"});
  PathMove* slot = nullptr;
  // White is one ply below the root and mates by taking on h8, so the mated side stands at
  // distance 2 and the score is 10000 - 2.
  EXPECT_EQ(CaptureSearch(-Inf, Inf, &slot, LeafTableAnswer{}), 9998);
  ASSERT_NE(slot, nullptr);
  // Find works on the current board, so this also needs the search to have taken back the moves it
  // made.
  EXPECT_TRUE(board::SameMove(slot->move, Find("h1h8")));
  search::FreePath(slot);
}

TEST_F(CaptureSearchTest, SideInCheckSearchesEveryEvasionInsteadOfStandingPat) {
  // Black's king is checked along the eighth rank; each evasion is a quiet king move.
  Position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {"a1a8"});
  const std::vector<Move> evasions = LegalMoves();
  ASSERT_EQ(evasions.size(), 3u);
  const int16_t standPat = eval::StaticEvaluation();
  // Kept as an int and negated as one: each reply is scored from White's side, and the best
  // negated score is what Black should get from searching all evasions.
  int best = -Inf;
  for (const Move& m : evasions) {
    board::MakeMove(m);
    best = std::max(best, -static_cast<int>(Search()));
    board::UnmakeMove();
  }
  // Guards the test itself: if the two values were equal, the next comparison could not show which
  // way the search went.
  EXPECT_NE(best, standPat) << "the position should tell standing pat from searching";
  ResetCounters();
  PathMove* slot = nullptr;
  EXPECT_EQ(CaptureSearch(-Inf, Inf, &slot, LeafTableAnswer{}), best);
  // Only the checked position counts as a capture-search node. Its three replies are leaves, which
  // makes four nodes in all.
  EXPECT_EQ(search::counters.quiesCount, 1u);
  EXPECT_EQ(search::counters.nodeCount, 1u + evasions.size());  // each reply is a leaf
  ASSERT_NE(slot, nullptr);
  search::FreePath(slot);
  // beta at the static evaluation: a side allowed to stand pat would return at once.
  ResetCounters();
  Search(-Inf, standPat);
  EXPECT_EQ(search::counters.quiesCount, 1u);
  EXPECT_GT(search::counters.nodeCount, 1u);
}

TEST_F(CaptureSearchTest, QuietPositionStandsPatAsALeafAndEmptiesTheSlot) {
  Position("4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1", {"a2a3"});
  // The kept line holds a quiet move. Standing pat is the result here, so the line must be dropped
  // even though its move is legal.
  PathMove* slot = Line(Find("a7a6"));
  EXPECT_EQ(CaptureSearch(-Inf, Inf, &slot, LeafTableAnswer{}), eval::StaticEvaluation());
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(search::counters.leafCount, 1u);
  EXPECT_EQ(search::counters.nodeCount, 1u);
  EXPECT_EQ(search::counters.interiorCount, 0u);
  EXPECT_EQ(search::counters.quiesCount, 0u);
}

TEST_F(CaptureSearchTest, StandPatAtOrAboveBetaReturnsWithoutGenerating) {
  // White to move can take on d5.
  for (int betaOffset : {0, -30, 1}) {
    Position("4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1", {"e8d8"});
    const int16_t stand = eval::StaticEvaluation();
    const bool returnsAtOnce = betaOffset <= 0;
    const int16_t v = Search(-Inf, static_cast<int16_t>(stand + betaOffset));
    if (returnsAtOnce) {
      EXPECT_EQ(board::moveCounters.generatorCalls, 0u) << "beta offset " << betaOffset;
      // The result is the evaluation itself and is not cut down to beta: with offset -30 it lies
      // 30 above beta.
      EXPECT_EQ(v, stand);
      EXPECT_EQ(search::counters.leafCount, 1u);
      EXPECT_EQ(search::counters.nodeCount, 1u);
    } else {
      EXPECT_GT(board::moveCounters.generatorCalls, 0u);
    }
  }
}

TEST_F(CaptureSearchTest, TableEntryBoundsTheLeafEvaluationWhateverItsDepth) {
  struct Case {
    const char* name;
    uint8_t flag;
    int delta;  // entry value minus the static evaluation
    int depth;
    bool ttValue;
    int expected;  // result minus the static evaluation
  };
  const Case cases[] = {
      {"ExactAboveReplaces", hash::flagExact, 30, 0, true, 30},
      {"ExactBelowReplacesAtAnyDepth", hash::flagExact, -30, 25, true, -30},
      {"UpperBelowLowers", hash::flagUpper, -30, 3, true, -30},
      {"UpperAboveKeeps", hash::flagUpper, 30, 3, true, 0},
      {"LowerAboveRaises", hash::flagLower, 30, 0, true, 30},
      {"LowerBelowKeeps", hash::flagLower, -30, 7, true, 0},
      {"IgnoredWithValuesSwitchedOff", hash::flagExact, 30, 5, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool probed : {false, true}) {
      Position("4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1", {"a2a3"});
      const int16_t e = eval::StaticEvaluation();
      const int16_t value = static_cast<int16_t>(e + c.delta);
      LeafTableAnswer answer{c.depth, value, c.flag, 0};
      if (probed) {
        TableOn();
        hash::StoreEntry(Find("a7a6"), value, c.depth, c.flag, 0);
        answer = LeafTableAnswer{};  // the leaf probes for itself
      }
      hash::transposition.ttSettings.ttValue = c.ttValue;
      EXPECT_EQ(Search(-Inf, Inf, answer), e + c.expected) << (probed ? "probed" : "handed in");
      if (probed) {
        EXPECT_EQ(hash::ttCounters.ttReads, 1u);
      }
    }
  }
  Position("4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1", {"a2a3"});
  EXPECT_EQ(Search(-Inf, Inf, LeafTableAnswer{-1, 5000, hash::flagExact, 0}), eval::StaticEvaluation())
      << "stored depth -1 is no entry";
}

TEST_F(CaptureSearchTest, BigAllCreditsAnEntryEachTimeTheLeafUsesIt) {
  struct Case {
    uint8_t keepMethod;
    bool viaAlphaBeta;  // depth 0: the search credits the entry, then hands it to the leaf
    uint32_t credited;
  };
  const Case cases[] = {
      {hash::BigAll, false, 700},
      {hash::BigAll, true, 1400},
      {hash::Big1, true, 0},
  };
  for (const Case& c : cases) {
    Position("4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1", {"a2a3"});
    TableOn(c.keepMethod);
    hash::StoreEntry(Find("a7a6"), 12, 4, hash::flagLower, 700);
    PathMove* slot = nullptr;
    if (c.viaAlphaBeta) {
      search::AlphaBeta(0, -Inf, Inf, &slot);
    } else {
      CaptureSearch(-Inf, Inf, &slot, LeafTableAnswer{});
    }
    search::FreePath(slot);
    EXPECT_EQ(hash::ttCounters.creditedNodes, c.credited);
    EXPECT_EQ(search::counters.nodeCount, 1u + c.credited);
  }
}

// White to move. The capture on the refutation square either wins a pawn (e4xd5) or loses the
// queen to a recapture (Qd1xd5, c6xd5).
TEST_F(CaptureSearchTest, PreviousLineStaysWhenAboveStandPatAndIsDroppedOtherwise) {
  struct Case {
    const char* name;
    const char* fen;
    const char* capture;
    int alphaOffset;  // alpha relative to the capture's value, or -Inf for the full window
    int betaOffset;   // beta relative to the capture's value, or +Inf
    bool kept;
  };
  // Lies outside the int16_t range, so it cannot be mistaken for a real offset; it marks that side
  // of the window as open.
  constexpr int Open = 100000;
  const char* winning = "4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1";
  const char* losing = "4k3/8/2p5/3p4/8/8/8/3QK3 b - - 0 1";
  // With alpha 50 above the capture's value the search still returns that value and keeps the
  // line, since beating standing pat is what counts. With beta equal to the value it is a cutoff.
  // The queen capture loses to the recapture, so standing pat wins and no line remains.
  const Case cases[] = {
      {"WinningCaptureFullWindow", winning, "e4d5", -Open, Open, true},
      {"AboveStandPatButNotAboveAlpha", winning, "e4d5", 50, Open, true},
      {"AtBetaReturnsAtOnce", winning, "e4d5", -Open, 0, true},
      {"AtOrBelowStandPatIsDropped", losing, "d1d5", -Open, Open, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t nodesWithoutLine = 0;
    // The run without a line comes first because its node count is the yardstick for the run with
    // one.
    for (bool withLine : {false, true}) {
      Position(c.fen, {"e8e7"});
      const int16_t stand = eval::StaticEvaluation();
      const Move capture = Find(c.capture);
      // The capture's value: searched alone from the position after it.
      board::MakeMove(capture);
      // The child is scored from the opponent's side, hence the minus sign.
      const int16_t captureValue = static_cast<int16_t>(-Search());
      board::UnmakeMove();
      const int16_t alpha = c.alphaOffset == -Open ? -Inf : static_cast<int16_t>(captureValue + c.alphaOffset);
      const int16_t beta = c.betaOffset == Open ? Inf : static_cast<int16_t>(captureValue + c.betaOffset);
      hash::transposition.ttSettings.ref = 1;
      // Cleared again because finding and valuing the capture has already counted nodes.
      ResetCounters();
      PathMove* slot = withLine ? Line(capture) : nullptr;
      const int16_t v = CaptureSearch(alpha, beta, &slot, LeafTableAnswer{});
      const uint32_t nodes = search::counters.nodeCount;
      if (c.kept) {
        EXPECT_EQ(v, captureValue) << "line " << withLine;
        ASSERT_NE(slot, nullptr);
        EXPECT_TRUE(board::SameMove(slot->move, capture));
      } else {
        EXPECT_GT(stand, captureValue);
        EXPECT_EQ(v, stand);
        EXPECT_EQ(slot, nullptr);
      }
      search::FreePath(slot);
      // The move taken from the line is not searched a second time.
      if (withLine) {
        EXPECT_EQ(nodes, nodesWithoutLine);
      } else {
        nodesWithoutLine = nodes;
      }
    }
  }
}

// In check the node searches every evasion; beta just above -Inf makes the first evasion tried
// the cut-off, so the line's head shows which that was: the selection's first pick, also for
// lists too short to need the selection. Keys tie (two quiet king steps) or the capture of the
// checker ranks first (as a recapture where the check was the last move). An old line in the
// slot (not searched again, stored moves off) takes the way of a node that keeps its line there.
TEST_F(CaptureSearchTest, FirstEvasionTriedIsTheSelectionsFirstPick) {
  struct Case {
    const char* name;
    const char* fen;
    std::initializer_list<const char*> moves;
    int evasions;
    const char* first;
  };
  const Case cases[] = {
      {"TwoQuietStepsTie", "r6k/8/8/8/8/8/8/K7 w - - 0 1", {}, 2, "a1b1"},
      {"CaptureRanksFirst", "7k/8/8/8/8/8/r7/K7 w - - 0 1", {}, 2, "a1a2"},
      {"CaptureRanksFirstOtherSide", "7k/8/8/8/8/8/7r/7K w - - 0 1", {}, 2, "h1h2"},
      {"RecaptureOfTheChecker", "7k/1r6/8/8/8/8/8/K7 b - - 0 1", {"b7b1"}, 2, "a1b1"},
      {"ThreeQuietStepsTie", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {"a1a8"}, 3, "e8e7"},
  };
  bool firstListedWasNotFirstTried = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool oldLine : {false, true}) {
      Position(c.fen, c.moves);
      ASSERT_FALSE(board::HasNoLegalMove());
      Move* list = nullptr;
      int count = 0;
      board::GenerateTacticalMoves(list, count);
      ASSERT_EQ(count, c.evasions);
      search::Selection selection;
      search::StartSelection<search::History::Fixed>(selection, list, count);
      Move pick{};
      ASSERT_TRUE(search::SelectNext<search::History::Fixed>(selection, pick));
      firstListedWasNotFirstTried |= !board::SameMove(pick, list[0]);
      board::ReleaseMoveList(list);
      EXPECT_TRUE(board::SameMove(pick, Find(c.first)));

      hash::transposition.ttSettings.ref = 0;
      ResetCounters();
      PathMove* slot = oldLine ? Line(Find(c.first)) : nullptr;
      EXPECT_GT(CaptureSearch(-Inf, static_cast<int16_t>(-Inf + 1), &slot, LeafTableAnswer{}), -Inf);
      ASSERT_NE(slot, nullptr);
      EXPECT_TRUE(board::SameMove(slot->move, pick)) << "old line " << oldLine;
      EXPECT_EQ(search::counters.quiesCount, 1u);
      search::FreePath(slot);
    }
  }
  EXPECT_TRUE(firstListedWasNotFirstTried) << "no case tells the first pick from the first move listed";
}

}  // namespace
