// Whether a position (typically one set up in edit mode) is fit to be searched.
#pragma once

namespace board {

// nullptr for a position the engine can search; otherwise what is wrong with it: a side
// without a king or with two, a pawn on the first or last rank, more pieces than eight pawns
// could have promoted to, or the side not to move in check (its king could be taken).
const char* PositionProblem();

}  // namespace board
