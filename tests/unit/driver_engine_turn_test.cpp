// The engine's turn: resignation, the insufficient-material claim, the move and score lines, the
// mate announcement, draw offers, the endgame notice, analysis and the ICS twins.
//
// With a negative depth limit the search runs no iteration: it returns the front root move and
// leaves the score as it was, so a test chooses the score of a turn through lastScore.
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
#include "driver/engine_turn.h"
#include "driver/state.h"
#include "eval/values.h"
#include "hash/ttable.h"
#include "search/pools.h"
#include "test_support.h"

namespace {

constexpr int8_t KeepScore = -1;  // no iteration: the turn's score is lastScore as set
constexpr const char* KingsAndRooks = "4k2r/8/8/8/8/8/8/R3K3 w - - 0 1";  // endgame, futile
constexpr const char* BareKings = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
constexpr const char* MateInOne = "k7/8/1K6/8/8/8/8/7R w - - 0 1";  // Rh8#

// A line of the engine's own move (an ordinary move text framed by blanks), and its ICS twin.
const std::string MoveLine = R"(re:move  [a-h][1-8][-x][a-h][1-8] )";
const std::string MoveTwin = R"(re:tellics whisper kibitz  [a-h][1-8][-x][a-h][1-8] )";

// A final newline adds no empty entry: "a\n\nb\n" gives "a", "" and "b". Whether that newline was
// there can't be seen in the result, so ExpectLines checks it on the raw text.
std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string text; std::getline(in, text);) lines.push_back(text);
  return lines;
}

// Compares an output line by line; an expected line starting with "re:" is a regular expression.
void ExpectLines(const std::string& out, const std::vector<std::string>& expected) {
  const std::vector<std::string> got = Lines(out);
  // Stops this function before the loop could index past the shorter list; the calling test goes
  // on.
  ASSERT_EQ(got.size(), expected.size()) << out;
  for (size_t i = 0; i < got.size(); ++i) {
    // Searching backwards from position 0 finds the prefix only at the very start. The pattern
    // must then match the whole line, not a part of it.
    if (expected[i].rfind("re:", 0) == 0)
      EXPECT_TRUE(std::regex_match(got[i], std::regex(expected[i].substr(3)))) << "line " << i << ": " << got[i];
    else
      EXPECT_EQ(got[i], expected[i]) << "line " << i;
  }
  if (!out.empty()) {
    EXPECT_EQ(out.back(), '\n');
  }
}

// What one call of Turn saw; played means that the game history grew by exactly one ply.
struct TurnResult {
  bool ended;  // EngineTurn ended the command loop
  bool played;
  std::string out;
};

class EngineTurnTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(board::StartFen); }
  // The table is shared by the whole process and was set up by Start, so it is reset for whatever
  // test runs next.
  void TearDown() override { hash::ResetTranspositionTable(); }

  // A fresh process state with the position on the board and the engine to move.
  static void Start(const char* fen) {
    // The order matters: the reset comes first so that it can't undo later steps, and the table
    // size is requested before the table is set up with it. Tests that change settings must do so
    // after Start.
    testing_support::ResetEngine();
    board::InitHashTables();
    hash::RequestTableBits(16);
    ::testing::internal::CaptureStdout();
    // Its output is captured only to be thrown away.
    hash::InitTranspositionTable();
    ::testing::internal::GetCapturedStdout();
    char error[160];
    // On a bad FEN this leaves Start alone, with the rest of the set-up undone; the failure is
    // still recorded for the test.
    ASSERT_TRUE(config::SetUpFromFen(fen, error, sizeof error)) << error;
    search::ResetListCounters();
    eval::ScaleSourceTables();
    driver::game.forceMode = false;
    driver::game.computerSide = board::position.sideToMove;
    driver::game.postThinking = false;
    driver::game.moveTimeBudget = 33554432;
    // Without this flag EngineTurn would replace the budget above by its own for 40 moves in 5
    // minutes.
    driver::game.budgetGiven = true;  // as after "sd"
    // Tests that need a real search raise this after Start.
    driver::game.maxSearchDepth = KeepScore;
  }

  // Runs one engine turn on the position as the last one left it, so repeated calls move for both
  // colours in turn and the policy counters carry on. The score is used as given only while the
  // depth limit is negative; a real search overwrites it.
  static TurnResult Turn(int16_t score) {
    driver::game.lastScore = score;
    const int plies = board::history.gamePly;
    ::testing::internal::CaptureStdout();
    const bool ended = driver::EngineTurn();
    TurnResult r{ended, board::history.gamePly == plies + 1, ::testing::internal::GetCapturedStdout()};
    // Lists and path moves still allocated after a turn are a leak. Checking here covers every way
    // out of EngineTurn, including resigning, claiming a draw and a full history.
    EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0);
    EXPECT_EQ(search::pools.allocatedPathMoves, 0);
    return r;
  }

  // Sets the stored threshold directly, without the factor of ten the settings file applies, so
  // 900 is compared with scores such as -901 as they stand.
  static void EnableResign(int32_t threshold, int32_t count) {
    config::settings.resignEnabled = true;
    config::settings.resignThreshold = threshold;
    config::settings.resignCount = count;
  }
};

