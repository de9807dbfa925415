#include "search/ordering.h"

#include <cstddef>
#include <cstring>

namespace search {

thread_local constinit Ordering ordering;

void ClearHistory() { std::memset(ordering.historyTable, 0, sizeof ordering.historyTable); }

namespace {

// SiftDown with the order reversed: the root of this heap is the move to try last.
inline void SiftDownToLast(board::Move* list, int start, int end) {
  const board::Move taken = list[start];
  int i = start;
  for (int c = 2 * i + 1; c <= end; c = 2 * i + 1) {
    if (c < end && CompareMoves(list[c + 1], list[c]) < 0) ++c;
    if (CompareMoves(list[c], taken) >= 0) break;
    list[i] = list[c];
    i = c;
  }
  list[i] = taken;
}

}  // namespace

thread_local constinit uint64_t selectionRows[board::HistoryPlies][board::MoveBufferSize];

template <History H>
void RankAgain(Selection& s) {
  s.rankedLastTo = board::history.lastMoveTo;
  for (int i = 0; i <= s.next; ++i)
    s.entries[i] = (s.entries[i] & 0xffffffffu) | PackedKeys(s.list[EntryIndex<H>(s.entries[i])], s.rankedLastTo);
}

template void RankAgain<History::Growing>(Selection& s);
template void RankAgain<History::Fixed>(Selection& s);

void SortMoveList(board::Move* list, int count) {
  // Index 0 is left out of the build: the first pass of the loop below sifts it.
  for (int k = count / 2 - 1; k >= 1; --k) SiftDownToLast(list, k, count - 1);
  for (int i = count - 1; i >= 1; --i) {
    SiftDownToLast(list, 0, i);
    const board::Move last = list[0];
    list[0] = list[i];
    list[i] = last;
  }
}

void MoveToFront(board::Move* list, int count, const board::Move& move) {
  int i = 0;
  while (i < count && !board::SameMove(list[i], move)) ++i;
  if (i == count) return;
  std::memmove(static_cast<void*>(list + 1), list, sizeof(board::Move) * i);
  list[0] = move;
}

}  // namespace search
