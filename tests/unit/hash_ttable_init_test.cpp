/*
 * Checks how InitTranspositionTable turns the requested bits, the cap and the switches into a
 * table size and a keep method, and what it prints on the way. Each test resets the engine,
 * changes the shared hash::transposition, runs the set-up and reads the outcome back. A request of
 * n bits gives 2^n entries in two halves, which leaves n - 1 bits for the index.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/process_exit.h"
#include "hash/ttable.h"
#include "hash/ttstats.h"
#include "test_support.h"

namespace {

std::string InitTable() {
  ::testing::internal::CaptureStdout();
  hash::InitTranspositionTable();
  return ::testing::internal::GetCapturedStdout();
}

TEST(InitTranspositionTable, DefaultIsNineteenBitsInTwoLevels) {
  testing_support::ResetEngine();
  const std::string out = InitTable();
  EXPECT_EQ(hash::transposition.tableEntries, 524288u);
  EXPECT_EQ(hash::transposition.ttSettings.nrTtBits, 18);  // the index after the split
  EXPECT_NE(out.find("Choosing default nrTtBits 19\n"), std::string::npos);
  EXPECT_NE(out.find("Initializing transposition table (524288 entries * 20) --> 10485760 bytes\n"),
            std::string::npos);
  EXPECT_EQ(hash::FilledEntries(), 0u);
  EXPECT_EQ(hash::ExpectedCollisions(0), 0u);
  EXPECT_EQ(hash::transposition.ttSettings.keepMethod, hash::Big1);
}

TEST(InitTranspositionTable, ReportsSwitchesAndKeepMethodInOrder) {
  testing_support::ResetEngine();
  hash::transposition.keepSwitches.useBig1 = 0;
  hash::transposition.keepSwitches.useDeep = 1;
  hash::RequestTableBits(16);
  EXPECT_EQ(InitTable(),
            "Choosing default transpo 1\nChoosing default ref 1\nChoosing default nrTtBits 16\n"
            "Choosing default twoLevelTable 1\nChoosing default ttValue 1\nChoosing default ttMove 1\n"
            "Choosing default timeStamp 1\nChoosing default useFlag 1\n"
            "\nSettings\n--------\nRefutation table   : true\nTransposition table: true\n"
            "\nClearing entries with age 721 ply\nKeepmethod   : Deep\nTwoLevelTable: true\n"
            "UseTtValue   : true\nUseTtMove    : true\nuseFlag      : true\ntimeStamp    : true\n"
            "Initializing transposition table (65536 entries * 20) --> 1310720 bytes\n");
}

// The cap works on the bits before the split: 12 bits give 4096 entries and 11 index bits.
TEST(InitTranspositionTable, MaxTtBitsCapsEveryRequestButKeepsSmallerOnes) {
  testing_support::ResetEngine();
  hash::transposition.maxTtBits = 12;
  InitTable();
  EXPECT_EQ(hash::transposition.tableEntries, 4096u);  // the default of 19 bits capped
  EXPECT_EQ(hash::transposition.ttSettings.nrTtBits, 11);
  hash::RequestTableBits(23);
  InitTable();
  EXPECT_EQ(hash::transposition.tableEntries, 4096u);
  hash::RequestTableBits(10);
  InitTable();
  EXPECT_EQ(hash::transposition.tableEntries, 1024u);
  hash::ResetTranspositionTable();
}

TEST(InitTranspositionTable, AllSwitchesOffKeepThePreviousMethod) {
  testing_support::ResetEngine();
  hash::transposition.keepSwitches.useOld = 1;
  hash::transposition.keepSwitches.useBig1 = 0;
  InitTable();
  EXPECT_EQ(hash::transposition.ttSettings.keepMethod, hash::Old);
  hash::transposition.keepSwitches.useOld = 0;
  // With no switch set, the set-up leaves keepMethod alone, so the choice of the run before lives
  // on.
  InitTable();
  EXPECT_EQ(hash::transposition.ttSettings.keepMethod, hash::Old);
}

TEST(InitTranspositionTableDeathTest, FewerThanSevenIndexBitsEndsWithStatusOne) {
  testing_support::ResetEngine();
  // Seven bits give 128 entries, but the split leaves six index bits, one below the minimum.
  hash::RequestTableBits(7);
  // The statement runs in a child process. If the set-up returned, the exit(0) behind it would
  // give status 0 and fail the test.
  EXPECT_EXIT(
      {
        hash::InitTranspositionTable();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
}

struct EngineExit {
  int status;
};
// Throwing leaves the function without returning, as noreturn demands, and carries the status back
// to the test.
[[noreturn]] void ThrowExit(int status) { throw EngineExit{status}; }

TEST(InitTranspositionTable, SevenRequestedBitsAllocateThenReportTheError) {
  testing_support::ResetEngine();
  hash::RequestTableBits(7);
  // With the hook the process survives the error, so the table size and the output can still be
  // examined.
  board::exitHook = ThrowExit;
  ::testing::internal::CaptureStdout();
  int status = -1;
  try {
    hash::InitTranspositionTable();
  } catch (const EngineExit& e) {
    status = e.status;
  }
  // Cleared before the checks, so that no later test leaves through ThrowExit.
  board::exitHook = nullptr;
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(hash::transposition.tableEntries, 128u);
  EXPECT_NE(out.find("Initializing transposition table (128 entries * 20) --> 2560 bytes\n"
                     "\nERROR: nrTtBits must be at least 7.\n"),
            std::string::npos);
}

}  // namespace
