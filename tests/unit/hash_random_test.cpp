// The random generator, the drawing order of the key tables, the uniqueness check and the
// piece-code look-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "board/keys.h"

namespace {

using board::HashKey;
using board::SquareAt;

constexpr board::Square a1 = SquareAt(1, 1);

// All 781 keys in use.
std::vector<const HashKey*> KeysInUse() {
  // Six piece tables with two colours and 64 squares give 768 keys; eight en passant files,
  // movedHash and four castling keys bring them to 781. The pointers lead into the global tables,
  // so a key changed later is seen through a list made earlier.
  std::vector<const HashKey*> keys;
  for (auto* table :
       {board::keyTables.pawnHashTable, board::keyTables.knightHashTable, board::keyTables.bishopHashTable,
        board::keyTables.rookHashTable, board::keyTables.queenHashTable, board::keyTables.kingHashTable})
    for (int colour = 0; colour < 2; ++colour)
      for (int file = 1; file <= 8; ++file)
        for (int rank = 1; rank <= 8; ++rank) keys.push_back(&table[colour][SquareAt(file, rank)]);
  for (int file = 1; file <= 8; ++file) keys.push_back(&board::keyTables.enPassantHashTable[file]);
  keys.push_back(&board::keyTables.movedHash);
  for (auto& colourKeys : board::keyTables.castlingHashTable)
    for (const HashKey& key : colourKeys) keys.push_back(&key);
  return keys;
}

// Every word of every table, board squares or not.
std::vector<uint32_t> AllWords() {
  std::vector<uint32_t> words;
  auto add = [&](const HashKey& key) {
    words.push_back(key.lo);
    words.push_back(key.hi);
  };
  for (auto* table :
       {board::keyTables.pawnHashTable, board::keyTables.knightHashTable, board::keyTables.bishopHashTable,
        board::keyTables.rookHashTable, board::keyTables.queenHashTable, board::keyTables.kingHashTable})
    for (int colour = 0; colour < 2; ++colour)
      for (const HashKey& key : table[colour]) add(key);
  for (const HashKey& key : board::keyTables.enPassantHashTable) add(key);
  for (auto& colourKeys : board::keyTables.castlingHashTable)
    for (const HashKey& key : colourKeys) add(key);
  add(board::keyTables.movedHash);
  return words;
}

// A seed whose first generator value lies below 1/4294967295, so its first key word is zero and
// must be redrawn. After seeding, the low 16 bits of the next state are fixed; the state made of
// those 16 bits alone is reached from exactly one seed, found by inverting the multiplier.
constexpr uint64_t Mask48 = (uint64_t{1} << 48) - 1;
// Multiplier and addend of the drand48 generator, which steps its 48-bit state as state *
// Multiplier + Addend modulo 2^48.
constexpr uint64_t Multiplier = 0x5DEECE66D;
constexpr uint64_t Addend = 0xB;
// Finds the inverse by Newton's iteration in wrapping 64-bit arithmetic. An odd number is its own
// inverse modulo 8, hence 3 correct bits at the start; the steps make that 6, 12, 24, 48 and then
// all 64, so the 48 bits kept by the mask are exact.
constexpr uint64_t InverseMultiplier() {
  uint64_t inverse = Multiplier;  // correct to 3 bits; each step doubles that
  for (int i = 0; i < 5; ++i) inverse *= 2 - Multiplier * inverse;
  return inverse & Mask48;
}
// srand48 puts the seed in the upper 32 bits of the state and 0x330E in the lower 16, so after one
// step the lower 16 are the same for every seed: 0x5101, or 20737. A state of just that gives the
// draw 20737 / 2^48, and scaled by 4294967295 that is about 0.000005, cut to the word 0.
constexpr uint64_t tinyState = (Multiplier * 0x330E + Addend) & 0xFFFF;
constexpr uint64_t tinyPredecessor = (InverseMultiplier() * (tinyState - Addend)) & Mask48;
// Only a state ending in 0x330E can come straight from seeding. With other low bits, the shift
// below would drop them and yield a seed with a different first draw.
static_assert((tinyPredecessor & 0xFFFF) == 0x330E);
constexpr uint32_t zeroWordSeed = static_cast<uint32_t>(tinyPredecessor >> 16);

class HashKeysTest : public testing::Test {
 protected:
  // The key tables are global and some tests write duplicates or zero keys into them, so fresh
  // ones are put back for whatever test runs next.
  void TearDown() override { board::keyTables = board::KeyTables{}; }

  // The seed settings have to stand before InitHashTables draws its keys.
  static void InitWithSeed(uint32_t seed) {
    board::keyTables.useFixedSeed = true;
    board::keyTables.fixedSeedValue = seed;
    board::InitHashTables();
  }

