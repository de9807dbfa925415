// The alpha-beta search: mate distances, draws, table cut-offs, the capture-search mark, check
// extension, the depth cap, history, node counters, list ownership and a cross-check of every
// window against a plain minimax.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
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
#include "search/think.h"
#include "test_support.h"

namespace {

using board::Move;
using search::AlphaBeta;
using search::PathMove;

constexpr int16_t Inf = search::ScoreInfinity;

using testing_support::Sq;

std::vector<Move> LegalMoves() {
  Move* list = nullptr;
  int count = 0;
  board::GenerateMoves(list, count);
  std::vector<Move> moves(list, list + count);
  if (count > 0) board::ReleaseMoveList(list);
  return moves;
}

// The legal move written "e2e4" or "e7e8q".
Move Find(const std::string& text) {
  for (const Move& m : LegalMoves()) {
    if (m.from != Sq(text.c_str()) || m.to != Sq(text.c_str() + 2)) continue;
    const size_t letter = text.size() > 4 ? std::string("nbrq").find(text[4]) : std::string::npos;
    const board::PieceCode promotion = letter == std::string::npos ? 0 : hash::promotionFromIndex[letter];
    if ((m.promotion & board::TypeMask) == promotion) return m;
  }
  ADD_FAILURE() << "no legal move " << text;
  return Move{};
}

void Play(const std::string& text) { board::MakeMove(Find(text)); }

void ResetCounters() {
  search::counters.nodeCount = search::counters.interiorCount = search::counters.leafCount =
      search::counters.quiesCount = 0;
  hash::ttCounters.creditedNodes = hash::ttCounters.ttReads =
      hash::ttCounters.ttHits = hash::ttCounters.ttWrites = 0;
}

// The position of the FEN is the root; moves played afterwards lead below it.
void Position(const char* fen) {
  char error[128];
  ASSERT_TRUE(config::SetUpFromFen(fen, error, sizeof error)) << fen << ": " << error;
  eval::BuildEvalTables();
  board::history.startPly = board::history.gamePly;
  search::ClearHistory();
  ResetCounters();
}

// A table of 2^12 entries with every switch on.
void TableOn(uint8_t keepMethod = hash::Big1) {
  hash::RequestTableBits(12);
  ::testing::internal::CaptureStdout();
  hash::InitTranspositionTable();
  ::testing::internal::GetCapturedStdout();
  hash::transposition.ttSettings.keepMethod = keepMethod;
  ResetCounters();
}

// The text a node prints.
std::string Text(const PathMove* node) {
  board::MoveText text;
  search::NodeText(node, text);
  return text;
}

// A one-node line holding move (text written as the search writes it).
PathMove* Line(const Move& m) {
  PathMove* head = search::NewPathMove();
  board::WriteMoveText(m, head->text);
  head->move = m;
  return head;
}

// The line of the given moves from the position on the board, which is left as it was.
PathMove* Line(std::initializer_list<const char*> moves) {
  PathMove* head = nullptr;
  PathMove** tail = &head;
  int made = 0;
  for (const char* text : moves) {
    *tail = Line(Find(text));
    board::MakeMove((*tail)->move);
    ++made;
    tail = &(*tail)->next;
  }
  while (made-- > 0) board::UnmakeMove();
  return head;
}

int LineLength(const PathMove* p) {
  int n = 0;
  for (; p != nullptr; p = p->next) ++n;
  return n;
}

bool CountersAddUp() {
  return search::counters.nodeCount == search::counters.interiorCount + search::counters.leafCount +
                                           hash::ttCounters.creditedNodes;
}

class AlphaBetaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetEngine();
    board::InitHashTables();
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

// A fresh search of the position on the board; the line is freed.
int16_t Search(int depth, int16_t alpha = -Inf, int16_t beta = Inf) {
  PathMove* slot = nullptr;
  const int16_t v = AlphaBeta(static_cast<int8_t>(depth), alpha, beta, &slot);
  search::FreePath(slot);
  return v;
}

// The root's value: the best of its moves, each searched with the full window.
int RootScore(int depth) {
  int best = -Inf;
  for (const Move& m : LegalMoves()) {
    board::MakeMove(m);
    best = std::max(best, -Search(depth - 1));
    board::UnmakeMove();
  }
  return best;
}

TEST_F(AlphaBetaTest, MateIsWorthTenThousandLessTheRootDistance) {
  struct Case {
    const char* fen;
    int depth;
    int expected;
  };
  const Case cases[] = {
      {"k7/8/1K6/8/8/8/8/7R w - - 0 1", 1, 9999},  // mated at a capture-search node
      {"k7/8/1K6/8/8/8/8/7R w - - 0 1", 2, 9999},  // mated at a node that generates
      {"7r/8/8/8/8/1k6/8/K7 b - - 0 1", 2, 9999},
      {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 3, 9997},
      {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 4, 9997},
  };
  for (const Case& c : cases) {
    Position(c.fen);
    EXPECT_EQ(RootScore(c.depth), c.expected) << c.fen << " depth " << c.depth;
  }
}

TEST_F(AlphaBetaTest, SideMatedThreePliesBelowTheRootScoresMinus9997) {
  for (int depth : {0, 1, 3}) {
    Position("k7/8/2K5/8/8/8/8/7R w - - 0 1");
    Play("c6b6");
    Play("a8b8");
    EXPECT_EQ(Search(2), 9997) << "the mating side, depth 2";
    Play("h1h8");
    EXPECT_EQ(Search(depth), -9997) << "depth " << depth;
  }
}

TEST_F(AlphaBetaTest, RepetitionScoresZeroAsALeafWithoutProbingOrTouchingTheSlot) {
  struct Case {
    int plies;  // knight moves played from the root
    bool draw;
  };
  for (const Case c : {Case{4, true}, Case{2, false}}) {
    Position("1n2k3/8/8/8/8/8/8/1N2K3 w - - 0 1");
    TableOn();
    const char* shuffle[] = {"b1c3", "b8c6", "c3b1", "c6b8"};
    for (int i = 0; i < c.plies; ++i) Play(shuffle[i]);
    PathMove* slot = Line(Find("e1d1"));
    PathMove* const before = slot;
    const int16_t v = AlphaBeta(3, -Inf, Inf, &slot);
    if (c.draw) {
      EXPECT_EQ(v, 0);
      EXPECT_EQ(slot, before);
      EXPECT_EQ(LineLength(slot), 1);
      EXPECT_EQ(hash::ttCounters.ttReads, 0u);
      EXPECT_EQ(search::counters.leafCount, 1u);
      EXPECT_EQ(search::counters.nodeCount, 1u);
    } else {
      EXPECT_GT(hash::ttCounters.ttReads, 0u);
      EXPECT_GT(search::counters.interiorCount, 0u);
    }
    search::FreePath(slot);
  }
}

// The node: White to move after the root move Ke8-d8, searched to depth 2 in (-100, 100).
struct CutCase {
  const char* name;
  uint8_t flag;
  int storedDepth;
  int16_t value;
  bool ttValue;
  bool cutOff;
};
const CutCase cutCases[] = {
    {"ExactAtTheNodeDepth", hash::flagExact, 2, 37, true, true},
    {"ExactDeeper", hash::flagExact, 9, -37, true, true},
    {"ExactTooShallow", hash::flagExact, 1, 37, true, false},
    {"ExactWithValuesSwitchedOff", hash::flagExact, 9, 37, false, false},
    {"LowerAboveBeta", hash::flagLower, 2, 150, true, true},
    {"LowerAtBeta", hash::flagLower, 2, 100, true, true},
    {"LowerInsideTheWindow", hash::flagLower, 2, 50, true, false},
    {"UpperBelowAlpha", hash::flagUpper, 2, -150, true, true},
    {"UpperAtAlpha", hash::flagUpper, 2, -100, true, true},
    {"UpperInsideTheWindow", hash::flagUpper, 2, 50, true, false},
};

TEST_F(AlphaBetaTest, TableEntriesCutOffByFlagAndLeaveAOneNodeLineWithTheTableMove) {
  for (const CutCase& c : cutCases) {
    SCOPED_TRACE(c.name);
    Position("3k4/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    TableOn();
    Play("e1d2");
    const Move tableMove = Find("d8c7");
    hash::StoreEntry(tableMove, c.value, c.storedDepth, c.flag, 0);
    hash::transposition.ttSettings.ttValue = c.ttValue;
    ResetCounters();
    PathMove* slot = Line({"d8e8", "d2e3"});  // the previous line, freed by a cut-off
    const int16_t v = AlphaBeta(2, -100, 100, &slot);
    if (c.cutOff) {
      EXPECT_EQ(v, c.value);
      EXPECT_EQ(search::counters.leafCount, 1u);
      EXPECT_EQ(search::counters.nodeCount, 1u);
      EXPECT_EQ(search::counters.interiorCount, 0u);
      ASSERT_EQ(LineLength(slot), 1);
      EXPECT_TRUE(board::SameMove(slot->move, tableMove));
      EXPECT_EQ(Text(slot), " d8-c7 ");
    } else {
      EXPECT_GT(search::counters.interiorCount, 0u);
    }
    search::FreePath(slot);
  }
}

TEST_F(AlphaBetaTest, UpperBoundLowersBetaSoTheNodeStoresALowerBound) {
  for (bool narrowed : {false, true}) {
    Position("3k4/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    TableOn();
    Play("e1d2");
    // Stored too shallow, the entry changes nothing; at depth 2 it lowers beta to -5000.
    hash::StoreEntry(Find("d8c7"), -5000, narrowed ? 2 : 1, hash::flagUpper, 0);
    const int16_t v = Search(2);
    const hash::TtAnswer after = hash::ProbeTable();
    ASSERT_TRUE(after.found);
    EXPECT_EQ(after.value, v);
    EXPECT_EQ(after.flag, narrowed ? hash::flagLower : hash::flagExact) << "narrowed " << narrowed;
  }
}

TEST_F(AlphaBetaTest, LowerBoundRaisesAlphaSoTheRepliesStandPatAtOnce) {
  // After every White move Black can take a pawn with the rook.
  for (bool raised : {false, true}) {
    Position("r6k/8/8/P7/8/8/5PPP/7K b - - 0 1");
    TableOn();
    Play("h8g8");
    hash::StoreEntry(Find("h1g1"), 5000, raised ? 1 : 0, hash::flagLower, 0);
    const int16_t v = Search(1);
    if (raised) {
      EXPECT_EQ(search::counters.quiesCount, 0u);
      EXPECT_LE(v, 5000);
    } else {
      EXPECT_GT(search::counters.quiesCount, 0u);
    }
  }
}

TEST_F(AlphaBetaTest, TableMoveIsSearchedInItsTurnWhenStoredMovesAreNotUsed) {
  // The stored move, the only capture, wins a pawn; stored too shallow to end the node.
  int16_t values[2] = {0, 0};
  for (uint8_t ttMove : {0, 1}) {
    Position("4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1");
    TableOn();
    Play("e8e7");
    hash::StoreEntry(Find("e4d5"), 0, 0, hash::flagExact, 0);
    hash::transposition.ttSettings.ttMove = ttMove;
    values[ttMove] = Search(1);
  }
  EXPECT_EQ(values[0], values[1]);
}

TEST_F(AlphaBetaTest, BigAllCreditsTheEntryNodesWhetherOrNotItCutsOff) {
  struct Case {
    uint8_t keepMethod;
    uint8_t flag;
    uint32_t credited;
  };
  const Case cases[] = {
      {hash::BigAll, hash::flagExact, 1000},
      {hash::BigAll, hash::flagLower, 1000},  // inside the window: the search goes on
      {hash::Big1, hash::flagExact, 0},
  };
  for (const Case& c : cases) {
    Position("3k4/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    TableOn(c.keepMethod);
    Play("e1d2");
    hash::StoreEntry(Find("d8c7"), 10, 1, c.flag, 1000);
    ResetCounters();
    Search(1, -100, 100);
    EXPECT_EQ(hash::ttCounters.creditedNodes, c.credited);
    EXPECT_GE(search::counters.nodeCount, c.credited + 1);
    EXPECT_TRUE(CountersAddUp());
  }
}

TEST_F(AlphaBetaTest, CaptureSearchLineIsMarkedAtDepthZeroAndUnmarkedWhenFollowedDeeper) {
  struct Case {
    const char* fen;
    const char* rootMove;
    const char* best;
    const char* marked;
    const char* unmarked;
  };
  const Case cases[] = {
      {"4k3/8/8/4p3/3P4/8/8/4K3 b - - 0 1", "e8d8", "d4e5", ". d4-e5", " d4-e5 "},
      {"8/4P3/8/8/8/8/k7/4K3 b - - 0 1", "a2a3", "e7e8q", ". e7-e8", " e7-e8 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.best);
    Position(c.fen);
    hash::transposition.ttSettings.ref = 1;
    Play(c.rootMove);
    PathMove* slot = nullptr;
    AlphaBeta(0, -Inf, Inf, &slot);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(board::SameMove(slot->move, Find(c.best)));
    EXPECT_EQ(Text(slot), c.marked);
    AlphaBeta(0, -Inf, Inf, &slot);  // the line is kept and not marked twice
    EXPECT_EQ(Text(slot), c.marked);
    AlphaBeta(1, -Inf, Inf, &slot);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(board::SameMove(slot->move, Find(c.best)));
    EXPECT_EQ(Text(slot), c.unmarked);
    search::FreePath(slot);
  }
}

TEST_F(AlphaBetaTest, CheckExtensionOnlyWithMoreThanThreeSecondsPerMove) {
  struct Case {
    const char* rootMove;  // a2a1 gives check
    int32_t budget;
    uint16_t history;  // added for the node's best quiet move: 2^depth
  };
  const Case cases[] = {
      {"a2a1", 3000, 2},
      {"a2a1", 3001, 4},
      {"a2a3", 3001, 2},
  };
  for (const Case& c : cases) {
    Position("4k3/8/8/8/8/8/r7/4K3 b - - 0 1");
    search::state.searchBudget = c.budget;
    Play(c.rootMove);
    PathMove* slot = nullptr;
    AlphaBeta(1, -Inf, Inf, &slot);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(search::ordering.historyTable[board::White][slot->move.from][slot->move.to], c.history)
        << c.rootMove << " budget " << c.budget;
    search::FreePath(slot);
  }
}

TEST_F(AlphaBetaTest, LosingRefutationOrTableMoveCapsTheDepthAtTen) {
  enum First { None, Refutation, TableMove };
  struct Case {
    const char* fen;  // Black to move; the root move is the king's e8-f7
    First first;
    int32_t cap;
  };
  const char* lost = "rq2k3/8/8/8/8/8/8/4K3 b - - 0 1";
  const char* even = "4k3/pppp4/8/8/8/8/PPPP4/4K3 b - - 0 1";
  const Case cases[] = {
      {lost, None, 80},  // no move searched before the loop: best is still 0
      {lost, Refutation, 10},
      {lost, TableMove, 10},
      {even, Refutation, 80},
  };
  for (const Case& c : cases) {
    Position(c.fen);
    hash::transposition.ttSettings.ref = 1;
    Play("e8f7");
    PathMove* slot = nullptr;
    if (c.first == Refutation) slot = Line(Find("e1e2"));
    if (c.first == TableMove) {
      TableOn();
      hash::StoreEntry(Find("e1e2"), 0, 0, hash::flagLower, 0);
    }
    search::state.depthCap = 80;
    AlphaBeta(1, -Inf, Inf, &slot);
    EXPECT_EQ(search::state.depthCap, c.cap) << c.fen << " first " << c.first;
    search::FreePath(slot);
  }
  search::state.depthCap = 80;
}

TEST_F(AlphaBetaTest, QuietBestMoveAddsTwoToTheDepthModulo32ToItsHistoryWrapping) {
  struct Case {
    int depth;
    const char* refutation;
    uint16_t start;
    uint16_t expected;
  };
  const Case cases[] = {
      {1, "e1d2", 0, 2},
      {15, "e1d2", 0, 32768},
      {15, "e1d2", 40000, 7232},  // 40000 + 32768 wraps
      {16, "e1d2", 5, 5},         // 2^16 is 0 in 16 bits
      {31, "e1d2", 5, 5},
      {32, "e1d2", 5, 6},         // depth 32 counts as 0
      {3, "e4d5", 5, 5},          // a capture adds nothing
  };
  for (const Case& c : cases) {
    Position("3k4/8/8/3p4/4P3/8/8/4K3 b - - 0 1");
    TableOn();
    Play("d8e8");
    const Move m = Find(c.refutation);
    // The reply is known: an exact entry deep enough cuts it off with 500 for White.
    board::MakeMove(m);
    hash::StoreEntry(Find("e8f8"), -500, 31, hash::flagExact, 0);
    board::UnmakeMove();
    search::ordering.historyTable[board::White][m.from][m.to] = c.start;
    PathMove* slot = Line(m);
    EXPECT_EQ(AlphaBeta(static_cast<int8_t>(c.depth), -Inf, 100, &slot), 500);
    EXPECT_EQ(search::ordering.historyTable[board::White][m.from][m.to], c.expected) << "depth " << c.depth;
    search::FreePath(slot);
  }
}

// Searches deepening from 1 to maxDepth with the line kept, then once more with the search
// stopped in advance. Every list and node is returned each time; a stopped search stores nothing.
TEST_F(AlphaBetaTest, CountersAddUpAndListsComeBackAlsoWhenStopped) {
  const char* fens[] = {
      "r3k2r/p6p/8/3Nb3/8/8/P6P/R3K2R b KQkq - 0 1",
      "6k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1",
  };
  for (const char* fen : fens) {
    for (bool table : {false, true}) {
      SCOPED_TRACE(std::string(fen) + (table ? " table" : " no table"));
      Position(fen);
      if (table) TableOn(hash::BigAll);
      hash::transposition.ttSettings.ref = 1;
      search::state.searchBudget = 5000;
      board::MakeMove(LegalMoves().front());
      PathMove* slot = nullptr;
      for (int depth = 1; depth <= 3; ++depth) {
        AlphaBeta(static_cast<int8_t>(depth), -Inf, Inf, &slot);
        EXPECT_TRUE(CountersAddUp());
        EXPECT_GE(LineLength(slot), 1);
      }
      // Deeper than anything stored, so no table entry ends the node before a child returns.
      const uint32_t writes = hash::ttCounters.ttWrites;
      search::state.stopSearch = true;
      EXPECT_EQ(AlphaBeta(4, -Inf, Inf, &slot), -Inf);
      EXPECT_EQ(hash::ttCounters.ttWrites, writes);
      EXPECT_TRUE(CountersAddUp());
      search::FreePath(slot);
      slot = nullptr;
      EXPECT_EQ(AlphaBeta(5, -Inf, Inf, &slot), -Inf) << "fresh slot";
      search::FreePath(slot);
      search::state.stopSearch = false;
      EXPECT_EQ(board::moveCounters.allocatedMoveLists, lists);
      EXPECT_EQ(search::pools.allocatedPathMoves, paths);
    }
  }
}

// Plain minimax over the same tree: every legal move to the depth (extended in check like the
// search), the capture search with the full window at the leaves.
int16_t Reference(int depth) {
  if (board::IsRepetitionOrFifty()) return 0;
  if (depth == 0) {
    PathMove* slot = nullptr;
    search::LeafTableAnswer none;
    none.depth = -1;
    const int16_t v = search::CaptureSearch(-Inf, Inf, &slot, none);
    search::FreePath(slot);
    return v;
  }
  const std::vector<Move> moves = LegalMoves();
  if (moves.empty())
    return board::checks.checkCount != 0
               ? static_cast<int16_t>((board::history.gamePly - board::history.startPly) - search::MateBase)
               : 0;
  if (search::state.searchBudget > 3000 && board::checks.checkCount != 0) ++depth;
  int best = -Inf;
  for (const Move& m : moves) {
    board::MakeMove(m);
    best = std::max(best, -Reference(depth - 1));
    board::UnmakeMove();
  }
  return static_cast<int16_t>(best);
}

// A true value at or below alpha gives a value at or below alpha, one at or above beta a value
// at or above beta, one in between itself. How far a failing value lies from the true one is not
// checked: after a null-window success the re-searched value becomes best even when it comes out
// lower, so a node failing low may report less than its true value.
void ExpectWindowResult(int16_t r, int alpha, int beta, int16_t truth, const std::string& where) {
  if (truth <= alpha) {
    EXPECT_LE(r, alpha) << where;
  } else if (truth >= beta) {
    EXPECT_GE(r, beta) << where;
  } else {
    EXPECT_EQ(r, truth) << where;
  }
}

TEST_F(AlphaBetaTest, EveryWindowAgreesWithPlainMinimax) {
  const char* fens[] = {
      "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1",
      "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
      "8/P5k1/8/8/8/8/6p1/K7 w - - 0 1",
      "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
      "r3k2r/p6p/8/3Nb3/8/8/P6P/R3K2R w KQkq - 0 1",
      "3qk3/8/8/8/4n3/8/3Q4/R3K3 w Q - 0 1",
      "r3k3/1P6/8/8/8/8/6p1/4K2R w K - 0 1",
      "r4rk1/ppp2ppp/2n5/3q4/3P4/2P2N2/P4PPP/R2Q1RK1 b - - 0 1",
  };
  const int offsets[][2] = {{-1, 1}, {0, 1}, {-1, 0}, {50, 51}, {-51, -50}, {-200, 200}, {5, 300}, {-300, -5}};
  for (const char* fen : fens) {
    // In check the followed line is searched unextended, so it is only compared without extension.
    for (const auto& [budget, ref] : {std::pair<int32_t, uint8_t>{0, 0}, {0, 1}, {5000, 0}}) {
      {
        Position(fen);
        search::state.searchBudget = budget;
        for (const Move& root : LegalMoves()) {
          char rootText[8];
          board::WriteMoveText(root, rootText);
          board::MakeMove(root);
          PathMove* slot = nullptr;  // carried from depth to depth when the line is followed
          for (int depth = 0; depth <= 2; ++depth) {
            hash::transposition.ttSettings.ref = 0;
            const int16_t truth = Reference(depth);
            hash::transposition.ttSettings.ref = ref;
            std::string where = std::string(fen) + " after " + rootText +
                                " depth " + std::to_string(depth) + " budget " + std::to_string(budget) +
                                " ref " + std::to_string(ref);
            EXPECT_EQ(AlphaBeta(static_cast<int8_t>(depth), -Inf, Inf, &slot), truth) << where;
            for (const auto& o : offsets) {
              const int alpha = std::max(-Inf + 0, truth + o[0]);
              const int beta = std::min(Inf + 0, truth + o[1]);
              const int16_t r =
                  AlphaBeta(static_cast<int8_t>(depth), static_cast<int16_t>(alpha), static_cast<int16_t>(beta), &slot);
              ExpectWindowResult(r, alpha, beta, truth, where + " window " + std::to_string(alpha) + "," +
                                                        std::to_string(beta));
            }
          }
          search::FreePath(slot);
          board::UnmakeMove();
          EXPECT_TRUE(CountersAddUp());
        }
      }
    }
  }
}

}  // namespace
