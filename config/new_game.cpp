#include "config/new_game.h"

#include "board/board.h"
#include "config/settings.h"
#include "eval/values.h"
#include "hash/random.h"
#include "hash/ttable.h"
#include "search/ordering.h"
#include "search/pools.h"

namespace config {

void InitGameTables() {
  hash::InitTranspositionTable();
  hash::InitHashTables();
  hash::CheckHashTables();
  board::ClearBoard();
  search::ClearHistory();
  board::BuildStepTables();
  board::InitPieceGlyphs();
  eval::InitPieceValues();
  search::ResetListCounters();
}

void NewGameSetup() {
  ReadSettings("orvanti.ini");
  InitGameTables();
  board::SetupInitialPosition();
  // The move-packing maps of the table are constant (hash/ttable.h), so nothing to build here.
  eval::ScaleSourceTables();
}

}  // namespace config
