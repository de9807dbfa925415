// Move lists handed out by the generators, and the generator counters.
// A list is an exactly sized block of moves owned by the caller, who releases it once.
#pragma once
#include <cstdint>

#include "board/types.h"

namespace board {

extern uint16_t allocatedMoveLists;  // lists handed out and not yet released
extern uint32_t generatorCalls;
extern uint32_t movesGenerated;

// Hands out a block holding a copy of count moves (count > 0) and counts it.
Move* HandOutMoveList(const Move* moves, int count);
// Releases a block from HandOutMoveList; nullptr does nothing.
void ReleaseMoveList(Move* list);

}  // namespace board
