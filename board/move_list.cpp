#include "board/move_list.h"

#include <cstring>
#include <new>

#include "board/process_exit.h"

namespace board {

uint16_t allocatedMoveLists = 0;
uint32_t generatorCalls = 0;
uint32_t movesGenerated = 0;

Move* HandOutMoveList(const Move* moves, int count) {
  Move* list = new (std::nothrow) Move[count];
  if (list == nullptr) ExitOnRefusedAllocation();
  std::memcpy(static_cast<void*>(list), moves, sizeof(Move) * count);
  ++allocatedMoveLists;
  return list;
}

void ReleaseMoveList(Move* list) {
  if (list == nullptr) return;
  delete[] list;
  --allocatedMoveLists;
}

}  // namespace board
