#include "search/pools.h"

#include <new>

#include "board/move_list.h"
#include "board/process_exit.h"

namespace search {

uint16_t allocatedPathMoves = 0;

PathMove* NewPathMove() {
  PathMove* node = new (std::nothrow) PathMove{};
  if (node == nullptr) board::ExitOnRefusedAllocation();
  node->next = nullptr;
  ++allocatedPathMoves;
  return node;
}

void FreePath(PathMove* node) {
  while (node != nullptr) {
    PathMove* next = node->next;
    delete node;
    --allocatedPathMoves;
    node = next;
  }
}

void ResetListCounters() {
  board::allocatedMoveLists = 0;
  allocatedPathMoves = 0;
}

}  // namespace search
