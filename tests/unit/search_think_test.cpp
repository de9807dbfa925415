// The search driver: time budget, stop rules, thinking lines, game over at the root, the
// end-of-search report and the principal-variation printer.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "config/new_game.h"
#include "driver/command_loop.h"
#include "driver/state.h"
#include "eval/evaluate.h"
#include "eval/values.h"
#include "hash/ttable.h"
#include "hash/ttstats.h"
#include "search/alpha_beta.h"
#include "search/ordering.h"
#include "search/pools.h"
#include "search/pv_print.h"
#include "search/think.h"
#include "test_support.h"

namespace {

using board::Move;

// Runs search::Think on set positions and checks the move, the score, the printed text and the
// state left behind under each stop rule. A test calls SetUpFen, changes the global settings it
// needs and then calls Run, which captures the output and checks that lists and path nodes were
// returned. ThinkingLines and Lines then split that output for comparison. Settings and search
// state are global and outlive a search, so loops call SetUp again for each case, except where
// carrying state over is the point. The last tests build path lines by hand to check the row
// layout of PrintPath.
constexpr int32_t NoTimeLimit = search::DepthOnlyBudget;

using testing_support::Sq;

// The legal move from-to in the position on the board.
Move FindMove(const char* from, const char* to) {
  Move* list = nullptr;
  int count = 0;
  board::GenerateMoves(list, count);
  Move found{};
  for (int i = 0; i < count; ++i)
    if (list[i].from == Sq(from) && list[i].to == Sq(to)) found = list[i];
  board::ReleaseMoveList(list);
  // A from square of 0 means that no legal move matched; the failure is recorded and the empty
  // move returned.
  EXPECT_NE(found.from, 0) << from << to << " is not legal here";
  return found;
}

// The root list as the driver orders it before any table move: sorted with a clear history.
std::vector<Move> SortedRootMoves() {
  // History takes part in the ranking, so counts left by an earlier search would change which move
  // comes first.
  search::ClearHistory();
  Move* list = nullptr;
  int count = 0;
  board::GenerateMoves(list, count);
  search::SortMoveList(list, count);
  std::vector<Move> moves(list, list + count);
  board::ReleaseMoveList(list);
  return moves;
}

struct ThinkingLine {
  int depth;
  int score;
  std::string rest;  // the principal variation and what follows it
};

// The thinking lines of an output (whisper lines and messages left out).
std::vector<ThinkingLine> ThinkingLines(const std::string& out) {
  // Takes a depth padded to two columns, a score, two numbers that are not kept, and the rest. " 3
  // 9997 12 3456 Kc7" gives depth 3, score 9997 and "Kc7". The whole text line has to fit, which
  // leaves out whisper lines and messages.
  static const std::regex line(R"(([ \d]\d) (-?\d+) \d+ \d+ (.*))");
  std::vector<ThinkingLine> lines;
  std::istringstream in(out);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (std::regex_match(text, m, line)) lines.push_back({std::stoi(m[1]), std::stoi(m[2]), m[3]});
  }
  return lines;
}

// A newline at the end of the output adds no empty entry, so back() is the last line printed.
std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string text; std::getline(in, text);) lines.push_back(text);
  return lines;
}

struct Outcome {
  Move move;
  int16_t score;
  std::string out;
};

class ThinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetEngine();
    board::InitHashTables();
    hash::RequestTableBits(16);
    ::testing::internal::CaptureStdout();
    hash::InitTranspositionTable();
    ::testing::internal::GetCapturedStdout();
    driver::game.postThinking = true;
    // With no time limit the requested depth or a stop rule ends the search, so results do not
    // depend on the speed of the machine.
    driver::game.moveTimeBudget = NoTimeLimit;
  }
  void TearDown() override { hash::ResetTranspositionTable(); }

  static void SetUpFen(const char* fen) {
    char error[160];
    ASSERT_TRUE(config::SetUpFromFen(fen, error, sizeof error)) << error;
    // Brings the list and node counts to zero, the value Run expects to find again after the
    // search.
    search::ResetListCounters();
    eval::ScaleSourceTables();
  }

  // One search; every move list and path node it took must be back afterwards.
  static Outcome Run(int depth, int16_t score = 0) {
    // The score starts at the caller's value, so a test can tell whether Think wrote one: 77
    // becomes 0 with no time budget, while 42 survives when the game is already over.
    Outcome result{Move{}, score, ""};
    ::testing::internal::CaptureStdout();
    driver::game.computerSide = board::position.sideToMove;
    // EndThinking runs only when Think returns true, so a root without moves prints no closing
    // report.
    if (search::Think(driver::SearchRequest(static_cast<int8_t>(depth)), result.move, result.score))
      driver::EndThinking();
    result.out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0);
    EXPECT_EQ(search::pools.allocatedPathMoves, 0);
    return result;
  }

  // Depth stored for the root by the search that just ended.
  static int StoredRootDepth() {
    // Looks up the position on the board, so it is the root's entry only while the search has
    // taken back all its moves.
    const hash::TtAnswer answer = hash::ProbeTable();
    EXPECT_TRUE(answer.found);
    return answer.depth;
  }
};

constexpr const char* MateInTwo = "k7/8/2K5/8/8/8/8/1R6 w - - 0 1";     // 1.Kc7 Ka7 2.Ra1#
constexpr const char* MatedInTwo = "k7/8/1K6/8/8/8/8/7R b - - 0 1";     // 1...Kb8 2.Rh8#

TEST_F(ThinkTest, NoBudgetReturnsTheFrontMoveWithScoreZeroAndPrintsNothing) {
  for (const bool tableMove : {false, true}) {
    SCOPED_TRACE(tableMove ? "table move" : "sorted front");
    // The framework runs SetUp once per test, so each pass calls it by hand to start with a fresh
    // table, fresh settings and a fresh search state.
    SetUp();
    SetUpFen(board::StartFen);
    const std::vector<Move> sorted = SortedRootMoves();
    // The table move is the one sorted last, so it can reach the front only through the table
    // entry and not by its rank.
    const Move expected = tableMove ? sorted.back() : sorted.front();
    if (tableMove) hash::StoreEntry(expected, 0, 1, hash::flagExact, 1);
    driver::game.moveTimeBudget = 0;
    const Outcome r = Run(10, 77);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.score, 0);
    EXPECT_TRUE(board::SameMove(r.move, expected));
    EXPECT_EQ(search::counters.nodeCount, 1u);  // the one iteration entered and left at once
  }
}

TEST_F(ThinkTest, ShortestMateEndsThePlaySearchInTheIterationOfItsLength) {
  for (const bool post : {true, false}) {
    SCOPED_TRACE(post ? "post" : "nopost");
    SetUp();
    SetUpFen(MateInTwo);
    driver::game.postThinking = post;
    const Outcome r = Run(10);
    // The mate falls on the third ply, so the score is 10000 - 3.
    EXPECT_EQ(r.score, 9997);
    EXPECT_TRUE(board::SameMove(r.move, FindMove("c6", "c7")));
    // The search stops in iteration 3 before the root is stored again, so the entry from iteration
    // 2 is still there.
    EXPECT_EQ(StoredRootDepth(), 2);  // stopped in iteration 3
    if (post) {
      const std::vector<ThinkingLine> lines = ThinkingLines(r.out);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back().depth, 3);
      const std::string message = "--> Shortest mate found, stop searching\n";
      // Checked first because the subtraction below is unsigned and would wrap around if the
      // output were shorter than the message.
      ASSERT_GE(r.out.size(), message.size());
      EXPECT_EQ(r.out.substr(r.out.size() - message.size()), message);
    } else {
      EXPECT_EQ(r.out, "");
    }
  }
}

