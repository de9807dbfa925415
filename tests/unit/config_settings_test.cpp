#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "config/settings.h"
#include "driver/state.h"
#include "eval/values.h"
#include "hash/ttable.h"
#include "hash/ttstats.h"
#include "test_support.h"

namespace {

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetEngine();
    path_ = (std::filesystem::temp_directory_path() /
             ("orvanti_settings_" + std::to_string(::getpid()) + ".ini")).string();
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // Writes the file and reads it, returning what the reader printed.
  std::string Read(const std::string& content) {
    std::ofstream(path_) << content;
    ::testing::internal::CaptureStdout();
    config::ReadSettings(path_.c_str());
    return ::testing::internal::GetCapturedStdout();
  }

  std::string path_;
};

TEST_F(SettingsFile, MissingFileKeepsSettingsAndResetsTimeAdjust) {
  eval::middleGameValues.knight = 400;
  ::testing::internal::CaptureStdout();
  config::ReadSettings("no/such/dir/orvanti.ini");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\nNo no/such/dir/orvanti.ini file found - setting internal default values.\n\n");
  EXPECT_EQ(driver::game.timeAdjust, 0);
  EXPECT_EQ(eval::middleGameValues.knight, 400);
  EXPECT_FALSE(driver::policy.resignEnabled);
}

TEST_F(SettingsFile, ResignScoreAfterUseResignSetsTenTimesTheValue) {
  Read("* use_resign 1\n* resign_score 900\n");
  EXPECT_TRUE(driver::policy.resignEnabled);
  EXPECT_EQ(driver::policy.resignThreshold, 9000);
}

TEST_F(SettingsFile, ResignKeysBeforeUseResignApplyFromTheNextReading) {
  const std::string file = "* resign_score 500\n* resign_count 4\n* use_resign 1\n";
  const std::string first = Read(file);
  EXPECT_EQ(driver::policy.resignThreshold, 900);
  EXPECT_EQ(driver::policy.resignCount, 4);  // stored always, only its message waits for use_resign
  EXPECT_EQ(first.find("resign score"), std::string::npos);
  const std::string second = Read(file);
  EXPECT_EQ(driver::policy.resignThreshold, 5000);
  EXPECT_NE(second.find("\n[orvanti] resign score = -500\n"), std::string::npos);
  EXPECT_NE(second.find("\n[orvanti] resign count = 4\n"), std::string::npos);
}

TEST_F(SettingsFile, ZeroValuesAreStoredWithoutMessage) {
  const std::string out = Read("* castling_incentive 0\n* Use_Big1 0\n* resign_count 0\n");
  EXPECT_EQ(eval::castleBonus, 0);
  EXPECT_EQ(hash::keepSwitches.useBig1, 0);
  EXPECT_EQ(driver::policy.resignCount, 0);
  EXPECT_EQ(out.find("[orvanti]"), std::string::npos);
}

TEST_F(SettingsFile, KeysMissingFromTheFileKeepTheirValues) {
  Read("* knight_value 400\n* show_hash_stats 1\n* use_hashsize 6\n");
  Read("* rook_value 510\n");
  EXPECT_EQ(eval::middleGameValues.knight, 400);
  EXPECT_EQ(eval::middleGameValues.rook, 510);
  EXPECT_EQ(hash::showHashStats, 1);
  EXPECT_EQ(hash::requestedTtBits, 17);
  EXPECT_FALSE(hash::memoryCommandAllowed);
}

TEST_F(SettingsFile, TimeAdjustOfHundredOrMoreIsRefused) {
  const std::string out = Read("* time_adjust 70\n* time_adjust 100\n* time_adjust 250\n");
  EXPECT_EQ(driver::game.timeAdjust, 70);
  EXPECT_NE(out.find("ERROR: time_adjust 100 refused, it must be below 100\n"), std::string::npos);
  EXPECT_NE(out.find("\n[orvanti] time adjust  = 70 (default)\n"), std::string::npos);
}

TEST_F(SettingsFile, PawnValuesOutsideOneToThousandAreRefused) {
  const std::string out =
      Read("* pawn_value 90\n* pawn_value 0\n* pawn_value 1001\n* pawn_value_endgame -3\n* pawn_value_endgame 1000\n");
  EXPECT_EQ(eval::middleGameValues.pawn, 90);
  EXPECT_EQ(eval::endgameValues.pawn, 1000);
  EXPECT_NE(out.find("ERROR: pawn_value 0 refused, it must lie between 1 and 1000\n"), std::string::npos);
  EXPECT_NE(out.find("ERROR: pawn_value 1001 refused"), std::string::npos);
  EXPECT_NE(out.find("ERROR: pawn_value_endgame -3 refused"), std::string::npos);
}

TEST_F(SettingsFile, ValuesConvertLikeStringToInteger) {
  Read("* knight_value  +310abc\n* bishop_value abc\n* rook_value -7\n*queen_value 99999999999\n");
  EXPECT_EQ(eval::middleGameValues.knight, 310);
  EXPECT_EQ(eval::middleGameValues.bishop, 0);
  EXPECT_EQ(eval::middleGameValues.rook, -7);
  EXPECT_EQ(eval::middleGameValues.queen, 2147483647);  // clamped, never undefined
}

TEST_F(SettingsFile, OverLongWordsAreCutWithoutLosingTheNextPair) {
  Read("*" + std::string(500, 'k') + " " + std::string(6000, '7') + " * knight_value 333\n");
  EXPECT_EQ(eval::middleGameValues.knight, 333);
}

TEST_F(SettingsFile, UnknownKeysAndStarsInCommentsAreDropped) {
  const std::string out = Read("A comment * with star\n* pawn_value 85 trailing words\n");
  EXPECT_EQ(out, "\n" + path_ + " found. Loading values....   \n\n\n[orvanti] pawn value   = 85\n\ndone. \n\n");
  EXPECT_EQ(eval::middleGameValues.pawn, 85);
}

TEST_F(SettingsFile, SwitchesAreOnlyEverSwitchedOn) {
  Read("* use_draw_offer 1\n* use_insuf_draw 1\n* use_bookthinker 1\n");
  Read("* use_draw_offer 0\n* use_insuf_draw 0\n* use_bookthinker 0\n");
  EXPECT_TRUE(driver::policy.drawOffersEnabled);
  EXPECT_TRUE(driver::policy.claimInsufficientDraw);
  EXPECT_TRUE(driver::game.useBookthinker);
}

}  // namespace
