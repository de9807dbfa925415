// The random-number generator (the 48-bit drand48 recurrence) and the hash-key tables.
#pragma once
#include <cstdint>

#include "board/types.h"

namespace hash {

using board::HashKey;

extern HashKey pawnHashTable[2][board::SquareLimit];
extern HashKey knightHashTable[2][board::SquareLimit];
extern HashKey bishopHashTable[2][board::SquareLimit];
extern HashKey rookHashTable[2][board::SquareLimit];
extern HashKey queenHashTable[2][board::SquareLimit];
extern HashKey kingHashTable[2][board::SquareLimit];
extern HashKey enPassantHashTable[9];
extern HashKey castlingHashTable[2][2];  // [colour][0 king-side, 1 queen-side]
extern HashKey movedHash;

// When set, InitHashTables seeds with fixedSeedValue instead of the clock (tests and tools).
extern bool useFixedSeed;
extern uint32_t fixedSeedValue;

void SeedRandom(uint32_t seed);  // as srand48 does it
double NextRandom();
uint32_t RandomKeyWord();

void InitHashTables();
// Clears every key table and the fixed-seed switch (tests and fuzzing).
void ResetHashKeys();
void CheckHashTables();
bool KeyIsUnique(const HashKey& key);
// Key row of the piece's type and colour; a code without a type bit is reported and gets a row of
// zeros, so the position key stays unchanged.
const HashKey* GetHashTable(board::PieceCode code);

}  // namespace hash
