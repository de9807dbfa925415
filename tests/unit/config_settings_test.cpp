/*
 * Writes small settings files, lets config::ReadSettings read them, and compares both the text it
 * prints and the values it leaves in the config, eval, board and hash globals. Those globals are
 * reset once before each test, so several readings inside one test build on each other; the tests
 * on missing keys, late use_resign and switches depend on that. One table drives a full file of
 * keys twice, with non-zero values and with zeros, and the other tests cover order, ranges, number
 * conversion and malformed input.
 */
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
  // The process id in the name keeps test processes running side by side from overwriting each
  // other's file.
  void SetUp() override {
    testing_support::ResetEngine();
    path_ = (std::filesystem::temp_directory_path() /
             ("orvanti_settings_" + std::to_string(::getpid()) + ".ini")).string();
  }
  // A test that never wrote the file passes through here too: remove returns false for a missing
  // path and does not throw.
  void TearDown() override { std::filesystem::remove(path_); }

  // Writes the file and reads it, returning what the reader printed.
  std::string Read(const std::string& content) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it. Opening also truncates, so a second call in the same test
    // replaces the old content.
    std::ofstream(path_) << content;
    ::testing::internal::CaptureStdout();
    config::ReadSettings(path_.c_str());
    return ::testing::internal::GetCapturedStdout();
  }

  // Also part of the expected output, since the reader prints the path it was given.
  std::string path_;
};

// The knight value is changed before the call, so finding 400 afterwards shows that a missing file
// puts no piece value back.
TEST_F(SettingsFile, MissingFileKeepsSettingsAndResetsTimeAdjust) {
  eval::values.middleGameValues.knight = 400;
  ::testing::internal::CaptureStdout();
  config::ReadSettings("no/such/dir/orvanti.ini");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\nNo no/such/dir/orvanti.ini file found - setting internal default values.\n\n");
  EXPECT_EQ(config::settings.timeAdjust, 0);
  EXPECT_EQ(eval::values.middleGameValues.knight, 400);
  EXPECT_FALSE(config::settings.resignEnabled);
}

// The file counts in a unit ten times larger than the stored threshold: 900 becomes 9000. This
// needs use_resign to have been read first.
TEST_F(SettingsFile, ResignScoreAfterUseResignSetsTenTimesTheValue) {
  Read("* use_resign 1\n* resign_score 900\n");
  EXPECT_TRUE(config::settings.resignEnabled);
  EXPECT_EQ(config::settings.resignThreshold, 9000);
}

// The file is read from top to bottom, so at the first reading resign_score comes while use_resign
// is still off and the threshold stays at its start value of 900. The use_resign at the end
// outlives the reading, and the same text then gives 500 * 10 = 5000.
TEST_F(SettingsFile, ResignKeysBeforeUseResignApplyFromTheNextReading) {
  const std::string file = "* resign_score 500\n* resign_count 4\n* use_resign 1\n";
  const std::string first = Read(file);
  EXPECT_EQ(config::settings.resignThreshold, 900);
  EXPECT_EQ(config::settings.resignCount, 4);  // stored always, only its message waits for use_resign
  EXPECT_EQ(first.find("resign score"), std::string::npos);
  const std::string second = Read(file);
  EXPECT_EQ(config::settings.resignThreshold, 5000);
  // The message shows the number from the file, negated, and not the stored 5000.
  EXPECT_NE(second.find("\n[orvanti] resign score = -500\n"), std::string::npos);
  EXPECT_NE(second.find("\n[orvanti] resign count = 4\n"), std::string::npos);
}

// Zero is a real value for these keys and overwrites the setting; only the confirmation is left
// out. Keys with a lower bound, such as pawn_value, behave differently and report an error.
TEST_F(SettingsFile, ZeroValuesAreStoredWithoutMessage) {
  const std::string out = Read("* castling_incentive 0\n* Use_Big1 0\n* resign_count 0\n");
  EXPECT_EQ(board::weights.castleBonus, 0);
  EXPECT_EQ(hash::transposition.keepSwitches.useBig1, 0);
  EXPECT_EQ(config::settings.resignCount, 0);
  EXPECT_EQ(out.find("[orvanti]"), std::string::npos);
}