// Helpers search beside the main thread and print nothing: the main search still finds the mate
// and prints its lines, everything the helpers took is back when the search returns, and a later
// search on one thread with a cleared table is exactly the one-thread search again.
TEST_F(ThinkTest, HelperThreadsPrintNothingHoldNothingAndLeaveOneThreadExact) {
  SetUpFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  const Outcome alone = Run(4);
  for (const int threads : {4, 8, 2, 3}) {
    SCOPED_TRACE(threads);
    SetUp();
    SetUpFen(MateInTwo);
    search::state.threads = threads;
    const Outcome r = Run(10);
    EXPECT_EQ(r.score, 9997);
    EXPECT_TRUE(board::SameMove(r.move, FindMove("c6", "c7")));
    const std::vector<ThinkingLine> lines = ThinkingLines(r.out);
    ASSERT_FALSE(lines.empty()) << r.out;  // the main thread's lines alone, up to iteration 3
    for (const ThinkingLine& line : lines) EXPECT_LE(line.depth, 3) << r.out;
    EXPECT_EQ(lines.back().depth, 3);
  }
  SetUp();
  SetUpFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  search::state.threads = 1;
  const Outcome again = Run(4);
  // The lines without their time column: depth, score, nodes and line alike.
  const auto untimed = [](const std::string& out) {
    return std::regex_replace(out, std::regex(R"((^|\n)( ?\d+ -?\d+) \d+ )"), "$1$2 ");
  };
  EXPECT_EQ(untimed(again.out), untimed(alone.out));
  EXPECT_NE(untimed(alone.out).find(" 4 293 26303 "), std::string::npos) << untimed(alone.out);
  EXPECT_TRUE(board::SameMove(again.move, alone.move));
}

TEST_F(ThinkTest, AnalysisGoesOnAfterAShortestMateAndNotesItOnlyForEditedPositions) {
  for (const bool edited : {false, true}) {
    SCOPED_TRACE(edited ? "edited" : "not edited");
    SetUp();
    SetUpFen(MateInTwo);
    driver::game.analyzeMode = true;
    driver::game.positionEdited = edited;
    const Outcome r = Run(5);
    // In analysis the mate is still recorded in mateFound, but it neither ends the search nor
    // prints the stop message, so the lines run on to the requested depth 5.
    EXPECT_EQ(r.out.find("stop searching"), std::string::npos);
    EXPECT_TRUE(search::state.mateFound);
    EXPECT_EQ(r.score, 9997);
    const std::vector<ThinkingLine> lines = ThinkingLines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().depth, 5);
    const std::string note = " (--> Shortest mate found!)";
    for (const ThinkingLine& line : lines) {
      // The mate is recognised after iteration 3's line, so only later lines can carry the note.
      const bool noted = line.rest.size() >= note.size() && line.rest.substr(line.rest.size() - note.size()) == note;
      EXPECT_EQ(noted, edited && line.depth >= 4) << "depth " << line.depth;
    }
  }
}

TEST_F(ThinkTest, LostRootEndsThePlaySearchButNotAnalysis) {
  struct Case {
    bool analyze;
    bool post;
    bool message;
    int lastDepth;  // of the thinking lines; 0 when none are printed
    int storedDepth;
  };
  // The loss is two plies away and first seen in iteration 2, so play stops there with depth 1
  // still stored for the root. Switching off posting hides the text but not the stop. Analysis
  // goes through all six iterations and stores depth 6.
  const Case cases[] = {
      {false, true, true, 2, 1},
      {false, false, false, 0, 1},
      {true, true, false, 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "analyze " << c.analyze << " post " << c.post);
    SetUp();
    SetUpFen(MatedInTwo);
    driver::game.analyzeMode = c.analyze;
    driver::game.postThinking = c.post;
    const Outcome r = Run(6);
    EXPECT_EQ(r.score, -9998);
    EXPECT_EQ(r.out.find("--> Best value loses, stop searching\n") != std::string::npos, c.message);
    if (c.message) {
      EXPECT_EQ(Lines(r.out).back(), "--> Best value loses, stop searching");
    }
    const std::vector<ThinkingLine> lines = ThinkingLines(r.out);
    EXPECT_EQ(lines.empty() ? 0 : lines.back().depth, c.lastDepth);
    EXPECT_EQ(StoredRootDepth(), c.storedDepth);
  }
}