  static std::string CheckOutput() {
    testing::internal::CaptureStdout();
    board::CheckHashTables();
    return testing::internal::GetCapturedStdout();
  }
};

// Draws are compared for exact equality, which works because a 48-bit state divided by 2^48 fits a
// double without rounding. The seeds include 0 and the largest 32-bit value.
TEST(RandomGenerator, MatchesTheCLibrary) {
  for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu, 0x9E3779B9u}) {
    srand48(static_cast<long>(seed));
    board::SeedRandom(seed);
    for (int i = 0; i < 1000; ++i) {
      const double expected = drand48();
      const double got = board::NextRandom();
      ASSERT_EQ(got, expected) << "seed " << seed << " draw " << i;
    }
  }
}

// The C library first confirms that the seed's opening draw scales to below 1. The test then takes
// the second draw by hand and expects RandomKeyWord, started from the same seed, to pass over the
// first and return it.
TEST(RandomGenerator, KeyWordSkipsZero) {
  srand48(static_cast<long>(zeroWordSeed));
  ASSERT_LT(drand48() * 4294967295.0, 1.0);

  board::SeedRandom(zeroWordSeed);
  board::NextRandom();
  const auto second = static_cast<uint32_t>(static_cast<uint64_t>(board::NextRandom() * 4294967295.0));
  ASSERT_NE(second, 0u);
  board::SeedRandom(zeroWordSeed);
  EXPECT_EQ(board::RandomKeyWord(), second);
}

TEST_F(HashKeysTest, DrawingOrder) {
  constexpr uint32_t seed = 20240601;
  // Words drawn per file: 8 ranks of 13 keys with two words each make 208, and movedHash with four
  // castling keys adds 10.
  constexpr int perFile = 8 * 26 + 10;
  board::SeedRandom(seed);
  std::vector<uint32_t> drawn(8 * perFile);
  for (uint32_t& word : drawn) word = board::RandomKeyWord();
  // Seeding again with the same value makes the set-up repeat the words just drawn, so each key
  // can be looked up by its place in the series.
  InitWithSeed(seed);

  // Index of a key's lo word: per square 13 keys (pawn W, pawn B, ... king B, en passant), then after
  // each file movedHash and the four castling keys.
  auto squareKey = [](int file, int rank, int slot) {
    // For rook White e4 this is 4 * 218 + 3 * 26 + 2 * 6 = 962.
    return (file - 1) * perFile + (rank - 1) * 26 + 2 * slot;
  };
  auto fileKey = [](int file, int slot) { return (file - 1) * perFile + 8 * 26 + 2 * slot; };
  // En passant keys come up on each rank, movedHash and the castling keys on each file, and a
  // later draw overwrites an earlier one. The expected indices therefore point at the last draw:
  // rank 8 for en passant a, 7 * 26 + 24 = 206, and file 8 for movedHash, 7 * 218 + 208 = 1734.
  const struct {
    const char* name;
    const HashKey* key;
    int index;
  } cases[] = {
      {"pawn White a1", &board::keyTables.pawnHashTable[1][a1], 0},
      {"pawn Black a1", &board::keyTables.pawnHashTable[0][a1], 2},
      {"knight White a2", &board::keyTables.knightHashTable[1][SquareAt(1, 2)], squareKey(1, 2, 2)},
      {"queen Black c5", &board::keyTables.queenHashTable[0][SquareAt(3, 5)], squareKey(3, 5, 9)},
      {"rook White e4", &board::keyTables.rookHashTable[1][SquareAt(5, 4)], squareKey(5, 4, 6)},
      {"king Black h8", &board::keyTables.kingHashTable[0][SquareAt(8, 8)], squareKey(8, 8, 11)},
      {"en passant a", &board::keyTables.enPassantHashTable[1], squareKey(1, 8, 12)},
      {"en passant h", &board::keyTables.enPassantHashTable[8], squareKey(8, 8, 12)},
      {"movedHash", &board::keyTables.movedHash, fileKey(8, 0)},
      {"castling White 0", &board::keyTables.castlingHashTable[1][0], fileKey(8, 1)},
      {"castling White 1", &board::keyTables.castlingHashTable[1][1], fileKey(8, 2)},
      {"castling Black 0", &board::keyTables.castlingHashTable[0][0], fileKey(8, 3)},
      {"castling Black 1", &board::keyTables.castlingHashTable[0][1], fileKey(8, 4)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.key->lo, drawn[c.index]) << c.name;
    EXPECT_EQ(c.key->hi, drawn[c.index + 1]) << c.name;
  }
}

