#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board/keys.h"
#include "board/move_list.h"
#include "board/types.h"
#include "driver/command_loop.h"
#include "driver/process_state.h"
#include "hash/ttable.h"
#include "search/pools.h"

namespace {

// Runs the text through the command loop as standard input and returns what it printed.
std::string RunSession(std::string input) {
  std::FILE* stream = fmemopen(input.data(), input.size(), "r");
  driver::inputStream = stream;
  ::testing::internal::CaptureStdout();
  driver::CommandLoop();
  std::string output = ::testing::internal::GetCapturedStdout();
  driver::inputStream = stdin;
  std::fclose(stream);
  return output;
}

void ResetWithFixedKeys() {
  driver::ResetProcessState();
  board::keyTables.useFixedSeed = true;
  board::keyTables.fixedSeedValue = 4711;
}

// Prompts (no "xboard"), the set-up by the first move (force mode kept), a two-ply search,
// take-back, a stopped analysis and a second game with an instant reply.
constexpr const char* session =
    "nopost\ne2e4\nsd 2\ngo\nundo\nremove\nb1c3\n?\nanalyze\nexit\nnew\nst 0\nd2d4\n";

// Changes what the session depends on: protocol switches, table size, colours, limits, clocks,
// the position, a pending stop.
constexpr const char* otherSession =
    "xboard\nics chess.example\nmemory 3\na2a3\nsd 7\nlevel 40 5 2\ntime 500\nnew\nforce\nd2d4\nd7d5\n"
    "white\n?\npost\n";

TEST(ProcessState, ASessionAfterTheResetRunsAsInAFreshProcess) {
  ResetWithFixedKeys();
  const std::string first = RunSession(session);
  ASSERT_NE(first.find("move "), std::string::npos) << first;
  RunSession(otherSession);
  ResetWithFixedKeys();
  EXPECT_EQ(RunSession(session), first);
}

TEST(ProcessState, ResetReleasesTheTableAndZeroesTheCounters) {
  ResetWithFixedKeys();
  RunSession("xboard\nnew\nforce\ne2e4\n");
  ASSERT_NE(hash::transposition.table, nullptr);
  const board::Move move{};
  board::Move* held = board::HandOutMoveList(&move, 1);
  driver::ResetProcessState();
  EXPECT_EQ(hash::transposition.table, nullptr);
  EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0);
  EXPECT_EQ(search::pools.allocatedPathMoves, 0);
  // A list handed out before the reset stays usable and can still be released.
  held[0] = board::Move{};
  board::ReleaseMoveList(held);
  driver::ResetProcessState();
}

}  // namespace