// The second file names only the rook, so whatever the first one set must survive, including the
// side effect of use_hashsize on the memory command.
TEST_F(SettingsFile, KeysMissingFromTheFileKeepTheirValues) {
  Read("* knight_value 400\n* show_hash_stats 1\n* use_hashsize 6\n");
  Read("* rook_value 510\n");
  EXPECT_EQ(eval::values.middleGameValues.knight, 400);
  EXPECT_EQ(eval::values.middleGameValues.rook, 510);
  EXPECT_EQ(hash::transposition.showHashStats, 1);
  // A size of 6 megabytes is stored as 17 table bits.
  EXPECT_EQ(hash::transposition.requestedTtBits, 17);
  // A non-zero use_hashsize takes the table size out of the interface's hands, and a later file
  // without the key does not give it back.
  EXPECT_FALSE(hash::transposition.memoryCommandAllowed);
}

// The limit itself is refused: 100 and 250 both fail and the 70 accepted before them stays. A
// refused value therefore never falls back to a start value.
TEST_F(SettingsFile, TimeAdjustOfHundredOrMoreIsRefused) {
  const std::string out = Read("* time_adjust 70\n* time_adjust 100\n* time_adjust 250\n");
  EXPECT_EQ(config::settings.timeAdjust, 70);
  EXPECT_NE(out.find("ERROR: time_adjust 100 refused, it must be below 100\n"), std::string::npos);
  // The "(default)" ending belongs to the value 70; another value, such as 50 in the table below,
  // is confirmed without it.
  EXPECT_NE(out.find("\n[orvanti] time adjust  = 70 (default)\n"), std::string::npos);
}

// A refused value leaves the last accepted one in place, so 90 survives both 0 and 1001. The upper
// bound is inclusive: 1000 is stored for the endgame pawn after -3 was turned away.
TEST_F(SettingsFile, PawnValuesOutsideOneToThousandAreRefused) {
  const std::string out =
      Read("* pawn_value 90\n* pawn_value 0\n* pawn_value 1001\n* pawn_value_endgame -3\n* pawn_value_endgame 1000\n");
  EXPECT_EQ(eval::values.middleGameValues.pawn, 90);
  EXPECT_EQ(eval::values.endgameValues.pawn, 1000);
  EXPECT_NE(out.find("ERROR: pawn_value 0 refused, it must lie between 1 and 1000\n"), std::string::npos);
  EXPECT_NE(out.find("ERROR: pawn_value 1001 refused"), std::string::npos);
  EXPECT_NE(out.find("ERROR: pawn_value_endgame -3 refused"), std::string::npos);
}

// Leading blanks and a plus sign are skipped and reading stops at the first character that is no
// digit, so "+310abc" gives 310 and "abc" gives 0. The rook takes -7 because piece values other
// than the pawn's have no range check here. "*queen_value" shows that the star needs no blank
// after it.
TEST_F(SettingsFile, ValuesConvertLikeStringToInteger) {
  Read("* knight_value  +310abc\n* bishop_value abc\n* rook_value -7\n*queen_value 99999999999\n");
  EXPECT_EQ(eval::values.middleGameValues.knight, 310);
  EXPECT_EQ(eval::values.middleGameValues.bishop, 0);
  EXPECT_EQ(eval::values.middleGameValues.rook, -7);
  EXPECT_EQ(eval::values.middleGameValues.queen, 2147483647);  // clamped, never undefined
}

// The 500-letter key and its 6000-digit value must be consumed as one pair. If the rest of a cut
// word were taken for the next word, the pairs would shift and 333 would not reach the knight.
TEST_F(SettingsFile, OverLongWordsAreCutWithoutLosingTheNextPair) {
  Read("*" + std::string(500, 'k') + " " + std::string(6000, '7') + " * knight_value 333\n");
  EXPECT_EQ(eval::values.middleGameValues.knight, 333);
}

