/*
 * Checks the transposition table by storing chosen positions in a small table and reading back
 * both the probe's answers and the raw entries. A test builds a new table, gives the current
 * position a made-up key and stores under it; the pieces on the board matter only where moves are
 * packed or judged. Keys that share an index but differ elsewhere force collisions, which shows
 * who stays in the first level, who moves to the second and what the counters record. Table,
 * settings, counters and history are global, so each test sets up its table before it adjusts
 * settings.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board/board.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/types.h"
#include "hash/ttable.h"
#include "hash/ttstats.h"
#include "test_support.h"

namespace {

using board::Move;
using board::SquareAt;

constexpr Move noMove{};

// An empty board and a fresh hash::transposition.table of 2^bits entries (two levels: index of bits - 1
// bits).
void FreshTable(uint8_t bits, uint8_t keepMethod) {
  testing_support::EmptyBoard();
  hash::RequestTableBits(bits);
  ::testing::internal::CaptureStdout();
  hash::InitTranspositionTable();
  ::testing::internal::GetCapturedStdout();
  hash::transposition.ttSettings.keepMethod = keepMethod;
}

// Makes the current position the one with key (lo, hi).
void SetKey(uint32_t lo, uint32_t hi) { board::history.hashKeys[board::history.gamePly] = {lo, hi}; }

// The key goes to the history slot of the current gamePly, so a test that changes the ply has to
// do so before calling this.
void StoreAt(uint32_t lo, uint32_t hi, int depth, uint32_t nodes = 0, uint8_t flag = hash::flagExact,
             int16_t value = 0) {
  SetKey(lo, hi);
  hash::StoreEntry(noMove, value, depth, flag, nodes);
}

hash::TtAnswer ProbeAt(uint32_t lo, uint32_t hi) {
  SetKey(lo, hi);
  return hash::ProbeTable();
}

// 2^10 entries: index 9 bits, second level from 512. Keys A, B, C share index 5.
constexpr uint32_t half = 512;
constexpr uint32_t idx = 5;
// 0x1005, 0x2005 and 0x3005 differ only above the 9 index bits, so they compete for slots 5 and
// 517 and are told apart by the rest of the key.
constexpr uint32_t loA = 0x1000 | idx, loB = 0x2000 | idx, loC = 0x3000 | idx;

TEST(TranspositionTable, DefaultSizeSplitsIntoTwoLevelsOfEighteenIndexBits) {
  FreshTable(0, hash::New);
  EXPECT_EQ(hash::transposition.tableEntries, 524288u);
  EXPECT_EQ(hash::transposition.ttSettings.nrTtBits, 18);
  const uint32_t lo = 0xABC00000u | 0x2F0F1u;  // index 0x2F0F1 (18 bits)
  StoreAt(lo, 1, 3);
  StoreAt(lo, 2, 3);
  EXPECT_EQ(hash::KeyHiOf(hash::transposition.table[0x2F0F1]), 1u);
  EXPECT_EQ(hash::KeyHiOf(hash::transposition.table[0x2F0F1 + 262144]), 2u);
  EXPECT_EQ(hash::transposition.table[0x2F0F1].checkWord >> 18, lo >> 18);
  // Both figures fit keys falling at random on 524288 slots: with as many keys as slots a share of
  // 1/e collides, just under 192875, and 1024 keys give a little less than one collision, cut to
  // 0.
  EXPECT_EQ(hash::ExpectedCollisions(524288), 192874u);
  EXPECT_EQ(hash::ExpectedCollisions(1024), 0u);
}

// A depth above 31, the largest value of five bits, is held at 31 instead of wrapping; 40 cut to
// five bits would come back as 8.
TEST(TranspositionTable, StoredDepthIsCappedAtThirtyOne) {
  FreshTable(10, hash::Big1);
  StoreAt(loA, 1, 40);
  const hash::TtAnswer a = ProbeAt(loA, 1);
  ASSERT_TRUE(a.found);
  EXPECT_EQ(a.depth, 31);
  EXPECT_EQ(a.flag, hash::flagExact);
}

// Scores are kept with 16000 added, which maps -16000 to 0 and 16767 to 32767, the limits of 15
// bits. A mate score is changed to count from the stored position: 9990 found 3 plies down becomes
// 9993, and probed 5 plies down it reads 9993 - 5 = 9988. Negative ones mirror this, while 9899
// and -9899 lie outside the mate range and come back unchanged.
TEST(TranspositionTable, ValuesAreOffsetAndMateScoresCountFromThePosition) {
  struct Case {
    int storePlies;  // plies below the root when stored
    int16_t value;
    uint32_t valueBits;
    int probePlies;  // plies below the root of a later search when probed
    int16_t readBack;
  };
  const Case cases[] = {
      {0, -16000, 0, 0, -16000},     {0, 16767, 32767, 0, 16767},    {3, 9990, 9993 + 16000, 5, 9988},
      {3, -9990, 6007, 5, -9988},    {3, 9899, 9899 + 16000, 5, 9899}, {3, -9899, 6101, 5, -9899},
  };
  for (const Case& c : cases) {
    FreshTable(10, hash::Big1);
    board::history.startPly = 10;
    board::history.gamePly = static_cast<uint16_t>(10 + c.storePlies);
    StoreAt(loA, 1, 2, 0, hash::flagLower, c.value);
    EXPECT_EQ(hash::transposition.table[idx].moveValue & 0x7FFF, c.valueBits) << c.value;
    board::history.startPly = 20;
    board::history.gamePly = static_cast<uint16_t>(20 + c.probePlies);
    const hash::TtAnswer a = ProbeAt(loA, 1);
    ASSERT_TRUE(a.found);
    EXPECT_EQ(a.value, c.readBack) << c.value;
  }
}

// With New, a full first slot sends each newcomer to the second level, where it replaces whatever
// is there: B goes behind A, then C pushes B out. Both stores count as a collision.
TEST(TranspositionTable, TwoLevelNewKeepsTheFirstComerAndRotatesTheSecondLevel) {
  FreshTable(10, hash::New);
  StoreAt(loA, 1, 4);
  StoreAt(loB, 2, 9);
  EXPECT_EQ(hash::KeyHiOf(hash::transposition.table[idx]), 1u);
  EXPECT_EQ(hash::KeyHiOf(hash::transposition.table[idx + half]), 2u);
  StoreAt(loC, 3, 9);
  EXPECT_EQ(hash::KeyHiOf(hash::transposition.table[idx]), 1u);
  EXPECT_EQ(hash::KeyHiOf(hash::transposition.table[idx + half]), 3u);
  EXPECT_TRUE(ProbeAt(loA, 1).found);
  EXPECT_FALSE(ProbeAt(loB, 2).found);
  EXPECT_TRUE(ProbeAt(loC, 3).found);
  EXPECT_EQ(hash::ttCounters.ttCollisions, 2u);
}

// Deep compares depths, Big1 and BigAll compare node counts, and a tie goes to the newcomer; Old
// and New leave the first level alone. A newcomer that wins moves the old entry to the second
// level rather than dropping it: 101 nodes against 100 under Big1 puts B in slot 5 and A in slot
// 517.
TEST(TranspositionTable, TwoLevelKeepMethodsDecideWhoStaysInTheFirstLevel) {
  struct Case {
    uint8_t method;
    int oldDepth;
    uint32_t oldNodes;
    int newDepth;
    uint32_t newNodes;
    bool newcomerFirst;
  };
  const Case cases[] = {
      {hash::Deep, 5, 0, 6, 0, true},        {hash::Deep, 5, 0, 5, 0, true},
      {hash::Deep, 5, 900, 4, 1000, false},  {hash::Big1, 9, 100, 1, 101, true},
      {hash::Big1, 1, 100, 9, 100, true},    {hash::Big1, 1, 100, 9, 99, false},
      {hash::BigAll, 1, 100, 1, 100, true},  {hash::BigAll, 1, 100, 1, 99, false},
      {hash::Old, 1, 0, 9, 1000, false},     {hash::New, 1, 0, 9, 1000, false},
  };
  for (const Case& c : cases) {
    FreshTable(10, c.method);
    // C never displaces A: its depth of 1 or its zero nodes lose under Deep, Big1 and BigAll, and
    // Old and New keep A anyway.
    StoreAt(loA, 1, c.oldDepth, c.oldNodes);
    StoreAt(loC, 3, 1);  // second-level content is replaced whatever happens
    StoreAt(loB, 2, c.newDepth, c.newNodes);
    EXPECT_EQ(hash::KeyHiOf(hash::transposition.table[idx]), c.newcomerFirst ? 2u : 1u)
        << int{c.method} << " case " << (&c - cases);
    EXPECT_EQ(hash::KeyHiOf(hash::transposition.table[idx + half]), c.newcomerFirst ? 1u : 2u)
        << int{c.method} << " case " << (&c - cases);
    EXPECT_EQ(hash::ttCounters.ttCollisions, 2u);
  }
}

// With one level the loser is gone. When useFlag is 1, an exact newcomer displaces a bound even
// under Old, whatever the depths and nodes; in the other rows the keep method decides alone.
TEST(TranspositionTable, OneLevelReplacementByUseFlagAndKeepMethod) {
  using hash::flagExact, hash::flagLower, hash::flagUpper;
  struct Case {
    uint8_t method;
    uint8_t useFlag;
    uint8_t oldFlag;
    int oldDepth;
    uint32_t oldNodes;
    uint8_t newFlag;
    int newDepth;
    uint32_t newNodes;
    bool replaced;
  };
  const Case cases[] = {
      {hash::Old, 1, flagLower, 9, 900, flagExact, 1, 1, true},
      {hash::Old, 1, flagUpper, 9, 900, flagExact, 1, 1, true},
      {hash::Old, 1, flagExact, 1, 1, flagExact, 9, 900, false},
      {hash::Old, 1, flagUpper, 1, 1, flagLower, 9, 900, false},
      {hash::Old, 1, flagExact, 1, 1, flagUpper, 9, 900, false},
      {hash::Old, 0, flagLower, 1, 1, flagExact, 9, 900, false},
      {hash::New, 1, flagExact, 9, 900, flagUpper, 1, 1, true},
      {hash::Deep, 1, flagExact, 5, 0, flagLower, 5, 0, true},
      {hash::Deep, 1, flagExact, 5, 900, flagLower, 4, 1000, false},
      {hash::Big1, 1, flagExact, 9, 100, flagLower, 1, 100, true},
      {hash::BigAll, 1, flagExact, 1, 100, flagLower, 9, 99, false},
  };
  for (const Case& c : cases) {
    FreshTable(10, c.method);
    // Switched off after the set-up, so the table keeps its 9-bit index and the upper half must
    // stay empty.
    hash::transposition.ttSettings.twoLevelTable = 0;
    hash::transposition.ttSettings.useFlag = c.useFlag;
    StoreAt(loA, 1, c.oldDepth, c.oldNodes, c.oldFlag);
    StoreAt(loB, 2, c.newDepth, c.newNodes, c.newFlag);
    EXPECT_EQ(hash::KeyHiOf(hash::transposition.table[idx]), c.replaced ? 2u : 1u) << "case " << (&c - cases);
    EXPECT_EQ(hash::transposition.table[idx + half].checkWord, 0u) << "case " << (&c - cases);
    EXPECT_EQ(hash::ttCounters.ttCollisions, 1u);
  }
}

// An entry carries the startPly of its store and is stale once that stamp plus ageLimit is below
// the current startPly: 10 + 5 < 16. Even Old then gives up the first slot, and a shallow bound
// takes it without the collision counter moving.
TEST(TranspositionTable, StaleEntriesGiveWayAtStoreTimeWithoutACollision) {
  for (const uint8_t twoLevels : {0, 1}) {
    FreshTable(10, hash::Old);
    hash::transposition.ttSettings.twoLevelTable = twoLevels;
    hash::transposition.ttSettings.ageLimit = 5;
    board::history.startPly = 10;
    StoreAt(loA, 1, 9, 900, hash::flagExact);
    board::history.startPly = 15;  // 5 + 10 is not below 15: still fresh
    StoreAt(loB, 2, 1, 1, hash::flagUpper);
    EXPECT_EQ(hash::KeyHiOf(hash::transposition.table[idx]), 1u);
    EXPECT_EQ(hash::ttCounters.ttCollisions, 1u);
    board::history.startPly = 16;
    StoreAt(loC, 3, 1, 1, hash::flagUpper);
    EXPECT_EQ(hash::KeyHiOf(hash::transposition.table[idx]), 3u);
    if (twoLevels) {
      // The stale A was moved down and replaced B, which had been there since the second store.
      EXPECT_EQ(hash::KeyHiOf(hash::transposition.table[idx + half]), 1u);
    }
    EXPECT_EQ(hash::ttCounters.ttCollisions, 1u);
  }
}

// A probe reads the first slot and goes on to the second only if another position fills the first.
// A lookup thus costs one or two reads, ten in all before the slot is emptied below.
TEST(TranspositionTable, ProbeCountsReadsAndHitsAndSkipsTheSecondLevelBehindAnEmptySlot) {
  FreshTable(10, hash::New);
  EXPECT_FALSE(ProbeAt(loA, 1).found);  // empty slot: one read
  StoreAt(loA, 1, 3);
  StoreAt(loB, 2, 3);
  EXPECT_EQ(hash::ttCounters.ttWrites, 2u);
  EXPECT_EQ(hash::ttCounters.ttCollisions, 1u);
  EXPECT_TRUE(ProbeAt(loA, 1).found);   // first level: one read, one hit
  EXPECT_TRUE(ProbeAt(loB, 2).found);   // second level: two reads, one hit
  EXPECT_FALSE(ProbeAt(loC, 3).found);  // neither: two reads
  EXPECT_FALSE(ProbeAt(loA, 2).found);  // hi differs
  EXPECT_FALSE(ProbeAt(loA ^ 0x80000000u, 1).found);  // high lo bits differ
  EXPECT_EQ(hash::ttCounters.ttReads, 1u + 1 + 2 + 2 + 2 + 2);
  EXPECT_EQ(hash::ttCounters.ttHits, 2u);

  // A zero check word marks a slot as empty. B is still in slot 517, but the probe stops after one
  // read, so the second level is of use only behind an occupied first slot.
  hash::transposition.table[idx].checkWord = 0;
  const uint32_t readsBefore = hash::ttCounters.ttReads;
  const hash::TtAnswer miss = ProbeAt(loB, 2);
  EXPECT_FALSE(miss.found);
  EXPECT_EQ(miss.depth, -1);
  EXPECT_EQ(miss.flag, 0);
  EXPECT_EQ(miss.value, 0);
  EXPECT_EQ(miss.nodes, 0u);
  EXPECT_EQ(hash::ttCounters.ttReads, readsBefore + 1);

  // With transpo off, storing and probing do nothing, not even count.
  hash::transposition.ttSettings.transpo = 0;
  StoreAt(loC, 3, 3);
  EXPECT_FALSE(ProbeAt(loB, 2).found);
  EXPECT_EQ(hash::ttCounters.ttReads, readsBefore + 1);
  EXPECT_EQ(hash::ttCounters.ttWrites, 2u);
}

TEST(TranspositionTable, ProbeReturnsFlagDepthNodesOfTheStoredEntry) {
  FreshTable(10, hash::New);
  StoreAt(loA, 1, 7, 123456u, hash::flagUpper, -250);
  const hash::TtAnswer a = ProbeAt(loA, 1);
  ASSERT_TRUE(a.found);
  EXPECT_EQ(a.depth, 7);
  EXPECT_EQ(a.flag, hash::flagUpper);
  EXPECT_EQ(a.value, -250);
  EXPECT_EQ(a.nodes, 123456u);
}

// Only squares, promotion and kind are packed, so the captured piece has to be rebuilt when
// probing; for en passant, where the target square is empty, it is an enemy pawn. The word holds,
// from the top, 6 bits from, 6 bits to, 2 bits promotion, 3 bits kind and 15 bits score. Promotion
// index 0 means a knight only for kinds 6 and 7, since other moves carry 0 too.
TEST(TranspositionTable, MovesSurviveThePackingWithTheCapturedPieceReadFromTheBoard) {
  using namespace board;
  const Square e1 = SquareAt(5, 1), e2 = SquareAt(5, 2), e4 = SquareAt(5, 4), e5 = SquareAt(5, 5);
  const Square d5 = SquareAt(4, 5), d6 = SquareAt(4, 6), a1 = SquareAt(1, 1), a8 = SquareAt(1, 8);
  const Square b7 = SquareAt(2, 7), b8 = SquareAt(2, 8), c8 = SquareAt(3, 8), g1 = SquareAt(7, 1);
  const Square f3 = SquareAt(6, 3), h2 = SquareAt(8, 2), c2 = SquareAt(3, 2), c1 = SquareAt(3, 1);
  const Square f4 = SquareAt(6, 4), g4 = SquareAt(7, 4), g3 = SquareAt(7, 3), h8 = SquareAt(8, 8);
  struct Case {
    uint8_t side;
    Move move;  // captured as the board reconstructs it
    uint32_t promotionIndex;
    uint32_t kindIndex;
  };
  const Case cases[] = {
      {White, {g1, f3, 0, 0, 0}, 0, 0},
      {White, {e2, e4, 0, 0, DoublePush}, 0, 1},
      {White, {e1, g1, 0, 0, CastleShort}, 0, 2},
      {White, {e1, c1, 0, 0, CastleLong}, 0, 3},
      {White, {e5, d6, Pawn | Black, 0, EnPassant | Capture}, 0, 4},
      {White, {a1, a8, Rook | Black, 0, Capture}, 0, 5},
      {White, {b7, b8, 0, Knight | White, Promotion}, 0, 6},
      {White, {b7, b8, 0, Bishop | White, Promotion}, 1, 6},
      {White, {b7, b8, 0, Rook | White, Promotion}, 2, 6},
      {White, {b7, b8, 0, Queen | White, Promotion}, 3, 6},
      {White, {b7, c8, Bishop | Black, Knight | White, Promotion | Capture}, 0, 7},
      {Black, {h2, g1, Knight | White, Queen | Black, Promotion | Capture}, 3, 7},
      {Black, {c2, c1, 0, Bishop | Black, Promotion}, 1, 6},
      {Black, {f4, g3, Pawn | White, 0, EnPassant | Capture}, 0, 4},
      {Black, {h8, a1, Rook | White, 0, Capture}, 0, 5},
  };
  FreshTable(10, hash::New);
  PlacePiece(King | White, e1);
  PlacePiece(Rook | White, a1);
  PlacePiece(Knight | White, g1);
  PlacePiece(Pawn | White, e2);
  PlacePiece(Pawn | White, e5);
  PlacePiece(Pawn | White, b7);
  PlacePiece(Pawn | White, g4);
  PlacePiece(Pawn | Black, d5);
  PlacePiece(Pawn | Black, h2);
  PlacePiece(Pawn | Black, c2);
  PlacePiece(Pawn | Black, f4);
  PlacePiece(Rook | Black, a8);
  PlacePiece(Rook | Black, h8);
  PlacePiece(Bishop | Black, c8);
  for (const Case& c : cases) {
    position.sideToMove = c.side;
    SetKey(loA, 1);
    hash::StoreEntry(c.move, 0, 1, hash::flagExact, 0);
    const uint32_t word = hash::transposition.table[idx].moveValue;
    // Squares are numbered up the files: a1 is 0, e2 is 8 * 4 + 1 = 33 and h8 is 63.
    const auto index64 = [](Square s) { return uint32_t(8 * (FileOf(s) - 1) + RankOf(s) - 1); };
    EXPECT_EQ(word >> 26, index64(c.move.from)) << "case " << (&c - cases);
    EXPECT_EQ((word >> 20) & 63, index64(c.move.to)) << "case " << (&c - cases);
    EXPECT_EQ((word >> 18) & 3, c.promotionIndex) << "case " << (&c - cases);
    EXPECT_EQ((word >> 15) & 7, c.kindIndex) << "case " << (&c - cases);
    const hash::TtAnswer a = hash::ProbeTable();
    ASSERT_TRUE(a.found);
    EXPECT_TRUE(SameMove(a.move, c.move)) << "case " << (&c - cases) << ": captured " << int{a.move.captured}
                                          << " promotion " << int{a.move.promotion} << " kind "
                                          << int{a.move.kind};
  }
}

// The check asks who stands on the two squares: an own piece on from, and on to an enemy for a
// capture or nothing for a quiet move. En passant is the exception, a capture onto an empty
// square, and it passes here even without a pawn on d5.
TEST(TranspositionTable, PlausibleMovesStartOnOwnPieceAndEndWhereTheirKindAllows) {
  using namespace board;
  const Square e2 = SquareAt(5, 2), e3 = SquareAt(5, 3), d3 = SquareAt(4, 3), f3 = SquareAt(6, 3);
  const Square e5 = SquareAt(5, 5), d6 = SquareAt(4, 6), g1 = SquareAt(7, 1), h3 = SquareAt(8, 3);
  const Square a7 = SquareAt(1, 7), e4 = SquareAt(5, 4);
  struct Case {
    Move move;
    bool plausible;
  };
  const Case cases[] = {
      {{e2, e3, 0, 0, 0}, true},
      {{e2, d3, Pawn | Black, 0, Capture}, true},
      {{e5, d6, Pawn | Black, 0, EnPassant | Capture}, true},
      {{e4, e3, 0, 0, 0}, false},                     // from square empty
      {{a7, e3, 0, 0, 0}, false},                     // opponent's piece on from
      {{g1, e2, 0, 0, 0}, false},                     // quiet move onto own piece
      {{g1, f3, 0, 0, 0}, false},                     // quiet move onto opponent's piece
      {{g1, h3, Pawn | Black, 0, Capture}, false},    // capture onto an empty square
      {{g1, e2, Pawn | White, 0, Capture}, false},    // capture onto own piece
  };
  FreshTable(10, hash::New);
  PlacePiece(Pawn | White, e2);
  PlacePiece(Pawn | White, e5);
  PlacePiece(Knight | White, g1);
  PlacePiece(Pawn | Black, d3);
  PlacePiece(Knight | Black, f3);
  PlacePiece(Pawn | Black, a7);
  position.sideToMove = White;
  for (const Case& c : cases) EXPECT_EQ(hash::StoredMoveIsPlausible(c.move), c.plausible) << "case " << (&c - cases);
}

// The second argument decides about the error line: false prints both lines, true only the first.
// The counter rises either way.
TEST(TranspositionTable, ImplausibleMoveIsReportedOnceWithTheErrorLineOnlyAtANode) {
  FreshTable(10, hash::New);
  const Move m{SquareAt(5, 2), SquareAt(5, 4), 0, 0, board::DoublePush};  // e2 is empty
  ASSERT_FALSE(hash::StoredMoveIsPlausible(m));
  board::MoveText text;
  board::WriteMoveText(m, text);
  const std::string moveText = text;
  ::testing::internal::CaptureStdout();
  hash::ReportImplausibleMove(m, false);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "# Illegal move: " + moveText + "\n# Error (Illegal move): " + moveText + "\n");
  EXPECT_EQ(hash::ttCounters.ttIllegalMoves, 1u);
  ::testing::internal::CaptureStdout();
  hash::ReportImplausibleMove(m, true);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "# Illegal move: " + moveText + "\n");
  EXPECT_EQ(hash::ttCounters.ttIllegalMoves, 2u);
}

// Keys 0x100 + i and 0x200 + i share index i, as the index has seven bits, so the second round
// finds each first slot taken and fills the second level: 128 of 256 slots, then all.
TEST(TranspositionTable, EveryFilledSlotOfBothLevelsCountsTowardsTheFill) {
  FreshTable(8, hash::New);  // 256 entries, 128 per level
  const auto percent = [] {
    char text[16];
    std::snprintf(text, sizeof text, "%5.2f", hash::FillPercentage());
    return std::string(text);
  };
  EXPECT_EQ(percent(), " 0.00");
  for (uint32_t i = 0; i < 128; ++i) StoreAt(0x100 | i, 1, 1);
  EXPECT_EQ(hash::FilledEntries(), 128u);
  EXPECT_EQ(percent(), "50.00");
  for (uint32_t i = 0; i < 128; ++i) StoreAt(0x200 | i, 2, 1);
  EXPECT_EQ(hash::FilledEntries(), 256u);
  EXPECT_EQ(percent(), "100.00");
}

// With timeStamp 0, AgeTable empties the entry stamped 10 and leaves the two stamped 11, one in
// each level; with timeStamp 1 it leaves all three.
TEST(TranspositionTable, AgingWithoutTimeStampEmptiesEntriesByTheirStamp) {
  for (const uint8_t timeStamp : {0, 1}) {
    FreshTable(10, hash::New);
    hash::transposition.ttSettings.timeStamp = timeStamp;
    board::history.startPly = 10;
    StoreAt(0x100, 1, 1);
    board::history.startPly = 11;
    StoreAt(0x101, 1, 1);
    StoreAt(0x200 | 0x101, 2, 1);  // second level of index 0x101
    board::history.startPly = 0;
    board::history.gamePly = 731;  // 720 + 10 < 731, 720 + 11 is not
    hash::AgeTable();
    EXPECT_EQ(hash::transposition.table[0x100].checkWord == 0, timeStamp == 0);
    EXPECT_NE(hash::transposition.table[0x101].checkWord, 0u);
    EXPECT_NE(hash::transposition.table[0x101 + half].checkWord, 0u);
    EXPECT_EQ(hash::FilledEntries(), timeStamp ? 3u : 2u);
  }
}

}  // namespace

// Threads store without locks, so a probe may meet an entry whose words come from two stores
// into its slot. Whatever words are mixed, the probe finds no position in it: neither of the
// two (with the other's move or score) nor, for two stores of one position, a score with the
// wrong depth or bound.
TEST(TranspositionTable, AnEntryMixedFromTwoStoresIsNoHit) {
  struct Store {
    uint32_t lo, hi;
    int depth;
    uint8_t flag;
    int16_t value;
    uint32_t nodes;
    uint16_t startPly;
    Move move;
  };
  const Move e2e4{SquareAt(2, 5), SquareAt(4, 5), 0, 0, 0};
  const Move g1f3{SquareAt(1, 7), SquareAt(3, 6), 0, 0, 0};
  // The first pair is two positions competing for slot 5, the second is one position stored twice.
  // There lo and hi agree, so the key alone cannot expose a mixture; the check has to cover score,
  // depth and bound too.
  const Store pairs[][2] = {
      {{loA, 1, 3, hash::flagExact, 40, 100, 10, e2e4}, {loB, 2, 9, hash::flagLower, -300, 9000, 12, g1f3}},
      {{loA, 1, 3, hash::flagExact, 40, 100, 10, e2e4}, {loA, 1, 8, hash::flagUpper, -120, 7000, 14, g1f3}},
  };
  for (const auto& pair : pairs) {
    hash::TtEntry written[2];
    for (int s = 0; s < 2; ++s) {
      FreshTable(10, hash::New);
      hash::transposition.ttSettings.twoLevelTable = 0;
      board::history.startPly = pair[s].startPly;
      SetKey(pair[s].lo, pair[s].hi);
      hash::StoreEntry(pair[s].move, pair[s].value, pair[s].depth, pair[s].flag, pair[s].nodes);
      written[s] = hash::transposition.table[idx];
      // Each whole entry must be a hit first; without that, the misses below would prove nothing.
      ASSERT_TRUE(ProbeAt(pair[s].lo, pair[s].hi).found);
    }
    // Every choice of words from the first store and the rest from the second, all-of-one left out.
    for (int mask = 1; mask < 31; ++mask) {
      // Treats the entry as five consecutive 32-bit words starting at checkWord, so that member
      // has to stay first and the entry five words long. The sources are copies in written, which
      // overwriting the slot cannot disturb. Mask 1 takes checkWord from the first store and the
      // other four words from the second.
      const uint32_t* a = &written[0].checkWord;
      const uint32_t* b = &written[1].checkWord;
      uint32_t* slot = &hash::transposition.table[idx].checkWord;
      for (int w = 0; w < 5; ++w) slot[w] = (mask >> w) & 1 ? a[w] : b[w];
      for (const Store& store : pair)
        EXPECT_FALSE(ProbeAt(store.lo, store.hi).found) << "words " << mask << " of the first store";
    }
  }
}
