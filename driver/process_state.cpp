#include "driver/process_state.h"

#include "board/attacks.h"
#include "board/board.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/notation.h"
#include "board/output.h"
#include "board/position_check.h"
#include "board/weights.h"
#include "config/settings.h"
#include "driver/command_loop.h"
#include "driver/input.h"
#include "driver/options.h"
#include "driver/state.h"
#include "driver/uci.h"
#include "eval/evaluate.h"
#include "eval/values.h"
#include "hash/ttable.h"
#include "hash/ttstats.h"
#include "search/alpha_beta.h"
#include "search/ordering.h"
#include "search/pools.h"
#include "search/think.h"
#include "search/threads.h"

namespace driver {

void ResetSearchInputs() {
  game = Game{};
  policy = Policy{};
  eval::values = eval::Values{};
  eval::censusFlags = eval::CensusFlags{};
  board::weights = board::Weights{};
  search::state = search::State{};
}

// Every record back to its program-start value; the transposition table's memory is released and
// the random generator returns to its start state.
void ResetProcessState() {
  search::StopHelpers();  // a search left by an exception (a test harness's exit)
  ResetSearchInputs();
  inputStream = stdin;
  ResetInput();
  ResetUciSession();
  ForgetInterfaceValues();
  config::settings = config::Settings{};
  board::keyTables = board::KeyTables{};
  board::SeedRandom(0);  // the generator's start state
  hash::ResetTranspositionTable();
  search::counters = search::Counters{};
  search::ordering = search::Ordering{};
  search::pools = search::Pools{};
  board::position = board::Position{};
  board::tables = board::StepTables{};
  board::history = board::History{};
  board::checks = board::CheckAnalysis{};
  board::moveCounters = board::MoveCounters{};
  board::notation = board::Notation{};
  board::output.commentNotes = board::output.noteLineOpen = false;  // the sink stays where the caller put it
  board::ClearSumAccount();
}

}  // namespace driver
