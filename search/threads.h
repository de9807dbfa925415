// Helper search threads: each searches the root of the main search with its own position, history,
// ordering tables, pools and counters, sharing only the transposition table, until the main search
// ends. The main thread (index 0) reads the input, prints, and decides the move.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/position_check.h"
#include "eval/evaluate.h"
#include "hash/ttable.h"
#include "search/alpha_beta.h"

namespace search {

// Search threads a search may use, the main one included.
constexpr int MaxThreads = 256;

// What a helper starts from: copies of the main search's root, taken before the helpers wake.
struct HelperStart {
  board::Position position{};
  board::History history{};
  eval::CensusFlags census{};
#ifndef NDEBUG
  board::SumAccount sums{};  // the self-check's account of the sums
#endif
  int8_t depthLimit = 0;
  int16_t score = 0;        // the score the main search starts from
  bool analysis = false;    // neither a shortest mate nor a lost score ends the helper's search
  uint32_t checkMask = 0;
  uint32_t nodeBudget = 0;
  board::Move onlyMoves[board::MoveBufferSize]{};  // the root moves to search (count 0: all)
  int onlyMoveCount = 0;
};

// What a helper's search counted, handed back when it ends.
struct HelperTotals {
  Counters counters{};
  hash::TtCounters tt{};
  uint32_t generatorCalls = 0;
  uint32_t movesGenerated = 0;
  uint16_t allocatedMoveLists = 0;  // still held when its search ended: 0 unless lists leak
  uint16_t allocatedPathMoves = 0;
};

// Wakes threads - 1 helpers (started or ended as the count requires) on the root in start.
void StartHelpers(int threads, const HelperStart& start);
// Asks every helper to stop, waits until all have, and adds what they counted into this thread's
// counters (nodes, table counters, generator counters, held lists and path nodes). Does nothing
// when no helper searches; a search left early (an exit caught by a test harness) calls it too.
void StopHelpers();
// Nodes the running helpers have counted so far, as they last reported them (every CheckInterval
// nodes); 0 without helpers.
uint64_t HelperNodes();

// The helper's side (think.cpp): its search of start's root until StopHelpers.
void HelperSearch(int index, const HelperStart& start, HelperTotals& totals);
// Inside a helper: reports its node count and tells whether it must stop.
bool HelperMustStop(int index, uint64_t nodes);

}  // namespace search
