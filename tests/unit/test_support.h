// Known starting states for unit tests.
#pragma once

#include "board/board.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "config/settings.h"
#include "driver/process_state.h"
#include "driver/state.h"
#include "eval/evaluate.h"
#include "eval/values.h"
#include "hash/ttable.h"
#include "hash/ttstats.h"
#include "search/ordering.h"
#include "search/pools.h"
#include "search/think.h"

namespace testing_support {

// A square by its name, "e4".
constexpr board::Square Sq(const char* name) { return board::SquareAt(name[0] - 'a' + 1, name[1] - '0'); }

// The heap the searchers selected through before the packed entries, kept as the reference
// order: a max-heap sift of list[start] within start..end (end inclusive) by CompareMoves, the
// left child taken on equal children, equal elements never passing each other.
inline void ReferenceSiftDown(board::Move* list, int start, int end) {
  const board::Move taken = list[start];
  int i = start;
  for (int c = 2 * i + 1; c <= end; c = 2 * i + 1) {
    if (c < end && search::CompareMoves(list[c + 1], list[c]) > 0) ++c;
    if (search::CompareMoves(list[c], taken) <= 0) break;
    list[i] = list[c];
    i = c;
  }
  list[i] = taken;
}

// Every process-wide value back to program start, keys drawn from a fixed seed.
inline void ResetEngine(uint32_t seed = 12345) {
  driver::ResetProcessState();
  board::keyTables.useFixedSeed = true;
  board::keyTables.fixedSeedValue = seed;
}

// An empty board with fresh keys, tables and piece values, White to move.
inline void EmptyBoard(uint32_t seed = 12345) {
  ResetEngine(seed);
  board::InitHashTables();
  board::ClearBoard();
  search::ClearHistory();
  board::BuildStepTables();
  board::InitPieceGlyphs();
  eval::InitPieceValues();
  search::ResetListCounters();
}

// Makes s the recapture square, board::LastMoveTo(): the to-square of the stored move that led to
// the current ply. At ply 0 a ply of history is put in first (a square of 0 there needs nothing).
inline void SetLastMoveTo(board::Square s) {
  board::History& h = board::history;
  if (h.gamePly == 0) {
    if (s == 0) return;
    h.gamePly = 1;
    if (h.storedPlies < 1) h.storedPlies = 1;
  }
  h.moveHistory[h.gamePly - 1].to = s;
}

inline void StartPosition(uint32_t seed = 12345) {
  EmptyBoard(seed);
  board::SetupInitialPosition();
}

}  // namespace testing_support