TEST_F(HashKeysTest, FixedSeedRepeatsAndOffBoardStaysZero) {
  InitWithSeed(777);
  const std::vector<uint32_t> first = AllWords();
  InitWithSeed(778);
  EXPECT_NE(AllWords(), first);

  // Leftovers in unused slots must be cleared by the next set-up.
  board::keyTables.pawnHashTable[0][0] = {1, 1};
  board::keyTables.kingHashTable[1][SquareAt(9, 1)] = {2, 2};
  board::keyTables.enPassantHashTable[0] = {3, 3};
  InitWithSeed(777);
  EXPECT_EQ(AllWords(), first);
  for (auto* table :
       {board::keyTables.pawnHashTable, board::keyTables.knightHashTable, board::keyTables.bishopHashTable,
        board::keyTables.rookHashTable, board::keyTables.queenHashTable, board::keyTables.kingHashTable})
    for (int colour = 0; colour < 2; ++colour)
      for (int s = 0; s < board::SquareLimit; ++s)
        if (!board::IsPlayingSquare(s)) {
          EXPECT_EQ(table[colour][s].lo, 0u) << s;
          EXPECT_EQ(table[colour][s].hi, 0u) << s;
        }
  EXPECT_EQ(board::keyTables.enPassantHashTable[0].lo, 0u);
  EXPECT_EQ(board::keyTables.enPassantHashTable[0].hi, 0u);
}

TEST_F(HashKeysTest, KeysInUseAreNonZeroAndUnique) {
  for (bool clockSeed : {true, false}) {
    if (clockSeed) {
      board::keyTables.useFixedSeed = false;
      board::InitHashTables();
    } else {
      InitWithSeed(zeroWordSeed);  // its first draw is zero and must be skipped
    }
    const std::vector<const HashKey*> keys = KeysInUse();
    ASSERT_EQ(keys.size(), 781u);
    for (const HashKey* key : keys) {
      EXPECT_NE(key->lo, 0u);
      EXPECT_NE(key->hi, 0u);
      // The key is itself in the tables, so unique means held by exactly one slot, not absent.
      EXPECT_TRUE(board::KeyIsUnique(*key));
    }
    EXPECT_EQ(CheckOutput(), "");
  }
}

// Each set of rights has the exclusive-or of its rights' keys, the empty set none.
TEST_F(HashKeysTest, RightsHashCombinesTheCastlingKeys) {
  InitWithSeed(31);
  const HashKey(&castling)[2][2] = board::keyTables.castlingHashTable;
  const HashKey bits[4] = {castling[board::White][0], castling[board::White][1], castling[board::Black][0],
                           castling[board::Black][1]};  // rights bits 1, 2, 4, 8
  // Rights 5, for example, is bits 0 and 2: White's key 0 combined with Black's key 0.
  for (int rights = 0; rights < 16; ++rights) {
    HashKey expected{};
    for (int bit = 0; bit < 4; ++bit)
      if (rights >> bit & 1) expected = {expected.lo ^ bits[bit].lo, expected.hi ^ bits[bit].hi};
    EXPECT_EQ(board::keyTables.rightsHash[rights].lo, expected.lo) << rights;
    EXPECT_EQ(board::keyTables.rightsHash[rights].hi, expected.hi) << rights;
  }
}

// KeyIsUnique also answers false for a key that no slot holds, which is what the altered movedHash
// shows.
TEST_F(HashKeysTest, KeyIsUniqueEdges) {
  InitWithSeed(4242);
  EXPECT_FALSE(board::KeyIsUnique(HashKey{}));
  // Matching one word is not a match.
  EXPECT_FALSE(board::KeyIsUnique({board::keyTables.movedHash.lo, board::keyTables.movedHash.hi ^ 1}));
  // Only a key with both words zero is refused outright.
  board::keyTables.movedHash = {0, 5};
  EXPECT_TRUE(board::KeyIsUnique({0, 5}));
}

