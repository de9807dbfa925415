// Known starting states for unit tests.
#pragma once

#include "board/board.h"
#include "board/make_move.h"
#include "config/settings.h"
#include "driver/state.h"
#include "eval/evaluate.h"
#include "eval/values.h"
#include "hash/random.h"
#include "hash/ttable.h"
#include "hash/ttstats.h"
#include "search/ordering.h"
#include "search/pools.h"
#include "search/think.h"

namespace testing_support {

// A square by its name, "e4".
constexpr board::Square Sq(const char* name) { return board::SquareAt(name[0] - 'a' + 1, name[1] - '0'); }

// Every process-wide value back to program start, keys drawn from a fixed seed.
inline void ResetEngine(uint32_t seed = 12345) {
  driver::game = driver::Game{};
  driver::policy = driver::Policy{};
  eval::ResetEvalValues();
  eval::ResetEvaluation();
  search::ResetSearchState();
  hash::ResetHashKeys();
  hash::ResetTranspositionTable();
  hash::showHashStats = 0;
  config::settings = config::Settings{};
  hash::useFixedSeed = true;
  hash::fixedSeedValue = seed;
}

// An empty board with fresh keys, tables and piece values, White to move.
inline void EmptyBoard(uint32_t seed = 12345) {
  ResetEngine(seed);
  hash::InitHashTables();
  board::ClearBoard();
  search::ClearHistory();
  board::BuildStepTables();
  board::InitPieceGlyphs();
  eval::InitPieceValues();
  search::ResetListCounters();
}

inline void StartPosition(uint32_t seed = 12345) {
  EmptyBoard(seed);
  board::SetupInitialPosition();
}

}  // namespace testing_support

namespace board::test {

// The key of the current position built from scratch: every piece on its square, every castling
// right held, the en-passant file after a two-square advance, and movedHash with Black to move.
inline HashKey RecomputedKey() {
  HashKey key;
  auto add = [&key](const HashKey& word) {
    key.lo ^= word.lo;
    key.hi ^= word.hi;
  };
  for (int rank = 1; rank <= 8; ++rank)
    for (int file = 1; file <= 8; ++file) {
      const Square s = SquareAt(file, rank);
      if (board[s] != 0) add(hash::GetHashTable(board[s])[s]);
    }
  const uint8_t rights = castlingRights[gamePly];
  for (int colour : {White, Black})
    for (int side = 0; side < 2; ++side)
      if (rights & (1 << (2 * (colour == Black) + side))) add(hash::castlingHashTable[colour][side]);
  if (enPassantSquare[gamePly] != 1) add(hash::enPassantHashTable[FileOf(enPassantSquare[gamePly])]);
  if (sideToMove == Black) add(hash::movedHash);
  return key;
}

}  // namespace board::test