// Any star opens a pair, so "* with star" is read as the key "with" and dropped. Words after a
// value are skipped up to the next star. Comparing the whole output proves that neither leaves a
// message.
TEST_F(SettingsFile, UnknownKeysAndStarsInCommentsAreDropped) {
  const std::string out = Read("A comment * with star\n* pawn_value 85 trailing words\n");
  EXPECT_EQ(out, "\n" + path_ + " found. Loading values....   \n\n\n[orvanti] pawn value   = 85\n\ndone. \n\n");
  EXPECT_EQ(eval::values.middleGameValues.pawn, 85);
}

// Every key once: a non-zero value with its confirmation, and 0 with what it leaves behind. In file
// order, use_resign comes before the resign keys.
struct KeyCase {
  // Written after "* " exactly as it stands here.
  const char* key;
  int32_t value;
  const char* message;  // printed for the value
  // Differs from value where the reader converts: 900 is stored as 9000, 6 megabytes as 17 bits,
  // and use_resign 2 as a plain true.
  int64_t stored;       // the setting after the value
  // Empty except for the two pawn keys, whose zero is out of range.
  const char* zeroMessage;
  int64_t afterZero;    // the setting after "* key 0", read from start values
  // Reads the global at the time of the call, so one table serves both passes. Flags and numbers
  // of different widths are widened to one type for the comparison.
  int64_t (*setting)();
};

// The five keep switches get the different values 1 to 5, so a value that lands in a neighbour's
// field fails the check. Moving use_resign below resign_score would leave the threshold at 900 on
// a first reading.
const KeyCase keyCases[] = {
    {"use_bookthinker", 1, "\n[orvanti] using bookthinker selected\n", 1, "", 0,
     [] { return int64_t{config::settings.useBookthinker}; }},
    {"use_resign", 2, "\n[orvanti] using resign selected\n", 1, "", 0,
     [] { return int64_t{config::settings.resignEnabled}; }},
    {"resign_score", 900, "\n[orvanti] resign score = -900 (default)\n", 9000, "", 900,
     [] { return int64_t{config::settings.resignThreshold}; }},
    {"resign_count", 4, "\n[orvanti] resign count = 4\n", 4, "", 0,
     [] { return int64_t{config::settings.resignCount}; }},
    {"pawn_value", 90, "\n[orvanti] pawn value   = 90\n", 90,
     "ERROR: pawn_value 0 refused, it must lie between 1 and 1000\n", 80,
     [] { return int64_t{eval::values.middleGameValues.pawn}; }},
    {"knight_value", 310, "\n[orvanti] knight value = 310\n", 310, "", 0,
     [] { return int64_t{eval::values.middleGameValues.knight}; }},
    {"bishop_value", 330, "\n[orvanti] bishop value = 330\n", 330, "", 0,
     [] { return int64_t{eval::values.middleGameValues.bishop}; }},
    {"rook_value", 510, "\n[orvanti] rook value   = 510\n", 510, "", 0,
     [] { return int64_t{eval::values.middleGameValues.rook}; }},
    {"queen_value", 960, "\n[orvanti] queen value  = 960\n", 960, "", 0,
     [] { return int64_t{eval::values.middleGameValues.queen}; }},
    {"king_value", 3100, "\n[orvanti] king value   = 3100\n", 3100, "", 0,
     [] { return int64_t{eval::values.middleGameValues.king}; }},
    {"pawn_value_endgame", 95, "\n[orvanti] end pawn val   = 95\n", 95,
     "ERROR: pawn_value_endgame 0 refused, it must lie between 1 and 1000\n", 80,
     [] { return int64_t{eval::values.endgameValues.pawn}; }},
    {"knight_value_endgame", 300, "\n[orvanti] end knight val = 300\n", 300, "", 0,
     [] { return int64_t{eval::values.endgameValues.knight}; }},
    {"bishop_value_endgame", 340, "\n[orvanti] end bishop val = 340\n", 340, "", 0,
     [] { return int64_t{eval::values.endgameValues.bishop}; }},
    {"rook_value_endgame", 520, "\n[orvanti] end rook val   = 520\n", 520, "", 0,
     [] { return int64_t{eval::values.endgameValues.rook}; }},
    {"queen_value_endgame", 990, "\n[orvanti] end queen val  = 990\n", 990, "", 0,
     [] { return int64_t{eval::values.endgameValues.queen}; }},
    {"king_value_endgame", 3300, "\n[orvanti] end king val   = 3300\n", 3300, "", 0,
     [] { return int64_t{eval::values.endgameValues.king}; }},
    {"castling_incentive", 60, "\n[orvanti] castle bonus = 60\n", 60, "", 0,
     [] { return int64_t{board::weights.castleBonus}; }},
    {"use_draw_offer", 1, "\n[orvanti] using offer-drw selected\n", 1, "", 0,
     [] { return int64_t{config::settings.drawOffersEnabled}; }},
    {"use_insuf_draw", 1, "\n[orvanti] using insuf-drw selected\n", 1, "", 0,
     [] { return int64_t{config::settings.claimInsufficientDraw}; }},
    {"use_hashsize", 6, "\n[orvanti] using hashsize 6mb selected\n", 17, "", 0,
     [] { return int64_t{hash::transposition.requestedTtBits}; }},
    {"time_adjust", 50, "\n[orvanti] time adjust  = 50\n", 50, "", 0,
     [] { return int64_t{config::settings.timeAdjust}; }},
    {"Use_New", 1, "\n[orvanti] hashtable keep method = new\n", 1, "", 0,
     [] { return int64_t{hash::transposition.keepSwitches.useNew}; }},
    {"Use_Big1", 2, "\n[orvanti] hashtable keep method = big1\n", 2, "", 0,
     [] { return int64_t{hash::transposition.keepSwitches.useBig1}; }},
    {"Use_BigAll", 3, "\n[orvanti] hashtable keep method = bigall\n", 3, "", 0,
     [] { return int64_t{hash::transposition.keepSwitches.useBigAll}; }},
    {"Use_Deep", 4, "\n[orvanti] hashtable keep method = deep\n", 4, "", 0,
     [] { return int64_t{hash::transposition.keepSwitches.useDeep}; }},
    {"Use_Old", 5, "\n[orvanti] hashtable keep method = old\n", 5, "", 0,
     [] { return int64_t{hash::transposition.keepSwitches.useOld}; }},
    {"show_hash_stats", 1, "\n[orvanti] show hash stats       = yes\n", 1, "", 0,
     [] { return int64_t{hash::transposition.showHashStats}; }},
};

