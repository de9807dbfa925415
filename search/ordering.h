// Move ordering: the history tables of quiet moves, the comparison that ranks two moves, the heap
// used for lazy selection in the searchers, the full sort of the root list and move-to-front.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "board/make_move.h"
#include "board/types.h"

namespace search {

struct Ordering {
  // [colour][from][to], grown by the searchers when a move leads a node; additions wrap.
  uint16_t historyTable[2][board::SquareLimit][board::SquareLimit]{};
};
extern Ordering ordering;

void ClearHistory();

// > 0 when a is to be tried before b, < 0 when b goes first, 0 when they rank equal.
// Keys in turn: landing on lastMoveTo (when both do, the next two keys are skipped), promotion
// code higher first, captured code higher first, moving piece code lower first, history higher
// first. Reads the board, so the list's own position must be on it.
inline int CompareMoves(const board::Move& a, const board::Move& b) {
  const bool aRecaptures = a.to == board::history.lastMoveTo;
  const bool bRecaptures = b.to == board::history.lastMoveTo;
  if (aRecaptures != bRecaptures) return aRecaptures ? 1 : -1;
  if (!aRecaptures) {
    if (a.promotion != b.promotion) return a.promotion - b.promotion;
    if (a.captured != b.captured) return a.captured - b.captured;
  }
  const board::PieceCode aPiece = board::position.board[a.from];
  const board::PieceCode bPiece = board::position.board[b.from];
  if (aPiece != bPiece) return bPiece - aPiece;
  const auto& history = ordering.historyTable[board::position.sideToMove];
  return history[a.from][a.to] - history[b.from][b.to];
}

// Max-heap sift of list[start] within start..end (end inclusive; children of i are 2i+1, 2i+2).
// On equal children the left one is taken, and equal elements never pass each other.
inline void SiftDown(board::Move* list, int start, int end) {
  const board::Move taken = list[start];
  int i = start;
  for (int c = 2 * i + 1; c <= end; c = 2 * i + 1) {
    if (c < end && CompareMoves(list[c + 1], list[c]) > 0) ++c;
    if (CompareMoves(list[c], taken) <= 0) break;
    list[i] = list[c];
    i = c;
  }
  list[i] = taken;
}

// Sorts the whole list, the move to try first at index 0 (equal moves in no fixed order).
void SortMoveList(board::Move* list, int count);

// Brings the first entry equal to move to index 0, shifting the ones before it up by one;
// nothing happens when move is not in the list.
void MoveToFront(board::Move* list, int count, const board::Move& move);

}  // namespace search
