// Settings at the ends of the 32-bit range: every value the file can give must leave the engine
// without overflow (these inputs came from fuzzing the settings reader).
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "config/new_game.h"
#include "config/settings.h"
#include "driver/command_loop.h"
#include "driver/state.h"
#include "eval/evaluate.h"
#include "eval/values.h"
#include "test_support.h"

namespace {

// Checks that extreme numbers from a settings file, or set directly, come out clamped, truncated
// to 16 bits or as a tiny budget. Most tests write a small file through Read, which runs the real
// reader on it, and then look at the engine's global state. Because that state is process-wide, a
// test with several cases resets the engine before each one.
class ExtremeSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetEngine();
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's file.
    path_ = (std::filesystem::temp_directory_path() /
             ("orvanti_extremes_" + std::to_string(::getpid()) + ".ini")).string();
  }
  // Removing a path that doesn't exist is no error, which matters for the castling test: it writes
  // no file.
  void TearDown() override { std::filesystem::remove(path_); }

  void Read(const std::string& content) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // ReadSettings opens the file.
    std::ofstream(path_) << content;
    ::testing::internal::CaptureStdout();
    config::ReadSettings(path_.c_str());
    ::testing::internal::GetCapturedStdout();
  }

  std::string path_;
};

// The value is multiplied by 10 and clamped: 214748364 still fits as 2147483640, while 214748365
// would give 2147483650. The lower clamp is -INT32_MAX because INT32_MIN has no positive
// counterpart.
TEST_F(ExtremeSettings, ResignScoreKeepsANegatableThreshold) {
  const struct {
    const char* value;
    int32_t threshold;
  } cases[] = {
      {"214748364", 2147483640},
      {"214748365", INT32_MAX},
      {"2147483647", INT32_MAX},
      {"-2147483648", -INT32_MAX},
  };
  for (const auto& c : cases) {
    testing_support::ResetEngine();
    Read(std::string("* use_resign 1\n* resign_score ") + c.value + "\n");
    EXPECT_EQ(config::settings.resignThreshold, c.threshold) << c.value;
  }
}

TEST_F(ExtremeSettings, PieceValueAtTheLimitPlusItsBonusKeepsItsLow16Bits) {
  Read("* bishop_value 2147483647\n* rook_value 2147483647\n");
  eval::values.rookBonus = true;  // both bonuses add half a pawn (40)
  eval::InitPieceValues();
  // INT32_MAX + 40 is 0x80000027, whose low 16 bits are 39. The expected sum is widened to 64 bits
  // so that it can't overflow itself.
  EXPECT_EQ(board::weights.pieceValue[board::White | board::Bishop],
            static_cast<uint16_t>(int64_t{INT32_MAX} + 40));
  EXPECT_EQ(board::weights.pieceValue[board::Black | board::Rook],
            static_cast<uint16_t>(int64_t{INT32_MAX} + 40));
}

TEST_F(ExtremeSettings, TimeAdjustFarBelowZeroGivesASmallBudget) {
  const struct {
    const char* value;
    int32_t budget;
  } cases[] = {
      {"-2147483647", 0},
      {"-2147483648", 0},
      {"-2900", 100},  // 30000 / 3000 × 10 ms
  };
  for (const auto& c : cases) {
    testing_support::ResetEngine();
    // Set after ResetEngine, which would put it back to its starting value.
    driver::game.xboardMode = true;
    Read(std::string("* time_adjust ") + c.value + "\n");
    // Declared inside the loop, so each case passes a fresh copy of the text.
    char line[driver::LineBufferSize] = "time 30000\n";
    driver::ExecuteLine(line);
    EXPECT_EQ(driver::game.moveTimeBudget, c.budget) << c.value;
  }
}

// The castling bonus goes into a 16-bit sum, so 2^31 - 1 adds what -1 adds, and unmaking takes it
// back exactly.
TEST_F(ExtremeSettings, CastlingIncentiveAtTheLimitCountsModulo16Bits) {
  const auto whiteSumAfterShortCastling = [](int32_t incentive) {
    testing_support::ResetEngine();
    board::weights.castleBonus = incentive;
    EXPECT_TRUE(config::SetUpFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", nullptr, 0));
    eval::BuildEvalTables();
    const int16_t before = board::position.positionalSum[board::White];
    board::Move* list = nullptr;
    int count = 0;
    board::GenerateMoves(list, count);
    int16_t after = before;
    for (int i = 0; i < count; ++i) {
      // Castling moves are picked by a flag bit in kind; the other moves are not made.
      if (!(list[i].kind & board::CastleShort)) continue;
      board::MakeMove(list[i]);
      after = board::position.positionalSum[board::White];
      board::UnmakeMove();
      EXPECT_EQ(board::position.positionalSum[board::White], before);
    }
    board::ReleaseMoveList(list);
    return after;
  };
  EXPECT_EQ(whiteSumAfterShortCastling(INT32_MAX), whiteSumAfterShortCastling(-1));
  // Shows that the bonus reaches the sum at all; if it were ignored, the equality above would hold
  // too.
  EXPECT_NE(whiteSumAfterShortCastling(INT32_MAX), whiteSumAfterShortCastling(0));
}

}  // namespace
