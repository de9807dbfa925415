#include "driver/engine_turn.h"

#include "driver/state.h"

namespace driver {

// Until the search exists the engine finds no move: it leaves the turn in force mode so the
// command loop goes back to reading input instead of asking again.
bool EngineTurn() {
  forceMode = true;
  return false;
}

}  // namespace driver
