// Move ordering: the history tables of quiet moves and the comparison that ranks two moves.
#pragma once
#include <cstdint>

#include "board/types.h"

namespace search {

extern uint16_t historyTable[2][board::SquareLimit][board::SquareLimit];

void ClearHistory();

}  // namespace search
