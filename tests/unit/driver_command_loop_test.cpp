#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "driver/command_loop.h"
#include "driver/state.h"
#include "hash/ttable.h"
#include "search/think.h"
#include "test_support.h"

namespace {

// Runs protocol lines through the loop's line handler and returns what they printed.
std::string RunLines(std::initializer_list<const char*> lines) {
  ::testing::internal::CaptureStdout();
  for (const char* text : lines) {
    char line[driver::LineBufferSize];
    std::snprintf(line, sizeof line, "%s\n", text);
    driver::ExecuteLine(line);
  }
  return ::testing::internal::GetCapturedStdout();
}

class CommandLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetEngine();
    driver::game.xboardMode = true;  // no prompts
  }
};

struct BudgetCase {
  int timeAdjust;
  std::initializer_list<const char*> lines;
  int budget;
};

// The lines from a fresh engine at the given time_adjust give the budget.
void ExpectBudget(const BudgetCase& c) {
  testing_support::ResetEngine();
  driver::game.xboardMode = true;
  config::settings.timeAdjust = c.timeAdjust;
  RunLines(c.lines);
  EXPECT_EQ(driver::game.moveTimeBudget, c.budget) << *c.lines.begin();
}

TEST_F(CommandLoop, TimeBudgetFromLevelAndTime) {
  const BudgetCase cases[] = {
      {0, {"level 40 5 0", "time 30000"}, 3000},
      {70, {"level 40 5 0", "time 30000"}, 10000},
      {60, {"level 40 5 2", "time 4000"}, 2000 + 1000},
      {0, {"st 7"}, 6950},  // a margin kept back: interfaces forfeit a move that takes all of st
      {0, {"st 0.3"}, 250},  // seconds with a fraction, as some client libraries send them
      {0, {"st 0.1"}, 80},   // below a quarter second the margin is a fifth of the time
      {0, {"st 2.5"}, 2450},
      {0, {"st 0"}, 0},
      {0, {"sd 6"}, 33554432},
      {0, {"st 99999999"}, 2147483647},  // clamped, never undefined
  };
  for (const BudgetCase& c : cases) ExpectBudget(c);
}

// The base of "level" is minutes or minutes:seconds, the increment seconds with a fraction; a
// field that cannot be read keeps its value and ends the reading.
TEST_F(CommandLoop, LevelReadsMinutesSecondsAndFractions) {
  struct Case {
    const char* line;
    int moves, clock, increment;  // clock in centiseconds, increment in milliseconds
  };
  const Case cases[] = {
      {"level 40 5 0", 40, 30000, 0},     {"level 40 5:30 1", 40, 33000, 1000},
      {"level 0 0:05 0.05", 0, 500, 50},  {"level 40 0:30 0", 40, 3000, 0},
      {"level 0 2 12", 0, 12000, 12000},  {"level 0 1 .5", 0, 6000, 500},
      {"level 40 x 3", 40, 7, 9},         {"level 40 5 y", 40, 30000, 9},
  };
  for (const Case& c : cases) {
    driver::game.clockTime = 7;
    driver::game.levelIncrement = 9;
    RunLines({c.line});
    EXPECT_EQ(driver::game.levelMoves, c.moves) << c.line;
    EXPECT_EQ(driver::game.clockTime, c.clock) << c.line;
    EXPECT_EQ(driver::game.levelIncrement, c.increment) << c.line;
  }
}

// "st" fixes the time per move: "time" leaves it until the next "level". A level with a positive
// base gives a budget before any "time"; "level 40 0 0" gives none.
TEST_F(CommandLoop, StIsFixedUntilTheNextLevel) {
  const BudgetCase cases[] = {
      {0, {"st 1", "time 100"}, 950},
      {0, {"st 1", "time 100", "level 40 5 0"}, 3000},
      {0, {"st 1", "level 40 5 0", "time 1000"}, 100},
      {0, {"level 0 0:05 0.05"}, 50 + 50},
      {0, {"level 40 0 0"}, 0},
  };
  for (const BudgetCase& c : cases) {
    ExpectBudget(c);
    EXPECT_EQ(driver::game.budgetGiven, c.budget != 0) << *c.lines.begin();
  }
}

TEST_F(CommandLoop, SdStoresAnEightBitDepthAndPrintsTheNumberRead) {
  EXPECT_EQ(RunLines({"sd 300"}), "\ndepth set to 300\n");
  EXPECT_EQ(driver::game.maxSearchDepth, 44);
}

TEST_F(CommandLoop, MissingArgumentsChangeNothingAndPrintNothing) {
  driver::game.maxSearchDepth = 12;
  driver::game.moveTimeBudget = 5;
  EXPECT_EQ(RunLines({"sd", "st", "ping", "name", "variant", "sd x"}), "");
  EXPECT_EQ(driver::game.maxSearchDepth, 12);
  EXPECT_EQ(driver::game.moveTimeBudget, 5);
}

TEST_F(CommandLoop, WhiteAndBlackFollowBookthinker) {
  RunLines({"white"});
  EXPECT_EQ(driver::game.computerSide, board::Black);
  RunLines({"black"});
  EXPECT_EQ(driver::game.computerSide, board::White);
  EXPECT_EQ(driver::game.moveCount, 1);
  config::settings.useBookthinker = true;
  RunLines({"white"});
  EXPECT_EQ(driver::game.computerSide, board::White);
  RunLines({"black"});
  EXPECT_EQ(driver::game.computerSide, board::Black);
  EXPECT_EQ(driver::game.moveCount, 2);
}