// The expected text fixes the order of the report as well as its content: lines follow the
// checker's walk, not the direction of the copy. Castling keys are walked by index and, within an
// index, White before Black, so Black 0 is reported before White 1 and White 1 before Black 1.
TEST_F(HashKeysTest, CheckReportsEveryHolderOfADuplicate) {
  const struct {
    const char* name;
    void (*force)();
    const char* expected;
  } cases[] = {
      {"rook e4 copies pawn a1",
       [] { board::keyTables.rookHashTable[1][SquareAt(5, 4)] = board::keyTables.pawnHashTable[0][a1]; },
       "ERROR: pawnHashTable[ Black ][ a1 ] not unique\n"
       "ERROR: rookHashTable[ White ][ e4 ] not unique\n"},
      {"en passant c copies king h8",
       [] { board::keyTables.enPassantHashTable[3] = board::keyTables.kingHashTable[1][SquareAt(8, 8)]; },
       "ERROR: enPassantHashTable[ C ] not unique\n"
       "ERROR: kingHashTable[ White ][ h8 ] not unique\n"},
      {"king Black d4 copies king White d4",
       [] {
         board::keyTables.kingHashTable[0][SquareAt(4, 4)] =
             board::keyTables.kingHashTable[1][SquareAt(4, 4)];
       },
       "ERROR: kingHashTable[ White ][ d4 ] not unique\n"
       "ERROR: kingHashTable[ Black ][ d4 ] not unique\n"},
      {"castling copies movedHash",
       [] { board::keyTables.castlingHashTable[0][0] = board::keyTables.movedHash; },
       "ERROR: movedHash not unique\n"
       "ERROR: castlingHashTable[ Black ][ 0 ] not unique\n"},
      {"castling copies castling",
       [] { board::keyTables.castlingHashTable[1][1] = board::keyTables.castlingHashTable[0][0]; },
       "ERROR: castlingHashTable[ Black ][ 0 ] not unique\n"
       "ERROR: castlingHashTable[ White ][ 1 ] not unique\n"},
      {"castling Black 1 copies White 1",
       [] { board::keyTables.castlingHashTable[0][1] = board::keyTables.castlingHashTable[1][1]; },
       "ERROR: castlingHashTable[ White ][ 1 ] not unique\n"
       "ERROR: castlingHashTable[ Black ][ 1 ] not unique\n"},
      {"two copies of queen b2",
       [] {
         board::keyTables.queenHashTable[1][SquareAt(7, 7)] = board::keyTables.queenHashTable[0][SquareAt(2, 2)];
         board::keyTables.movedHash = board::keyTables.queenHashTable[0][SquareAt(2, 2)];
       },
       "ERROR: queenHashTable[ Black ][ b2 ] not unique\n"
       "ERROR: queenHashTable[ White ][ g7 ] not unique\n"
       "ERROR: movedHash not unique\n"},
      {"zero key", [] { board::keyTables.knightHashTable[0][SquareAt(2, 3)] = HashKey{}; },
       "ERROR: knightHashTable[ Black ][ b3 ] not unique\n"},
      {"one word shared",
       [] {
         board::keyTables.bishopHashTable[1][SquareAt(4, 6)].lo =
             board::keyTables.queenHashTable[0][SquareAt(6, 2)].lo;
       },
       ""},
  };
  for (const auto& c : cases) {
    // New tables per case remove the previous duplicate, and the copy must follow because it takes
    // its values from the freshly drawn keys.
    InitWithSeed(99);
    c.force();
    EXPECT_EQ(CheckOutput(), c.expected) << c.name;
  }
}

// A piece code is one bit for the piece, from 2 for pawns to 64 for kings, plus 1 for White, so
// the lowest bit selects the colour row: 17 is 16 + 1, White's rooks.
TEST_F(HashKeysTest, GetHashTable) {
  InitWithSeed(5);
  const struct {
    board::PieceCode code;
    const HashKey* row;
  } cases[] = {
      {2, board::keyTables.pawnHashTable[0]},   {3, board::keyTables.pawnHashTable[1]},
      {4, board::keyTables.knightHashTable[0]}, {5, board::keyTables.knightHashTable[1]},
      {8, board::keyTables.bishopHashTable[0]}, {9, board::keyTables.bishopHashTable[1]},
      {16, board::keyTables.rookHashTable[0]},  {17, board::keyTables.rookHashTable[1]},
      {32, board::keyTables.queenHashTable[0]}, {33, board::keyTables.queenHashTable[1]},
      {64, board::keyTables.kingHashTable[0]},  {65, board::keyTables.kingHashTable[1]},
  };
  testing::internal::CaptureStdout();
  for (const auto& c : cases) EXPECT_EQ(board::GetHashTable(c.code), c.row) << int(c.code);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // Codes without a piece bit (0 and 1) or with one above the king's (128 and 129) print an error
  // and still give a row of zero keys covering all squares, so the result can be indexed like a
  // real one.
  for (board::PieceCode code : {0, 1, 128, 129}) {
    testing::internal::CaptureStdout();
    const HashKey* row = board::GetHashTable(code);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: wrong piece " + std::to_string(code) + " in GetHashTable\n");
    for (int s = 0; s < board::SquareLimit; ++s) {
      EXPECT_EQ(row[s].lo, 0u) << int(code) << " " << s;
      EXPECT_EQ(row[s].hi, 0u) << int(code) << " " << s;
    }
  }
}

}  // namespace
