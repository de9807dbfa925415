/*
 * Walks the linked nodes without changing them, writing coordinate text from the move itself but
 * column text through NodeText, which resolves deferred texts.
 */
#include "search/pv_print.h"

#include <cstdio>

#include "board/notation.h"
#include "board/output.h"

namespace search {

void PrintPath(const PathMove* head) {
  if (board::notation.coordinateNotation) {
    // A node a stopped search left unfilled ends the line.
    for (const PathMove* node = head; node != nullptr && node->move.from != 0; node = node->next) {
      board::MoveText text;
      board::WriteCoordinateText(node->move, text);
      board::Print(node == head ? "%s" : " %s", text);
    }
    return;
  }
  int count = 0;
  for (const PathMove* node = head; node != nullptr; node = node->next, ++count) {
    if (count > 0 && count % 6 == 0) board::Print("\n                     ");
    board::MoveText text;
    NodeText(node, text);
    board::Print("%-8s", text);
  }
  // Eight moves leave 8 % 6 = 2 in the last row, so four blanks follow; the outer % 6 turns 6 into
  // 0 for an empty line or a full row.
  for (int blocks = (6 - count % 6) % 6; blocks > 0; --blocks) board::Print("        ");
}

}  // namespace search
