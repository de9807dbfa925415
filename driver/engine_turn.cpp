#include "driver/engine_turn.h"

#include <cstdio>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/output.h"
#include "board/position_check.h"
#include "config/settings.h"
#include "driver/clock.h"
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

board::Move ExpectedReply(const board::Move& move) {
  const board::Move reply = search::state.expectedReply;
  if (move.from == 0 || reply.from == 0 || HistoryIsFull()) return board::Move{};
  board::MakeMove(move);
  const bool legal = board::IsLegalMove(reply);
  board::UnmakeMove();
  return legal ? reply : board::Move{};
}

bool RefuseUnfitPosition() {
  const char* problem = game.positionRefused ? "the set-up position was refused" : board::PositionProblem();
  if (problem == nullptr) return false;
  board::Note("ERROR: the position is not searched: %s\n", problem);
  return true;
}

namespace {

// The managed clock applies: -coord with Time Management Managed, and the budget comes from the
// clock ("time", or "level" with a base) rather than from "st" or "sd".
bool ManagedClock() {
  return board::notation.coordinateNotation && !game.classicClock && game.budgetFromClock && !game.fixedMoveTime;
}

// The clock's share for the engine's move now: the time manager's (managed clock) or the
// budget the commands have set.
ClockShare TurnShare() {
  ClockShare share;
  if (ManagedClock()) {
    share = ManagedShare(int64_t{game.clockTime} * 10, game.levelIncrement,
                         MovesToControl(game.levelMoves, board::history.gamePly / 2), game.moveOverhead);
    game.moveTimeBudget = share.budgetMs;
  } else {
    share.budgetMs = game.moveTimeBudget;
  }
  return share;
}

// The steps before the engine's search: the endgame switch, the census and its draw flags, the
// depth and the budget; returns the search's request.
search::Request PrepareTurnSearch(bool ponder) {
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
  search::Request request = SearchRequest(depth);
  request.ponder = ponder;
  if (!ponder) {
    const ClockShare share = TurnShare();
    request.budgetMs = share.budgetMs;
    request.targetMs = share.targetMs;
  }
  return request;
}

// The steps after the engine's search: resignation, the draw claim, the move line, the mate
// announcement, draw offers, the move played. True when the game ends the command loop.
bool FinishTurn(const board::Move& move) {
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

// After the search: the reply to ponder on (-coord with pondering on), then the rest of the turn.
bool EndTurn(const board::Move& move) {
  const board::Move reply = board::notation.coordinateNotation && game.ponder ? ExpectedReply(move) : board::Move{};
  const bool ended = FinishTurn(move);
  game.ponderMove = !ended && !game.forceMode && !game.analyzeMode ? reply : board::Move{};
  return ended;
}

}  // namespace

bool HasLegalMove() {
  board::Move* list = nullptr;
  int count = 0;
  board::GenerateMoves(list, count);
  if (count > 0) board::ReleaseMoveList(list);
  return count > 0;
}

bool EngineTurn() {
  game.ponderMove = board::Move{};
  if (GameHistoryFull() || RefuseUnfitPosition()) {
    game.forceMode = true;
    return false;
  }
  const search::Request request = PrepareTurnSearch(false);
  board::Move move;
  WatchInputDuringSearch();
  if (search::Think(request, move, game.lastScore)) EndThinking();
  if (move.from == 0) return false;
  return EndTurn(move);
}

void StartClockOnPonderHit() {
  const ClockShare share = TurnShare();
  search::EndPondering(share.targetMs, share.budgetMs);
}

bool PonderTurn() {
  const board::Move guess = game.ponderMove;  // stays in game.ponderMove while pondering
  if (guess.from == 0 || HistoryIsFull()) {
    game.ponderMove = board::Move{};
    return false;
  }
  board::MoveText text;
  board::WriteCoordinateText(guess, text);
  board::Note("pondering on %s\n", text);
  HandDownSides();
  board::MakeMove(guess);  // as the opponent's move, which it becomes on a hit
  if (!HasLegalMove() || board::PositionProblem() != nullptr) {
    board::UnmakeMove();
    game.ponderMove = board::Move{};
    return false;
  }
  const search::Request request = PrepareTurnSearch(true);
  board::Move move;
  game.ponderState = PonderState::Pondering;
  WatchInputDuringSearch();
  search::Think(request, move, game.lastScore);
  // A ponder search that ended by itself (its depth, a mate) waits for the opponent's move.
  WaitWhilePondering();
  const bool hit = game.ponderState == PonderState::Hit;
  game.ponderState = PonderState::None;
  game.ponderMove = board::Move{};
  if (!hit) {
    board::UnmakeMove();  // the opponent played something else: the position before the guess
    return false;
  }
  if (move.from == 0) return false;
  return EndTurn(move);
}

}  // namespace driver
