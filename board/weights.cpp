#include "board/weights.h"

#include "board/output.h"

#include <cstdio>
#include <cstring>

namespace board {

Weights weights;

namespace {

// Returned for a code without a type bit; callers only read it.
int16_t zeroTable[SquareLimit] = {};

}  // namespace

int TypeIndex(PieceCode code) {
  constexpr PieceCode types[6] = {Pawn, Knight, Bishop, Rook, Queen, King};
  for (int i = 0; i < 6; ++i) {
    if (code & types[i]) return i;
  }
  return -1;
}

int16_t* GetEvalTable(PieceCode code) {
  const int type = TypeIndex(code);
  if (type < 0) {
    Note("ERROR: wrong piece %d in GetEvalTable\n", code);
    std::memset(zeroTable, 0, sizeof zeroTable);
    return zeroTable;
  }
  return weights.evalTables[type][code & 1];
}

}  // namespace board