// Without any clock or limit since the new game the engine thinks as for 40 moves in 5 minutes
// with the whole clock left (3 s at time_adjust 0); a budget the interface gave stays.
TEST_F(EngineTurnTest, NoClockMeansTheBudgetOfFiveMinutesForFortyMoves) {
  for (int adjust : {0, 70}) {
    Start(board::StartFen);
    config::settings.timeAdjust = adjust;
    driver::game.budgetGiven = false;
    driver::game.moveTimeBudget = 0;
    Turn(0);
    // Five minutes are 300000 ms: 3000 is a hundredth of them, and 10000 is a thirtieth, as 100 -
    // 70 = 30.
    EXPECT_EQ(driver::game.moveTimeBudget, adjust == 0 ? 3000 : 10000);
  }
  // Start marks the budget as given, so the same turn leaves it alone.
  Start(board::StartFen);
  Turn(0);
  EXPECT_EQ(driver::game.moveTimeBudget, 33554432);
}

// Replays each list of scores turn by turn and works out alongside what the engine should count
// and print, so the counter is checked after every turn and not only at the resignation.
TEST_F(EngineTurnTest, ResignsAfterTheCountOfConsecutiveBadScores) {
  struct Case {
    const char* name;
    bool enabled;
    int32_t threshold;
    int32_t count;
    std::vector<int16_t> scores;
    int resignTurn;  // index of the resigning turn, -1 for none
  };
  // The comparison is strict, so -900 doesn't count against a threshold of 900. In the reset case
  // the run goes 1, 2, 0, 1, 2 and never reaches 3. A count of zero or less switches the rule off,
  // however bad the score.
  const Case cases[] = {
      {"three bad scores", true, 900, 3, {-901, -950, -1000}, 2},
      {"-900 is not bad", true, 900, 3, {-900, -900, -900, -900}, -1},
      {"a good score resets the run", true, 900, 3, {-901, -901, 0, -901, -901}, -1},
      {"count 1 resigns at once", true, 900, 1, {-901}, 0},
      {"count 0 never resigns", true, 900, 0, {-5000, -5000, -5000}, -1},
      {"count -1 never resigns", true, 900, -1, {-5000, -5000}, -1},
      {"other threshold", true, 500, 2, {-501, -501}, 1},
      {"resignation off", false, 900, 1, {-5000, -5000, -5000}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each case, otherwise the bad scores of the last case would count towards
    // this one.
    Start(board::StartFen);
    config::settings.resignEnabled = c.enabled;
    config::settings.resignThreshold = c.threshold;
    config::settings.resignCount = c.count;
    int run = 0;
    for (size_t i = 0; i < c.scores.size(); ++i) {
      const int16_t s = c.scores[i];
      // With the rule off or the count not positive, neither the concede line nor the counter may
      // appear.
      const bool bad = c.enabled && c.count > 0 && s < -c.threshold;
      run = bad ? run + 1 : 0;
      std::vector<std::string> expected;
      if (bad)
        expected.push_back("[orvanti] score is " + std::to_string(s) + " | concede score is -" +
                           std::to_string(c.threshold));
      const bool resigns = static_cast<int>(i) == c.resignTurn;
      // A resigning turn prints the concede line and "resign" but no move and no score; other bad
      // turns print the concede line and then play on.
      if (resigns) {
        expected.push_back("resign");
      } else {
        char scoreLine[64];
        std::snprintf(scoreLine, sizeof scoreLine, "best move score = %0.2f", s / 100.0);
        expected.insert(expected.end(), {MoveLine, "", scoreLine});
      }
      const TurnResult r = Turn(s);
      SCOPED_TRACE(i);
      ExpectLines(r.out, expected);
      EXPECT_EQ(r.ended, resigns);
      EXPECT_EQ(r.played, !resigns);
      EXPECT_EQ(driver::policy.badScoreCount, run);
      // Resigning ends the loop and leaves force mode on with Black as the engine's side,
      // whichever colour was to move, so the remaining scores are not played.
      if (resigns) {
        EXPECT_TRUE(driver::game.forceMode);
        EXPECT_EQ(driver::game.computerSide, board::Black);
        break;
      }
    }
  }
}

// The small negatives matter: splitting -5 into whole and remainder by integer division gives 0
// for the whole part and would lose the minus sign of -0.05.
TEST_F(EngineTurnTest, ScoreLineShowsHundredthsWithTwoDecimals) {
  const std::pair<int16_t, const char*> cases[] = {
      {-35, "best move score = -0.35"}, {-5, "best move score = -0.05"},
      {0, "best move score = 0.00"},    {1234, "best move score = 12.34"},
  };
  for (const auto& [score, line] : cases) {
    const TurnResult r = Turn(score);
    ExpectLines(r.out, {MoveLine, "", line});
  }
}

// The 0 passed to Turn is replaced by the search's own 9999, printed as 99.99. In ICS mode the
// move and score lines get a twin, the endgame notice and the mate line do not.
TEST_F(EngineTurnTest, MateAtOnceIsAnnouncedAndTheMoveIsPlayed) {
  for (const bool ics : {false, true}) {
    SCOPED_TRACE(ics ? "ics" : "no ics");
    Start(MateInOne);
    driver::game.maxSearchDepth = 5;  // the real search finds the mate
    driver::game.icsMode = ics;
    const TurnResult r = Turn(0);
    EXPECT_EQ(driver::game.lastScore, 9999);
    std::vector<std::string> expected = {"", "[OrVanti] endgame reached", "move  h1-h8 "};
    if (ics) expected.push_back("tellics whisper kibitz  h1-h8 ");
    expected.insert(expected.end(), {"", "best move score = 99.99"});
    if (ics) expected.push_back("tellics whisper kibitz best move score = 99.99");
    expected.insert(expected.end(), {"", "computer mates"});
    ExpectLines(r.out, expected);
    EXPECT_FALSE(r.ended);
    // The mating move is in the game's history, so that undo and remove take it back.
    EXPECT_TRUE(r.played);
    EXPECT_EQ(board::position.board[board::SquareAt(8, 8)], board::White | board::Rook);
    // Mate stops the engine through force mode while the command loop goes on, unlike a
    // resignation, which ends it.
    EXPECT_TRUE(driver::game.forceMode);
    EXPECT_EQ(driver::game.computerSide, board::Black);
  }
}

// The steps share one game, so each depends on the pending flag left by the one before. Move 240
// offers at score 0 but not at 1, and at 250 the pending offer blocks another. Moves 300 and 320
// clear the flag without offering, even at -10 and 0, which lets 301 and 381 offer again.
TEST_F(EngineTurnTest, DrawOffersFromMove240OncePerWindow) {
  struct Step {
    int32_t moveCount;
    int16_t score;
    bool offer;
    bool pendingAfter;
  };
  const Step steps[] = {
      {239, -50, false, false}, {240, 1, false, false},   {240, 0, true, true},    {250, -10, false, true},
      {300, -10, false, false}, {301, 0, true, true},     {320, 0, false, false},  {330, 5, false, false},
      {381, 0, true, true},     {400, -100, false, true},
  };
  config::settings.drawOffersEnabled = true;
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "moveCount " << s.moveCount << " score " << s.score);
    driver::game.moveCount = s.moveCount;
    const TurnResult r = Turn(s.score);
    // The newlines on both sides make sure the offer is a line of its own.
    EXPECT_EQ(r.out.find("\noffer draw\n") != std::string::npos, s.offer) << r.out;
    EXPECT_EQ(driver::policy.drawOfferPending, s.pendingAfter);
    EXPECT_TRUE(r.played);
  }
}

