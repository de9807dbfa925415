#include "driver/engine_turn.h"

#include <cstdio>

#include "board/make_move.h"
#include "board/notation.h"
#include "board/position_check.h"
#include "driver/command_loop.h"
#include "driver/move_text.h"
#include "driver/state.h"
#include "eval/evaluate.h"
#include "search/think.h"

namespace driver {

namespace {

constexpr int32_t DefaultClock = 30000;  // centiseconds: five minutes

void PrintWithIcsTwin(const char* line, const char* icsLine) {
  std::printf("%s", line);
  if (icsMode) std::printf("%s", icsLine);
}

// True when the run of bad scores has reached the resignation count.
bool ResignsAfterBadScore() {
  if (!resignEnabled || analyzeMode) return false;
  if (lastScore < -resignThreshold && badScoreCount < resignCount) {
    std::printf("[orvanti] score is %d | concede score is -%d\n", lastScore, resignThreshold);
    if (icsMode) std::printf("tellics whisper [orvanti] score is %d | concede score is -%d\n", lastScore, resignThreshold);
    ++badScoreCount;
    if (badScoreCount == resignCount) {
      PrintWithIcsTwin("resign\n", "tellics say I resign\n");
      return true;
    }
    return false;
  }
  badScoreCount = 0;
  return false;
}

void OfferDrawIfDue() {
  if (!drawOffersEnabled || analyzeMode) return;
  const bool pending = drawOfferPending;
  if (moveCount >= 240 && lastScore <= 0 && !pending) {
    PrintWithIcsTwin("\noffer draw\n", "tellics say offer draw\n");
    drawOfferPending = true;
  } else if (futilePosition && !futileNoticeShown) {
    std::printf("\n[OrVanti] futile position\n");
    PrintWithIcsTwin("\noffer draw\n", "tellics say offer draw\n");
    futileNoticeShown = true;
  }
  if (moveCount == 300 || moveCount == 320 || moveCount == 340 || moveCount == 360 || moveCount == 380)
    drawOfferPending = false;
}

void EndGame() {
  computerSide = 0;
  forceMode = true;
}

}  // namespace

bool RefuseUnfitPosition() {
  const char* problem = positionRefused ? "the set-up position was refused" : board::PositionProblem();
  if (problem == nullptr) return false;
  std::printf("ERROR: the position is not searched: %s\n", problem);
  return true;
}

bool EngineTurn() {
  if (GameHistoryFull() || RefuseUnfitPosition()) {
    forceMode = true;
    return false;
  }
  HandDownSides();
  if (eval::EndgameSwitchDue(analyzeMode)) eval::ApplyEndgameSwitch();
  const eval::DrawFlags found = eval::PreSearchEvaluation();
  if (found.insufficientMaterial && claimInsufficientDraw) insufficientMaterial = true;
  if (found.futilePosition) drawOfferPending = futilePosition = true;
  // A depth limit of 0 would find no move and leave the engine to move for ever: the engine's
  // own turn searches at least one ply.
  const int8_t depth = maxSearchDepth == 0 ? 1 : maxSearchDepth;
  // Without any clock or limit from the interface the engine thinks as it would at 40 moves in
  // 5 minutes with the whole clock left.
  if (!budgetGiven) moveTimeBudget = TimeRuleBudget(DefaultClock);
  board::Move move;
  WatchInputDuringSearch();
  if (search::Think(SearchRequest(depth), move, lastScore)) EndThinking();
  if (move.from == 0) return false;

  if (ResignsAfterBadScore()) {
    EndGame();
    return true;
  }
  if (insufficientMaterial && claimInsufficientDraw) {
    std::printf("[Orvanti] claiming draw (insufficient material)\n");
    std::printf("%s\n", search::DrawText);
    EndGame();
    return true;
  }
  board::MoveText text;
  if (board::coordinateNotation) board::WriteCoordinateText(move, text);
  else board::WriteMoveText(move, text);
  std::printf("move %s\n", text);
  if (icsMode) std::printf("tellics whisper kibitz %s\n", text);
  std::printf("\nbest move score = %0.2f\n", lastScore / 100.0);
  if (icsMode) std::printf("tellics whisper kibitz best move score = %0.2f\n", lastScore / 100.0);
  if (lastScore == 9999) {
    std::printf("\n%s\n", search::MateText);
    EndGame();
    return false;
  }
  OfferDrawIfDue();
  board::MakeMove(move);
  return false;
}

}  // namespace driver
