/*
 * Runs each bench position through a fresh set-up, a timed search limited by depth, and a check
 * for unreleased memory, then adds its nodes to the total. RunBench creates the hash table once;
 * PrepareBenchSearch clears it and resets the shared game, board and evaluation state that the
 * search starts from. The first position that fails ends the run.
 */
#include "driver/bench.h"

#include <chrono>
#include <cstdio>

#include "board/board.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/move_list.h"
#include "board/notation.h"
#include "board/output.h"
#include "config/new_game.h"
#include "driver/process_state.h"
#include "driver/state.h"
#include "eval/evaluate.h"
#include "eval/values.h"
#include "hash/ttable.h"
#include "search/alpha_beta.h"
#include "search/pools.h"
#include "search/think.h"

namespace driver {

namespace {

constexpr int ExitMismatch = 1;
constexpr int ExitUsage = 2;

// Program-start state, the position, a cleared table, and what the engine's turn does before it
// thinks (the endgame switch without its notice, the pre-search census); thinking output off.
bool PrepareBenchSearch(const char* fen) {
  ResetSearchInputs();
  board::InitHashTables();  // the fixed seed gives the same keys for every position
  search::ResetListCounters();
  char error[160];
  if (!config::SetUpFromFen(fen, error, sizeof error)) {
    std::fprintf(stderr, "bench: bad FEN: %s: %s\n", error, fen);
    return false;
  }
  hash::ClearTable();
  game.forceMode = false;
  game.computerSide = board::position.sideToMove;
  game.postThinking = false;
  game.moveTimeBudget = search::DepthOnlyBudget;
  board::notation.textSides = {board::position.sideToMove, false};
  eval::values.engineColour = board::position.sideToMove;
  if (eval::EndgameSwitchDue(false)) eval::values.endgameReached = true;
  eval::PreSearchEvaluation();
  return true;
}

}  // namespace

// Works in double so that nodes times a million cannot wrap; 3000000 nodes in 1500000 microseconds
// give 2000000.
uint64_t BenchResult::NodesPerSecond() const {
  return microseconds > 0 ? static_cast<uint64_t>(static_cast<double>(nodes) * 1000000.0 /
                                                  static_cast<double>(microseconds))
                          : 0;
}

int RunBench(int depth, BenchResult& result, int threads) {
  // Must precede the first PrepareBenchSearch, which builds the keys; it stays set after the bench
  // returns.
  board::keyTables.useFixedSeed = true;  // the same keys on every run
  std::FILE* const shown = board::output.sink;
  board::output.sink = nullptr;    // the table set-up reports itself
  hash::InitTranspositionTable();  // one table, cleared before every position
  board::output.sink = shown;
  board::Print(" # move    score      nodes\n");
  result = BenchResult{};
  std::chrono::steady_clock::duration searching{};
  int number = 0;
  for (const char* fen : BenchPositions) {
    ++number;
    if (!PrepareBenchSearch(fen)) return ExitUsage;
    // Set after PrepareBenchSearch, so that its reset cannot override the caller's thread count.
    search::state.threads = threads;
    board::Move move{};
    int16_t score = 0;
    const auto start = std::chrono::steady_clock::now();
    search::Request request;
    // The request holds depth in a signed byte; MaxBenchDepth, 30, fits well within its limit of
    // 127.
    request.depth = static_cast<int8_t>(depth);
    request.budgetMs = search::DepthOnlyBudget;
    search::Think(request, move, score);
    searching += std::chrono::steady_clock::now() - start;
    if (move.from == 0) {
      board::Print("position %d has no move to search: %s\n", number, fen);
      return ExitMismatch;
    }
    // Tested after every search, before the next preparation calls ResetListCounters, so the
    // message can name the position responsible.
    if (board::moveCounters.allocatedMoveLists != 0 || search::pools.allocatedPathMoves != 0) {
      board::Print("LEAK: %d move lists, %d path moves not released: %s\n",
                   board::moveCounters.allocatedMoveLists, search::pools.allocatedPathMoves, fen);
      return ExitMismatch;
    }
    result.nodes += search::counters.nodeCount;
    board::MoveText text;
    board::WriteCoordinateText(move, text);
    board::Print("%2d %-6s %6d %10lu\n", number, text, score,
                 static_cast<unsigned long>(search::counters.nodeCount));
  }
  // Converted once from the summed clock ticks, so rounding down happens once, not per position.
  // An early return leaves microseconds at 0, and NodesPerSecond then gives 0.
  result.microseconds = std::chrono::duration_cast<std::chrono::microseconds>(searching).count();
  return 0;
}

}  // namespace driver
