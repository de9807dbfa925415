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

// Bench: the same positions, depth and keys on every run, so the total node count changes only when
// the search does. Openings, middle games with tactics, endgames; all with legal moves to play.
constexpr const char* benchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2",
    "rnbqk2r/ppp1ppbp/3p1np1/8/2PPP3/2N5/PP3PPP/R1BQKBNR w KQkq - 0 5",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq - 0 7",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "r2q1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2rq1rk1/pp1bppbp/3p1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 4 12",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPPQ2PP/R4RK1 w - - 0 13",
    "r2qr1k1/1p1nbppp/p2pbn2/4p3/4P3/1NN1BP2/PPPQB1PP/R4RK1 w - - 5 12",
    "3r1rk1/pp3ppp/2n1bq2/2b1p3/4P3/2NB1N2/PPP2PPP/R2Q1RK1 w - - 0 12",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "k7/8/2K5/8/8/8/8/1R6 w - - 0 1",
    "2r3k1/5ppp/8/8/8/8/5PPP/2R3K1 w - - 0 1",
    "8/pp2r1k1/2p1p3/3pP2p/3P2p1/P1P3P1/1P3R1P/6K1 w - - 0 1",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    "3k4/R7/8/4KP2/8/8/8/r7 b - - 0 1",
    "8/8/1p3k2/p1p5/P1P1K3/1P6/8/8 w - - 0 1",
    "8/5k2/8/5P2/5K2/8/8/8 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/8/8/8/8/2k5/1p6/4K2Q w - - 0 1",
    "8/3k4/8/8/3N4/3K4/3B4/8 w - - 0 1",
    "8/2b5/4k3/3p4/3P4/2N1K3/8/8 w - - 0 1",
};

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

uint64_t BenchResult::NodesPerSecond() const {
  return microseconds > 0 ? static_cast<uint64_t>(static_cast<double>(nodes) * 1000000.0 /
                                                  static_cast<double>(microseconds))
                          : 0;
}

int RunBench(int depth, BenchResult& result) {
  board::keyTables.useFixedSeed = true;  // the same keys on every run
  std::FILE* const shown = board::output.sink;
  board::output.sink = nullptr;    // the table set-up reports itself
  hash::InitTranspositionTable();  // one table, cleared before every position
  board::output.sink = shown;
  board::Print(" # move    score      nodes\n");
  result = BenchResult{};
  std::chrono::steady_clock::duration searching{};
  int number = 0;
  for (const char* fen : benchPositions) {
    ++number;
    if (!PrepareBenchSearch(fen)) return ExitUsage;
    board::Move move{};
    int16_t score = 0;
    const auto start = std::chrono::steady_clock::now();
    search::Request request;
    request.depth = static_cast<int8_t>(depth);
    request.budgetMs = search::DepthOnlyBudget;
    search::Think(request, move, score);
    searching += std::chrono::steady_clock::now() - start;
    if (move.from == 0) {
      board::Print("position %d has no move to search: %s\n", number, fen);
      return ExitMismatch;
    }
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
  result.microseconds = std::chrono::duration_cast<std::chrono::microseconds>(searching).count();
  return 0;
}

}  // namespace driver
