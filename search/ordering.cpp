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

namespace {

// One row of entries per ply: a node's selection stays live only while deeper nodes run.
thread_local constinit uint64_t selectionRows[board::HistoryPlies][board::MoveBufferSize];

// The keys CompareMoves reads from the move and the board, as one number that ranks the same:
// recapture in bit 24, else promotion and captured codes in bits 16..23 and 8..15; the mover's
// code inverted in bits 0..7. The move's bytes are read at once: captured at byte 4, promotion 5.
inline uint64_t PackedKeys(const board::Move& m, board::Square lastTo) {
  static_assert(offsetof(board::Move, captured) == 4 && offsetof(board::Move, promotion) == 5);
  uint64_t bytes;
  std::memcpy(&bytes, &m, sizeof bytes);
  const uint32_t codes = static_cast<uint32_t>(bytes >> 24) & 0xffff00u;
  const uint32_t keys = m.to == lastTo ? 1u << 24 : codes;
  return uint64_t{keys | (255u - board::position.board[m.from])} << 32;
}

inline uint64_t Entry(const board::Move& m, int index, board::Square lastTo) {
  return PackedKeys(m, lastTo) | static_cast<uint64_t>(index) << 16 | (m.from * uint32_t{board::SquareLimit} + m.to);
}

}  // namespace

void StartSelection(Selection& s, const board::Move* list, int count) {
  s.list = list;
  s.entries = selectionRows[board::history.gamePly];
  s.next = count - 1;
  s.rankedLastTo = board::history.lastMoveTo;
  // A single move is picked without a comparison: its entry needs only its index, 0.
  if (count == 1) {
    s.entries[0] = 0;
    return;
  }
  for (int i = 0; i < count; ++i) s.entries[i] = Entry(list[i], i, s.rankedLastTo);
  for (int k = count / 2 - 1; k >= 1; --k) SiftEntry(s.entries, k, count - 1);
}

void RankAgain(Selection& s) {
  s.rankedLastTo = board::history.lastMoveTo;
  for (int i = 0; i <= s.next; ++i)
    s.entries[i] = (s.entries[i] & 0xffffffffu) | PackedKeys(s.list[(s.entries[i] >> 16) & 0xffff], s.rankedLastTo);
}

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