// Knights step out and back (White g1-f3, Black a1-c2) to lengthen the game, then Black's pawn
// moves so that the last irreversible ply is the latest one.
void PlayShuffleThenPawnMove(int plies) {
  // Each side remembers whether its knight is out, so the shuffle works whichever side begins and
  // for any number of plies.
  bool whiteOut = false, blackOut = false;
  for (int i = 0; i < plies; ++i) {
    if (board::position.sideToMove == board::White) {
      board::MakeMove(whiteOut ? FindMove("f3", "g1") : FindMove("g1", "f3"));
      whiteOut = !whiteOut;
    } else {
      board::MakeMove(blackOut ? FindMove("c2", "a1") : FindMove("a1", "c2"));
      blackOut = !blackOut;
    }
  }
  // Black must be to move at this point. The cases see to that: Black begins with 0 or 454 plies,
  // White with the odd 455.
  board::MakeMove(FindMove("e7", "e6"));
}

TEST_F(ThinkTest, LongGamesCountMateDistancesFromPly455) {
  struct Case {
    const char* fen;
    int shuffle;
    int gamePly;
    bool warning;
    int score;  // Rh8 mates at once: 10000 - (plies from the counted root to the mate)
  };
  // The pawn move adds one ply to the shuffle. From ply 455 the mate comes at 456, a distance of
  // 1, which scores 9999. From ply 456 the count still starts at 455, so the mate at 457 is at
  // distance 2 and scores 9998.
  const Case cases[] = {
      {"k7/4p3/1K6/8/8/8/8/n5NR b - - 0 1", 0, 1, false, 9999},
      {"k7/4p3/1K6/8/8/8/8/n5NR b - - 0 1", 454, 455, false, 9999},
      {"k7/4p3/1K6/8/8/8/8/n5NR w - - 0 1", 455, 456, true, 9998},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gamePly);
    SetUp();
    SetUpFen(c.fen);
    PlayShuffleThenPawnMove(c.shuffle);
    ASSERT_EQ(board::history.gamePly, c.gamePly);
    const Outcome r = Run(3);
    // Searching backwards from index 0 finds the text only at the very start, so the warning has
    // to be the first thing printed.
    EXPECT_EQ(r.out.rfind("Warning: startPly too big!\n", 0) == 0, c.warning);
    EXPECT_EQ(board::history.startPly, c.gamePly > 455 ? 455 : c.gamePly);
    EXPECT_EQ(r.score, c.score);
    EXPECT_TRUE(board::SameMove(r.move, FindMove("h1", "h8")));
  }
}

TEST_F(ThinkTest, KingAndPawnsOrBareKingOfTheSideToMoveCapsTheDepthAtTen) {
  struct Case {
    const char* fen;
    int cap;
  };
  const Case cases[] = {
      {"4k3/pppp4/8/8/8/8/4PPPP/4K3 w - - 0 1", 10},  // king and pawns
      {"r3k3/8/8/8/8/8/8/4K3 w - - 0 1", 10},         // bare king
      {"4k3/r7/8/8/8/8/4PPPP/4K3 b - - 0 1", 80},     // only the side not to move has just pawns
      {board::StartFen, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    SetUp();
    SetUpFen(c.fen);
    ::testing::internal::CaptureStdout();
    eval::PreSearchEvaluation();  // sets the material flags
    ::testing::internal::GetCapturedStdout();
    // With no time budget the search leaves at once, but it has set the depth cap by then, which
    // is all this loop checks.
    driver::game.moveTimeBudget = 0;
    Run(20);
    EXPECT_EQ(search::state.depthCap, c.cap);
  }
  // The cap is never raised again (the start position keeps it), and it limits the iterations.
  SetUp();
  SetUpFen(cases[0].fen);
  ::testing::internal::CaptureStdout();
  eval::PreSearchEvaluation();
  ::testing::internal::GetCapturedStdout();
  driver::game.moveTimeBudget = 0;
  Run(20);
  // No SetUp comes between these runs, so the cap of 10 from the pawn ending stays in force for
  // the start position, which gets 80 in the loop above.
  SetUpFen(board::StartFen);
  Run(20);
  EXPECT_EQ(search::state.depthCap, 10);
  SetUpFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  driver::game.moveTimeBudget = NoTimeLimit;
  // Twenty iterations are asked for and time is unlimited, so only the cap can end the search at
  // depth 10.
  const Outcome r = Run(20);
  const std::vector<ThinkingLine> lines = ThinkingLines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().depth, 10);
}

