#include "driver/engine_turn.h"

#include <cstdio>

#include "board/board.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/output.h"
#include "board/position_check.h"
#include "config/settings.h"
#include "driver/command_loop.h"
#include "driver/move_text.h"
#include "driver/state.h"
#include "eval/evaluate.h"
#include "search/alpha_beta.h"
#include "search/think.h"

namespace driver {

namespace {

void PrintWithIcsTwin(const char* line, const char* icsLine) {
  board::Print("%s", line);
  if (game.icsMode) board::Print("%s", icsLine);
}

// The engine's draw offer, after a blank line that only the default mode shows.
void OfferDraw() {
  board::Note("\n");
  PrintWithIcsTwin("offer draw\n", "tellics say offer draw\n");
}

// True when the run of bad scores has reached the resignation count.
bool ResignsAfterBadScore() {
  if (!config::settings.resignEnabled || game.analyzeMode) return false;
  if (game.lastScore < -config::settings.resignThreshold && policy.badScoreCount < config::settings.resignCount) {
    board::Note("[orvanti] score is %d | concede score is -%d\n", game.lastScore, config::settings.resignThreshold);
    if (game.icsMode) board::Print("tellics whisper [orvanti] score is %d | concede score is -%d\n", game.lastScore, config::settings.resignThreshold);
    ++policy.badScoreCount;
    if (policy.badScoreCount == config::settings.resignCount) {
      PrintWithIcsTwin("resign\n", "tellics say I resign\n");
      return true;
    }
    return false;
  }
  policy.badScoreCount = 0;
  return false;
}

void OfferDrawIfDue() {
  if (!config::settings.drawOffersEnabled || game.analyzeMode) return;
  const bool pending = policy.drawOfferPending;
  if (game.moveCount >= 240 && game.lastScore <= 0 && !pending) {
    OfferDraw();
    policy.drawOfferPending = true;
  } else if (policy.futilePosition && !policy.futileNoticeShown) {
    board::Note("\n[OrVanti] futile position\n");
    OfferDraw();
    policy.futileNoticeShown = true;
  }
  if (game.moveCount == 300 || game.moveCount == 320 || game.moveCount == 340 || game.moveCount == 360 || game.moveCount == 380)
    policy.drawOfferPending = false;
}

void EndGame() {
  game.computerSide = 0;
  game.forceMode = true;
}

}  // namespace

bool RefuseUnfitPosition() {
  const char* problem = game.positionRefused ? "the set-up position was refused" : board::PositionProblem();
  if (problem == nullptr) return false;
  board::Note("ERROR: the position is not searched: %s\n", problem);
  return true;
}

bool EngineTurn() {
  if (GameHistoryFull() || RefuseUnfitPosition()) {
    game.forceMode = true;
    return false;
  }
  HandDownSides();
  if (eval::EndgameSwitchDue(game.analyzeMode)) eval::ApplyEndgameSwitch();
  const eval::DrawFlags found = eval::PreSearchEvaluation();
  if (found.insufficientMaterial && config::settings.claimInsufficientDraw) policy.insufficientMaterial = true;
  if (found.futilePosition) policy.drawOfferPending = policy.futilePosition = true;
  // A depth limit of 0 would find no move and leave the engine to move for ever: the engine's
  // own turn searches at least one ply.
  const int8_t depth = game.maxSearchDepth == 0 ? 1 : game.maxSearchDepth;
  // Without any clock or limit from the interface the engine thinks as it would at 40 moves in
  // 5 minutes with the whole clock left.
  if (!game.budgetGiven) game.moveTimeBudget = TimeRuleBudget(DefaultClock);
  board::Move move;
  WatchInputDuringSearch();
  if (search::Think(SearchRequest(depth), move, game.lastScore)) EndThinking();
  if (move.from == 0) return false;

  if (ResignsAfterBadScore()) {
    EndGame();
    return true;
  }
  if (policy.insufficientMaterial && config::settings.claimInsufficientDraw) {
    board::Note("[Orvanti] claiming draw (insufficient material)\n");
    if (board::notation.coordinateNotation)
      search::ClaimDraw("Insufficient material");
    else
      board::Print("%s\n", search::DrawText);
    EndGame();
    return true;
  }
  board::MoveText text;
  if (board::notation.coordinateNotation)
    board::WriteCoordinateText(move, text);
  else board::WriteMoveText(move, text);
  board::Print("move %s\n", text);
  if (game.icsMode) board::Print("tellics whisper kibitz %s\n", text);
  board::Note("\nbest move score = %0.2f\n", game.lastScore / 100.0);
  if (game.icsMode) board::Print("tellics whisper kibitz best move score = %0.2f\n", game.lastScore / 100.0);
  if (game.lastScore == search::MateAtOnce) {
    // The mating move is played like any other, so that undo and remove take it back.
    const uint8_t winner = board::position.sideToMove;
    board::MakeMove(move);
    board::Note("\n");
    if (board::notation.coordinateNotation)
      search::ClaimMate(winner);
    else
      board::Print("%s\n", search::MateText);
    EndGame();
    return false;
  }
  OfferDrawIfDue();
  board::MakeMove(move);
  return false;
}

}  // namespace driver
