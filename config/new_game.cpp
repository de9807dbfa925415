/*
 * Brings the engine to a position to play from, the usual start or one given as FEN. Both paths
 * load the piece values, place the pieces, then scale the tables. Only NewGameSetup also reads the
 * settings and rebuilds the hash table and keys.
 */
#include "config/new_game.h"

#include "board/board.h"
#include "board/fen.h"
#include "board/keys.h"
#include "config/settings.h"
#include "eval/values.h"
#include "hash/ttable.h"
#include "search/ordering.h"
#include "search/pools.h"

namespace config {

void InitGameTables() {
  hash::InitTranspositionTable();
  board::InitHashTables();
  board::CheckHashTables();
  board::ClearBoard();
  search::ClearHistory();
  board::BuildStepTables();
  board::InitPieceGlyphs();
  eval::InitPieceValues();
  search::ResetListCounters();
}

void NewGameSetup(void (*afterReading)()) {
  ReadSettings("orvanti.ini");
  if (afterReading != nullptr) afterReading();
  InitGameTables();
  board::SetupInitialPosition();
  // The move-packing maps of the table are constant (hash/ttable.h), so nothing to build here.
  eval::ScaleSourceTables();
}

bool SetUpFromFen(const char* fen, char* error, size_t errorSize) {
  eval::InitPieceValues();
  bool placed = false;
  const bool ok = board::SetupFromFen(fen, error, errorSize, &placed);
  // Depends on placed, not ok: once pieces stand, the tables are scaled even if the call returns
  // false.
  if (placed) eval::ScaleSourceTables();
  return ok;
}

}  // namespace config