// In this ending the offer comes with the futile notice, with no need to reach move 240. The
// second turn has the same score and prints neither notice, because both flags stay set.
TEST_F(EngineTurnTest, FutileNoticeAndEndgameNoticeComeOnce) {
  Start(KingsAndRooks);
  config::settings.drawOffersEnabled = true;
  const TurnResult first = Turn(0);
  ExpectLines(first.out, {"", "[OrVanti] endgame reached", MoveLine, "", "best move score = 0.00", "",
                          "[OrVanti] futile position", "", "offer draw"});
  const TurnResult second = Turn(0);
  ExpectLines(second.out, {MoveLine, "", "best move score = 0.00"});
  EXPECT_TRUE(eval::values.endgameReached);
  EXPECT_TRUE(driver::policy.futileNoticeShown);
}

// The claim is made before any move: the output stops after "game is a draw", no ply is added and
// the loop ends. Without the setting the engine plays on with bare kings.
TEST_F(EngineTurnTest, InsufficientMaterialClaimEndsTheGameOnlyWhenAskedFor) {
  for (const bool claim : {false, true}) {
    SCOPED_TRACE(claim ? "claim" : "no claim");
    Start(BareKings);
    config::settings.claimInsufficientDraw = claim;
    const TurnResult r = Turn(0);
    if (claim) {
      ExpectLines(r.out, {"", "[OrVanti] endgame reached", "[Orvanti] claiming draw (insufficient material)",
                          "game is a draw"});
    } else {
      ExpectLines(r.out, {"", "[OrVanti] endgame reached", MoveLine, "", "best move score = 0.00"});
    }
    EXPECT_EQ(r.ended, claim);
    EXPECT_EQ(r.played, !claim);
    EXPECT_EQ(driver::game.forceMode, claim);
  }
}

