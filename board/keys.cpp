// The random-number generator and the hash-key tables.
#include "board/keys.h"

#include "board/output.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace board {

KeyTables keyTables;

namespace {

// Generator state X as three 16-bit limbs, least significant first; the multiplier and addend.
uint16_t x[3] = {0x330E, 0, 0};
constexpr uint16_t multiplier[3] = {0xE66D, 0xDEEC, 0x0005};
constexpr uint16_t addend = 0xB;

using KeyRow = HashKey[board::SquareLimit];
KeyRow* const pieceTables[6] = {keyTables.pawnHashTable, keyTables.knightHashTable, keyTables.bishopHashTable,
                                keyTables.rookHashTable, keyTables.queenHashTable,  keyTables.kingHashTable};
constexpr const char* pieceTableNames[6] = {"pawnHashTable", "knightHashTable", "bishopHashTable",
                                            "rookHashTable", "queenHashTable",  "kingHashTable"};
constexpr const char* colourNames[2] = {"Black", "White"};
constexpr int checkOrder[2] = {board::White, board::Black};  // colours are reported White first

const HashKey noKeys[board::SquareLimit] = {};

void ClearTables() {
  for (KeyRow* table : pieceTables)
    for (int colour = 0; colour < 2; ++colour)
      for (HashKey& key : table[colour]) key = HashKey{};
  for (HashKey& key : keyTables.enPassantHashTable) key = HashKey{};
  for (auto& colourKeys : keyTables.castlingHashTable)
    for (HashKey& key : colourKeys) key = HashKey{};
  keyTables.movedHash = HashKey{};
  for (HashKey& key : keyTables.rightsHash) key = HashKey{};
}

void FillRightsHash() {
  for (int rights = 0; rights < 16; ++rights) {
    HashKey key{};
    for (int colour = 0; colour < 2; ++colour)
      for (int side = 0; side < 2; ++side) {
        const uint8_t right = side == 0 ? board::ShortCastleRight(colour) : board::LongCastleRight(colour);
        if (!(rights & right)) continue;
        key.lo ^= keyTables.castlingHashTable[colour][side].lo;
        key.hi ^= keyTables.castlingHashTable[colour][side].hi;
      }
    keyTables.rightsHash[rights] = key;
  }
}

void DrawKey(HashKey& key) {
  key.lo = RandomKeyWord();
  key.hi = RandomKeyWord();
}

// Calls visit on each of the 781 keys in use: piece keys, en-passant files 1..8, movedHash, castling.
template <typename Visit>
void ForEachKeyInUse(Visit visit) {
  for (KeyRow* table : pieceTables)
    for (int colour = 0; colour < 2; ++colour)
      for (int file = 1; file <= 8; ++file)
        for (int rank = 1; rank <= 8; ++rank) visit(table[colour][board::SquareAt(file, rank)]);
  for (int file = 1; file <= 8; ++file) visit(keyTables.enPassantHashTable[file]);
  visit(keyTables.movedHash);
  for (auto& colourKeys : keyTables.castlingHashTable)
    for (HashKey& key : colourKeys) visit(key);
}

}  // namespace

void SeedRandom(uint32_t seed) {
  x[0] = 0x330E;
  x[1] = static_cast<uint16_t>(seed & 0xFFFF);
  x[2] = static_cast<uint16_t>(seed >> 16);
}

// X = (a * X + c) mod 2^48, limb by limb; carries lost from the 32-bit partial sums lie at 2^48 or
// above. Returns X / 2^48, which is exact in a double.
double NextRandom() {
  const uint32_t a0 = multiplier[0], a1 = multiplier[1], a2 = multiplier[2];
  const uint32_t p0 = a0 * x[0] + addend;
  const uint32_t p1 = a0 * x[1] + a1 * x[0] + (p0 >> 16);
  const uint32_t p2 = a0 * x[2] + a1 * x[1] + a2 * x[0] + (p1 >> 16);
  x[0] = static_cast<uint16_t>(p0);
  x[1] = static_cast<uint16_t>(p1);
  x[2] = static_cast<uint16_t>(p2);
  return x[0] * 0x1p-48 + x[1] * 0x1p-32 + x[2] * 0x1p-16;
}

