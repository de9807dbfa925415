// Storage of the game history (per ply) declared in make_move.h.
#include "board/make_move.h"

namespace board {

thread_local constinit History history;

}  // namespace board