TEST_F(ThinkTest, IterationsBeyond31ShowTheLastDepthShown) {
  for (const bool ics : {false, true}) {
    SCOPED_TRACE(ics ? "ics" : "no ics");
    SetUp();
    // With two bare kings there is no mate to stop the search early, and 33 cheap iterations reach
    // past the last depth that is shown.
    SetUpFen("k7/8/8/8/8/8/8/K7 w - - 0 1");
    driver::game.icsMode = ics;
    const Outcome r = Run(33);
    // The depth stands between two copies of the prefix and is captured, so it can be compared
    // with the thinking line of the same iteration.
    const std::regex whisper(R"(tellics whisper kibitz ([ \d]\d) tellics whisper kibitz -?\d+ .*)");
    std::vector<int> thinkingDepths, whisperDepths;
    for (const ThinkingLine& line : ThinkingLines(r.out)) thinkingDepths.push_back(line.depth);
    for (const std::string& text : Lines(r.out)) {
      std::smatch m;
      if (std::regex_match(text, m, whisper)) whisperDepths.push_back(std::stoi(m[1]));
    }
    ASSERT_GE(thinkingDepths.size(), 33u);
    for (size_t i = 0; i < thinkingDepths.size(); ++i) {
      // Iteration numbers grow by one per line here (no window failures on a bare board).
      const int d = static_cast<int>(i) + 1;
      // Up to 31 the number is shown as it is. Iteration 32 then repeats the remembered 31, or
      // shows 0 when a whisper line has reset that memory.
      const int shown = d <= 31 ? d : ics ? 0 : 31;  // a whisper line resets the remembered depth
      EXPECT_EQ(thinkingDepths[i], shown) << "iteration " << d;
    }
    // With ICS mode on, each thinking line has a whisper line with the same depth, in the same
    // order; without it there are none.
    EXPECT_EQ(whisperDepths, ics ? thinkingDepths : std::vector<int>{});
    EXPECT_EQ(search::state.lastShownDepth, ics ? 0 : 31);
  }
}

TEST_F(ThinkTest, GameOverAtTheRootReturnsNoMoveAndStopsTheNextSearch) {
  struct Case {
    const char* fen;
    const char* out;
  };
  const Case cases[] = {
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "[Orvanti] Mate\ncomputer mates\n"},
      {"k7/8/1QK5/8/8/8/8/8 b - - 0 1", "[Orvanti] Stalemate\ngame is a draw\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    SetUp();
    SetUpFen(c.fen);
    // Set to the opposite of what the search should leave, so the checks below show that the
    // finished game switches force mode on and clears the computer's side.
    driver::game.forceMode = false;
    driver::game.computerSide = board::Black;
    hash::transposition.showHashStats = 1;  // the search-start line comes first; no end-of-search lines
    const Outcome r = Run(5, 42);
    EXPECT_EQ(r.out, std::string("[0 positions remaining in transposition table]\n") + c.out);
    // The move stays empty and the score keeps the 42 passed in, since Think returns before it has
    // a result.
    EXPECT_EQ(r.move.from, 0);
    EXPECT_EQ(r.score, 42);
    EXPECT_TRUE(driver::game.forceMode);
    EXPECT_EQ(driver::game.computerSide, 0);
    EXPECT_TRUE(search::state.stopNextSearch);

    hash::transposition.showHashStats = 0;
    // SetUp is left out here so that the stop flag reaches the next search. That search ends in
    // its first iteration with score 0, still returns a move, and clears the flag so that later
    // searches run normally.
    SetUpFen(board::StartFen);
    const Outcome next = Run(5, 42);
    const std::vector<ThinkingLine> lines = ThinkingLines(next.out);
    ASSERT_EQ(lines.size(), 1u) << next.out;
    EXPECT_EQ(lines[0].depth, 1);
    EXPECT_EQ(lines[0].score, 0);
    EXPECT_EQ(next.score, 0);
    EXPECT_NE(next.move.from, 0);
    EXPECT_FALSE(search::state.stopNextSearch);
  }
}

