#include "search/think.h"

namespace search {

bool stopSearch = false;

// The search itself is not there yet: no move is found.
void Think(int8_t, board::Move& move, int16_t&) { move = board::Move{}; }

}  // namespace search