TEST_F(SettingsFile, EveryKeyInFileOrder) {
  for (const bool zero : {false, true}) {
    SCOPED_TRACE(zero ? "every key 0" : "every key non-zero");
    // SetUp runs once per test, not per pass. Without this reset the switches turned on by the
    // first pass would still be on in the zero pass, and 80 and 900 would not be the values left
    // behind.
    testing_support::ResetEngine();
    std::string file, expected;
    for (const KeyCase& c : keyCases) {
      file += std::string("* ") + c.key + " " + std::to_string(zero ? 0 : c.value) + "\n";
      expected += zero ? c.zeroMessage : c.message;
    }
    // One comparison of the complete text checks the wording, the order of the messages and that
    // nothing else is printed.
    EXPECT_EQ(Read(file), "\n" + path_ + " found. Loading values....   \n\n" + expected + "\ndone. \n\n");
    for (const KeyCase& c : keyCases) EXPECT_EQ(c.setting(), zero ? c.afterZero : c.stored) << c.key;
    // Only the non-zero use_hashsize withdraws the memory command; a zero leaves it allowed.
    EXPECT_EQ(hash::transposition.memoryCommandAllowed, zero);
    // Keeps the number as read, 2, while resignEnabled only holds true.
    EXPECT_EQ(config::settings.rememberedUseResign, zero ? 0 : 2);
  }
}

// For these keys a 0 in a later file is no request to switch off, unlike the numeric keys, where 0
// overwrites the old value.
TEST_F(SettingsFile, SwitchesAreOnlyEverSwitchedOn) {
  Read("* use_draw_offer 1\n* use_insuf_draw 1\n* use_bookthinker 1\n");
  Read("* use_draw_offer 0\n* use_insuf_draw 0\n* use_bookthinker 0\n");
  EXPECT_TRUE(config::settings.drawOffersEnabled);
  EXPECT_TRUE(config::settings.claimInsufficientDraw);
  EXPECT_TRUE(config::settings.useBookthinker);
}

}  // namespace