TEST_F(ThinkTest, EndOfSearchReportComesInItsOrder) {
  const std::string positions = "re:\\[\\d+ positions remaining in transposition table\\]";
  const std::string illegal = "re:# Illegal move: .{7}";
  const std::string nodes = R"(re:\d+ nodes \(int:\d+, leaf:\d+, quies:\d+\), \d+ n/s)";
  const std::string filled = R"(re:\d+ filled \( *\d+\.\d\d%\), \d+ reads, \d+ hits \( *\d+\.\d\d%\) \d+ writes)";
  const std::string collisions = R"(re:\d+ collisions, \d+ expected)";
  const std::string error = "Error (illegal moves): 1";
  const std::string generated = R"(re:\d+ moves in \d+ times \( *\d+\.\d\d\))";
  struct Case {
    int showHashStats;
    bool implausibleRootMove;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {1, false, {positions, nodes, filled, collisions, generated}},
      {1, true, {positions, illegal, nodes, filled, collisions, error, generated}},
      {0, true, {illegal, error}},
      {0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stats " << c.showHashStats << " implausible " << c.implausibleRootMove);
    SetUp();
    SetUpFen(board::StartFen);
    driver::game.postThinking = false;
    hash::transposition.showHashStats = c.showHashStats;
    if (c.implausibleRootMove) {
      Move fromEmptySquare{};
      fromEmptySquare.from = Sq("e4");
      fromEmptySquare.to = Sq("e5");
      hash::StoreEntry(fromEmptySquare, 0, 1, hash::flagExact, 1);
    }
    const Outcome r = Run(3);
    const std::vector<std::string> got = Lines(r.out);
    ASSERT_EQ(got.size(), c.lines.size()) << r.out;
    for (size_t i = 0; i < got.size(); ++i) {
      const std::string& want = c.lines[i];
      if (want.rfind("re:", 0) == 0)
        EXPECT_TRUE(std::regex_match(got[i], std::regex(want.substr(3)))) << got[i] << " !~ " << want;
      else
        EXPECT_EQ(got[i], want);
    }
    EXPECT_EQ(hash::ttCounters.ttIllegalMoves, c.implausibleRootMove ? 1u : 0u);
    EXPECT_NE(r.move.from, 0);
  }
}

// The search defers the texts of the moves it makes; afterwards the stored line holds, ply by ply,
// the text each move had when it was made (what taking moves back prints once they are replayed).
TEST_F(ThinkTest, TheSearchLineKeepsTheTextsOfItsMoves) {
  SetUpFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  driver::game.forceMode = false;
  driver::HandDownSides();
  const int root = board::history.gamePly;
  Run(3);
  const int stored = board::history.storedPlies;
  ASSERT_GE(stored, root + 3);
  ASSERT_EQ(board::history.firstDeferred, board::HistoryPlies);  // nothing left deferred
  int marks = 0;
  for (int ply = root; ply < stored; ++ply) {
    board::MoveText expected;
    board::WriteMoveText(board::history.moveHistory[ply], expected);
    EXPECT_STREQ(board::history.moveText[ply], expected) << "ply " << ply;
    marks += expected[3] == 'x';
    board::MakeMove(board::history.moveHistory[ply]);
  }
  EXPECT_GT(marks, 0);
  while (board::history.gamePly > root) board::UnmakeMove();
}

TEST_F(ThinkTest, NodeLineReportsTheRealNodeCount) {
  SetUpFen(board::StartFen);
  driver::game.postThinking = false;
  hash::transposition.showHashStats = 1;
  const Outcome r = Run(3);
  const std::string expected = std::to_string(search::counters.nodeCount) + " nodes (int:";
  // The newline in front ties the count to the start of a line, so 234 would not be found inside
  // 1234.
  EXPECT_NE(r.out.find("\n" + expected), std::string::npos) << r.out;
}

TEST_F(ThinkTest, ASpentNodeBudgetStopsTheSearchAtItsNextCheck) {
  SetUpFen(board::StartFen);
  // A mask of 15 puts a check at every multiple of 16 nodes. At 192 the budget of 200 is not yet
  // used up; at 208 it is, so that is where the first search stops.
  search::state.checkMask = 15;
  search::state.checkCounter = 0;
  search::state.nodeBudget = 200;
  const Outcome first = Run(4);
  // The stop comes at the check of node 208 and unwinds along the line being searched.
  const uint32_t afterFirst = search::state.checkCounter;
  EXPECT_GE(afterFirst, 208u);
  // 224 would be the next check, so the search must have unwound within one interval of the stop.
  EXPECT_LT(afterFirst, 224u);
  EXPECT_NE(first.move.from, 0);
  // Spent: the next search stops at its first check, in its first iteration.
  const Outcome second = Run(4);
  // The counter runs on from the first search, so the difference is the second search's own share;
  // it must stay below two intervals of 16.
  EXPECT_LT(search::state.checkCounter - afterFirst, 32u);
  const std::vector<ThinkingLine> lines = ThinkingLines(second.out);
  ASSERT_EQ(lines.size(), 1u) << second.out;
  EXPECT_EQ(lines[0].depth, 1);
  EXPECT_NE(second.move.from, 0);
}

// Principal-variation printer.
class PrintPathTest : public ::testing::Test {
 protected:
  void SetUp() override { search::ResetListCounters(); }
};

std::string PrintedPath(int moves) {
  search::PathMove* head = nullptr;
  // Points at the link to fill next, first head and then each node's next, so the first node needs
  // no special case and zero moves leave head null.
  search::PathMove** tail = &head;
  for (int i = 0; i < moves; ++i) {
    search::PathMove* node = search::NewPathMove();
    // The number wraps after 8 to keep every text seven characters long: index 8 gives a1-b1
    // again. The printer has to pad each one to eight.
    std::snprintf(node->text, sizeof node->text, " a%d-b%d ", i % 8 + 1, i % 8 + 1);
    *tail = node;
    tail = &node->next;
  }
  ::testing::internal::CaptureStdout();
  search::PrintPath(head);
  const std::string out = ::testing::internal::GetCapturedStdout();
  search::FreePath(head);
  return out;
}

TEST_F(PrintPathTest, SixColumnsOfEightToARowAndTheLastRowFilledUp) {
  const std::string blank(8, ' ');
  // A further row begins with a newline and 21 blanks, which the printer adds just when another
  // move follows.
  const std::string wrap = "\n" + std::string(21, ' ');
  const std::string firstSix = " a1-b1   a2-b2   a3-b3   a4-b4   a5-b5   a6-b6  ";
  EXPECT_EQ(PrintedPath(0), "");
  // One move is followed by five blank columns, so a row that has been started is filled up to
  // six.
  EXPECT_EQ(PrintedPath(1), " a1-b1  " + blank + blank + blank + blank + blank);
  EXPECT_EQ(PrintedPath(6), firstSix);
  EXPECT_EQ(PrintedPath(7), firstSix + wrap + " a7-b7  " + blank + blank + blank + blank + blank);
  // Twelve moves fill two rows exactly, so neither blank columns nor a third row may follow.
  EXPECT_EQ(PrintedPath(12), firstSix + wrap + " a7-b7   a8-b8   a1-b1   a2-b2   a3-b3   a4-b4  ");
  EXPECT_EQ(search::pools.allocatedPathMoves, 0);
}

}  // namespace