uint32_t RandomKeyWord() {
  uint32_t word = 0;
  while (word == 0) word = static_cast<uint32_t>(static_cast<uint64_t>(NextRandom() * 4294967295.0));
  return word;
}

// The drawing order is fixed so that a fixed seed always gives the same tables. The en-passant key
// of a file is drawn once per rank and movedHash and the castling keys once per file; the last draws
// stay.
void InitHashTables() {
  ClearTables();
  SeedRandom(keyTables.useFixedSeed ? keyTables.fixedSeedValue : static_cast<uint32_t>(std::time(nullptr)));
  for (int file = 1; file <= 8; ++file) {
    for (int rank = 1; rank <= 8; ++rank) {
      const board::Square s = board::SquareAt(file, rank);
      for (KeyRow* table : pieceTables) {
        DrawKey(table[board::White][s]);
        DrawKey(table[board::Black][s]);
      }
      DrawKey(keyTables.enPassantHashTable[file]);
    }
    DrawKey(keyTables.movedHash);
    DrawKey(keyTables.castlingHashTable[board::White][0]);
    DrawKey(keyTables.castlingHashTable[board::White][1]);
    DrawKey(keyTables.castlingHashTable[board::Black][0]);
    DrawKey(keyTables.castlingHashTable[board::Black][1]);
  }
  FillRightsHash();
}

bool KeyIsUnique(const HashKey& key) {
  if (key.lo == 0 && key.hi == 0) return false;
  int matches = 0;
  ForEachKeyInUse([&](const HashKey& other) { matches += other.lo == key.lo && other.hi == key.hi; });
  return matches == 1;
}

void CheckHashTables() {
  // The keys that occur more than once, from a sorted copy of all of them, instead of each key
  // compared with every other one (KeyIsUnique): the check runs at every game set-up. A key is
  // unique when it is not zero and not one of them.
  constexpr int KeysInUse = 6 * 2 * 64 + 8 + 1 + 4;
  HashKey sorted[KeysInUse];
  int count = 0;
  ForEachKeyInUse([&](const HashKey& key) { sorted[count++] = key; });
  const auto before = [](const HashKey& a, const HashKey& b) { return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi; };
  std::sort(sorted, sorted + count, before);
  HashKey repeated[KeysInUse];
  int repeats = 0;
  for (int i = 1; i < count; ++i)
    if (!before(sorted[i - 1], sorted[i]) && (repeats == 0 || before(repeated[repeats - 1], sorted[i])))
      repeated[repeats++] = sorted[i];
  const auto unique = [&](const HashKey& key) {
    return (key.lo != 0 || key.hi != 0) && !std::binary_search(repeated, repeated + repeats, key, before);
  };
  for (int file = 1; file <= 8; ++file) {
    for (int rank = 1; rank <= 8; ++rank) {
      const board::Square s = board::SquareAt(file, rank);
      char square[16];
      std::snprintf(square, sizeof square, "%c%d", 'a' + file - 1, rank);
      for (int t = 0; t < 6; ++t)
        for (int colour : checkOrder)
          if (!unique(pieceTables[t][colour][s]))
            Note("ERROR: %s[ %s ][ %s ] not unique\n", pieceTableNames[t], colourNames[colour],
                        square);
    }
    if (!unique(keyTables.enPassantHashTable[file]))
      Note("ERROR: enPassantHashTable[ %c ] not unique\n", 'A' + file - 1);
  }
  if (!unique(keyTables.movedHash)) Note("ERROR: movedHash not unique\n");
  for (int i = 0; i < 2; ++i)
    for (int colour : checkOrder)
      if (!unique(keyTables.castlingHashTable[colour][i]))
        Note("ERROR: castlingHashTable[ %s ][ %d ] not unique\n", colourNames[colour], i);
}

const HashKey* GetHashTable(board::PieceCode code) {
  const int colour = code & 1;
  if (code & board::Pawn) return keyTables.pawnHashTable[colour];
  if (code & board::Knight) return keyTables.knightHashTable[colour];
  if (code & board::Bishop) return keyTables.bishopHashTable[colour];
  if (code & board::Rook) return keyTables.rookHashTable[colour];
  if (code & board::Queen) return keyTables.queenHashTable[colour];
  if (code & board::King) return keyTables.kingHashTable[colour];
  Note("ERROR: wrong piece %d in GetHashTable\n", code);
  return noKeys;
}

}  // namespace board
