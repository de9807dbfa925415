/*
 * Resets the move history and does the rarer steps of lazy selection, which SelectNext calls when
 * the recapture square has changed or a postponed heap is due. Those steps rewrite only packed
 * entries and leave the moves in place. The root sort and move-to-front rearrange the moves
 * themselves.
 */
#include "search/ordering.h"

#include <cstddef>
#include <cstring>

namespace search {

thread_local constinit Ordering ordering;

void ClearHistory() {
  std::memset(ordering.historyTable, 0, sizeof ordering.historyTable);
  // A live selection of either colour now sees a changed count and reads the table in place.
  ++ordering.growths[board::White];
  ++ordering.growths[board::Black];
}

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
  constexpr int shift = H == History::Growing ? GrowingKeysShift : 32;
  constexpr uint64_t below = (uint64_t{1} << shift) - 1;
  s.rankedLastTo = board::LastMoveTo();
  for (int i = 0; i <= s.next; ++i) {
    const uint64_t keys = PackedKeys(s.list[EntryIndex<H>(s.entries[i])], s.rankedLastTo);
    // Only the packed keys are replaced; with shift 39 their recapture bit 24 lands in bit 63.
    s.entries[i] = (s.entries[i] & below) | keys << shift;
  }
}

void CatchUp(Selection& s) {
  const int end = s.next;
  // Index 0 waits for the next pick's sift: with five entries, end is 4 and only k = 1 is sifted.
  for (int k = (end + 1) / 2 - 1; k >= 1; --k) SiftEntry<KeyOf::Start>(s.entries, k, end);
  if (s.pending == Selection::BuildDue) {
    // The top move was already handed out, so it is removed here and cannot come out twice.
    const int j = s.next--;
    SiftEntry<KeyOf::Start>(s.entries, 0, j);
    s.entries[0] = s.entries[j];
  }
  s.pending = Selection::NotPending;
}

template void RankAgain<History::Growing>(Selection& s);
template void RankAgain<History::Fixed>(Selection& s);

void SortMoveList(board::Move* list, int count) {
  // Index 0 is left out of the build: the first pass of the loop below sifts it.
  for (int k = count / 2 - 1; k >= 1; --k) SiftDownToLast(list, k, count - 1);
  for (int i = count - 1; i >= 1; --i) {
    // The root is the move to try last, so the list fills from its end.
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
  // move must not refer to a later element of list, which this shift overwrites before the copy.
  std::memmove(static_cast<void*>(list + 1), list, sizeof(board::Move) * i);
  list[0] = move;
}

}  // namespace search
