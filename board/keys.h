// The random-number generator (a 48-bit linear congruential recurrence) and the hash-key tables.
#pragma once
#include <cstdint>

#include "board/types.h"

namespace board {

// The keys a position's key is made of (all zero until InitHashTables draws them), and how they
// are drawn.
struct KeyTables {
  HashKey pawnHashTable[2][SquareLimit]{};
  HashKey knightHashTable[2][SquareLimit]{};
  HashKey bishopHashTable[2][SquareLimit]{};
  HashKey rookHashTable[2][SquareLimit]{};
  HashKey queenHashTable[2][SquareLimit]{};
  HashKey kingHashTable[2][SquareLimit]{};
  HashKey enPassantHashTable[9]{};
  HashKey castlingHashTable[2][2]{};  // [colour][0 king-side, 1 queen-side]
  // By a set of castling rights (bits as castlingRights), the exclusive-or of their keys above, so
  // that a move dropping rights looks their keys up at once; InitHashTables fills it.
  HashKey rightsHash[16]{};
  HashKey movedHash{};
  // When set, InitHashTables seeds with fixedSeedValue instead of the clock (tests and tools).
  bool useFixedSeed = false;
  uint32_t fixedSeedValue = 0;
};
extern KeyTables keyTables;

void SeedRandom(uint32_t seed);  // as srand48 does it
double NextRandom();
uint32_t RandomKeyWord();

void InitHashTables();
void CheckHashTables();
bool KeyIsUnique(const HashKey& key);
// Key row of the piece's type and colour; a code without a type bit is reported and gets a row of
// zeros, so the position key stays unchanged.
const HashKey* GetHashTable(board::PieceCode code);

// The key row of every code with a type bit (its lowest type bit and its colour, as GetHashTable
// chooses), nullptr for the other codes: one load instead of a call.
struct KeyRowsByCode {
  const HashKey* rows[256];
};

constexpr KeyRowsByCode MakeKeyRowsByCode() {
  constexpr HashKey (*byType[6])[SquareLimit] = {keyTables.pawnHashTable,   keyTables.knightHashTable,
                                                 keyTables.bishopHashTable, keyTables.rookHashTable,
                                                 keyTables.queenHashTable,  keyTables.kingHashTable};
  KeyRowsByCode t{};
  for (int code = 0; code < 256; ++code)
    for (int type = 0; type < 6; ++type)
      if (code & (Pawn << type)) {
        t.rows[code] = byType[type][code & 1];
        break;
      }
  return t;
}

inline constexpr KeyRowsByCode keyRowsByCode = MakeKeyRowsByCode();

}  // namespace board