// Score and move count would be enough for a resignation or an offer if the settings were on, and
// the three positions add bare kings for the claim and an ending for the futile notice. Four turns
// give a run of bad scores time to build up.
TEST_F(EngineTurnTest, WithoutSettingsTheEngineNeverResignsOffersOrClaims) {
  for (const char* fen : {BareKings, KingsAndRooks, board::StartFen}) {
    SCOPED_TRACE(fen);
    Start(fen);
    driver::game.moveCount = 240;
    for (int turn = 0; turn < 4; ++turn) {
      const TurnResult r = Turn(-5000);
      EXPECT_FALSE(r.ended);
      EXPECT_TRUE(r.played);
      for (const char* word : {"resign", "concede", "offer", "claiming", "futile"})
        EXPECT_EQ(r.out.find(word), std::string::npos) << r.out;
    }
  }
}

// Analysis must neither print the notices nor use them up. The second half shows it: with analysis
// off, the next turn still announces the endgame and resigns on its first bad score.
TEST_F(EngineTurnTest, AnalysisSkipsEndgameNoticeResignationAndDrawOffers) {
  Start(KingsAndRooks);
  EnableResign(900, 1);
  config::settings.drawOffersEnabled = true;
  driver::game.moveCount = 240;
  driver::game.analyzeMode = true;
  const TurnResult r = Turn(-5000);
  ExpectLines(r.out, {MoveLine, "", "best move score = -50.00"});
  EXPECT_FALSE(eval::values.endgameReached);
  EXPECT_EQ(driver::policy.badScoreCount, 0);
  EXPECT_FALSE(driver::policy.futileNoticeShown);

  driver::game.analyzeMode = false;
  const TurnResult after = Turn(-5000);
  ExpectLines(after.out, {"", "[OrVanti] endgame reached", "[orvanti] score is -5000 | concede score is -900",
                          "resign"});
  EXPECT_TRUE(after.ended);
}