TEST_F(CommandLoop, IcsDashClearsAnyOtherArgumentSets) {
  RunLines({"ics freechess.org"});
  EXPECT_TRUE(driver::game.icsMode);
  RunLines({"ics -"});
  EXPECT_FALSE(driver::game.icsMode);
}

TEST_F(CommandLoop, UnknownWordsAreSilentUntilAMoveWasCounted) {
  EXPECT_EQ(RunLines({"hello", "exit"}), "");
  driver::game.moveCount = 1;
  EXPECT_EQ(RunLines({"hello", "exit"}), "Error (unknown command): hello\nError (unknown command): exit\n");
}

TEST_F(CommandLoop, ExitLeavesAnalyzeMode) {
  driver::game.analyzeMode = true;
  driver::game.moveCount = 1;
  EXPECT_EQ(RunLines({"exit"}), "");
  EXPECT_FALSE(driver::game.analyzeMode);
}

TEST_F(CommandLoop, DrawAcceptedAtMinusThreeHundredOrWithPendingOffer) {
  driver::game.lastScore = -300;
  EXPECT_EQ(RunLines({"draw"}), "\noffer draw\n");
  driver::game.lastScore = -299;
  const std::string declined = RunLines({"draw"});
  EXPECT_EQ(declined, "\ndraw declined!\nOrVanti is still optimistic about it's chances\nto win!\n");
  driver::policy.drawOfferPending = true;
  EXPECT_EQ(RunLines({"draw"}), "\noffer draw\n");
}

TEST_F(CommandLoop, DeclinedDrawNeverSaysOffer) {
  driver::game.icsMode = true;
  const std::string declined = RunLines({"draw"});
  EXPECT_EQ(declined,
            "\ndraw declined!\nOrVanti is still optimistic about it's chances\nto win!\n"
            "tellics say draw declined!\ntellics say still optimistic about my chances\n");
  EXPECT_EQ(declined.find("offer"), std::string::npos);
}

TEST_F(CommandLoop, ResultMakesTheEnginePlayBlackWithoutForceMode) {
  driver::game.forceMode = false;
  driver::game.computerSide = board::White;
  RunLines({"result 1-0 {White mates}"});
  EXPECT_EQ(driver::game.computerSide, board::Black);
  EXPECT_FALSE(driver::game.forceMode);
}

// "a2a3" first is played as a move where it can be (the start position is set up for it); only
// where no White pawn on a2 can make it does it just give Black the move.
TEST_F(CommandLoop, FirstMoveWordA2a3IsAMoveWhereItCanBe) {
  driver::game.forceMode = true;
  RunLines({"a2a3"});
  EXPECT_FALSE(driver::game.startWithBlack);
  EXPECT_EQ(board::position.board[board::SquareAt(1, 3)], board::White | board::Pawn);
  EXPECT_EQ(board::position.sideToMove, board::Black);

  testing_support::EmptyBoard();
  board::PlacePiece(board::White | board::King, board::SquareAt(8, 1));
  board::PlacePiece(board::Black | board::King, board::SquareAt(5, 8));
  driver::game = driver::Game{};
  driver::game.boardReady = true;
  RunLines({"a2a3"});
  EXPECT_TRUE(driver::game.startWithBlack);
  EXPECT_EQ(board::position.sideToMove, board::Black);
}

TEST_F(CommandLoop, MoveNowRequestRaisesBothFlags) {
  RunLines({"?"});
  EXPECT_TRUE(search::state.stopNextSearch);
  EXPECT_TRUE(search::state.stopSearch);
  search::state.stopSearch = false;
}

TEST_F(CommandLoop, MemoryIsObeyedOnlyWhileAllowed) {
  RunLines({"memory 17"});
  EXPECT_EQ(hash::transposition.requestedTtBits, 18);
  RunLines({"memory 250"});
  EXPECT_EQ(hash::transposition.requestedTtBits, 18);
  hash::transposition.memoryCommandAllowed = false;
  EXPECT_EQ(RunLines({"memory 100"}), "");
  EXPECT_EQ(hash::transposition.requestedTtBits, 18);
}

TEST_F(CommandLoop, PromptUnlessXboardModeAndNotForEmptyLines) {
  driver::game.xboardMode = false;
  EXPECT_EQ(RunLines({"", "ping 3"}), "\n> pong 3\n");
}

TEST_F(CommandLoop, GoHalvesMoveCountIntoTheBudget) {
  testing_support::StartPosition();
  driver::game.initDone = true;
  driver::game.boardReady = true;
  driver::game.xboardMode = true;
  driver::game.moveCount = 5;
  driver::game.moveTimeBudget = 1000;
  RunLines({"go"});
  EXPECT_EQ(driver::game.moveCount, 2);
  EXPECT_EQ(driver::game.moveTimeBudget, 1000 + 2 * 40 - 6 * 2);
  EXPECT_EQ(driver::game.computerSide, board::White);
  EXPECT_FALSE(driver::game.forceMode);
}

}  // namespace