TEST_F(EngineTurnTest, IcsModeAddsATwinAfterEveryAnnouncement) {
  driver::game.icsMode = true;
  EnableResign(900, 1);
  const TurnResult resign = Turn(-901);
  ExpectLines(resign.out, {"[orvanti] score is -901 | concede score is -900",
                           "tellics whisper [orvanti] score is -901 | concede score is -900", "resign",
                           "tellics say I resign"});

  // Start gives a fresh state, so ICS mode and the settings have to be set again for each part.
  Start(board::StartFen);
  driver::game.icsMode = true;
  config::settings.drawOffersEnabled = true;
  driver::game.moveCount = 240;
  const TurnResult offer = Turn(-12);
  ExpectLines(offer.out, {MoveLine, MoveTwin, "", "best move score = -0.12",
                          "tellics whisper kibitz best move score = -0.12", "", "offer draw",
                          "tellics say offer draw"});

  Start(KingsAndRooks);
  driver::game.icsMode = true;
  config::settings.drawOffersEnabled = true;
  const TurnResult futile = Turn(0);
  // The endgame and futile notices have no twin; the move, the score and the offer each have one
  // directly after them.
  ExpectLines(futile.out, {"", "[OrVanti] endgame reached", MoveLine, MoveTwin, "", "best move score = 0.00",
                           "tellics whisper kibitz best move score = 0.00", "", "[OrVanti] futile position", "",
                           "offer draw", "tellics say offer draw"});
}

// Zero, unlike the negative limit of the other tests, is a value a user can ask for; a legal move
// must still come out.
TEST_F(EngineTurnTest, DepthLimitZeroStillMoves) {
  driver::game.maxSearchDepth = 0;
  const TurnResult r = Turn(0);
  EXPECT_TRUE(r.played);
  EXPECT_FALSE(r.ended);
}

TEST_F(EngineTurnTest, FullGameHistoryStopsTheEngine) {
  // Knights out and back until the history is full (index 0 Black, 1 White).
  const board::Square homes[] = {board::SquareAt(7, 8), board::SquareAt(7, 1)};
  const board::Square outs[] = {board::SquareAt(6, 6), board::SquareAt(6, 3)};
  // The moves are made directly on the board, not by EngineTurn, so no draw rule or search gets in
  // the way. Both knights are home again after every four plies.
  while (board::history.gamePly < board::GamePlyLimit) {
    const int plies = board::history.gamePly;
    const int side = board::position.sideToMove;
    // An occupied target square means the knight is out and goes home this time; otherwise it goes
    // out.
    const bool out = board::position.board[outs[side]] != 0;
    board::Move* list = nullptr;
    int count = 0;
    board::GenerateMoves(list, count);
    for (int i = 0; i < count; ++i)
      if (list[i].from == (out ? outs[side] : homes[side]) && list[i].to == (out ? homes[side] : outs[side])) {
        board::MakeMove(list[i]);
        break;
      }
    board::ReleaseMoveList(list);
    // Also guards the loop: if no move matched, the ply count would stand still and the loop would
    // never end.
    ASSERT_EQ(board::history.gamePly, plies + 1);
  }
  // A depth that would really search, so the refusal can't be put down to the negative limit.
  driver::game.maxSearchDepth = 3;
  const TurnResult r = Turn(0);
  EXPECT_EQ(r.out, "ERROR: the game history is full (800 plies), no further move is played\n");
  EXPECT_FALSE(r.played);
  EXPECT_FALSE(r.ended);
  // Force mode keeps the engine from trying again, while the command loop stays open for the user.
  EXPECT_TRUE(driver::game.forceMode);
}

}  // namespace
