#include "board/move_count.h"

#include <bit>
#include <cassert>
#include <cstdint>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/square_maps.h"

namespace board {

namespace {

// The tables of SquareMapTables indexed by bit instead of cell. Rays as there: diagonal steps
// 0..3 (up-right, up-left, down-right, down-left), straight 4..7 (up, down, right, left).
struct BitTables {
  SquareMap ray[64][8];
  SquareMap knight[64];
  SquareMap king[64];
  SquareMap pawnCaptures[2][64];
  SquareMap diagonalLines[64];
  SquareMap straightLines[64];
};

constexpr BitTables MakeBitTables() {
  BitTables t{};
  for (int b = 0; b < 64; ++b) {
    const Square s = squareMaps.squareOfBit[b];
    for (int d = 0; d < 8; ++d) t.ray[b][d] = squareMaps.ray[s][d];
    t.knight[b] = squareMaps.knight[s];
    t.king[b] = squareMaps.king[s];
    t.pawnCaptures[Black][b] = squareMaps.pawnCaptures[Black][s];
    t.pawnCaptures[White][b] = squareMaps.pawnCaptures[White][s];
    t.diagonalLines[b] = squareMaps.diagonalLines[s];
    t.straightLines[b] = squareMaps.straightLines[s];
  }
  return t;
}

constexpr BitTables bits = MakeBitTables();

constexpr SquareMap FileA = 0x0101010101010101ull, FileH = FileA << 7;
constexpr SquareMap Rank1 = 0xFFull, Rank8 = Rank1 << 56;

#define ORVANTI_STEP [[gnu::always_inline]] inline

// Rays whose squares grow away from their start.
constexpr bool RayGoesUp(int d) { return d == 0 || d == 1 || d == 4 || d == 6; }

// The bit of the piece nearest to the ray's start among blockers; with none, a corner whose ray in
// that direction is empty, so that the attack below needs no test.
template <int D>
ORVANTI_STEP int NearestOnRay(SquareMap blockers) {
  if constexpr (RayGoesUp(D)) return std::countr_zero(blockers | SquareMap{1} << 63);
  else return 63 - std::countl_zero(blockers | 1);
}

// The squares a slider on b reaches along ray D, the first piece included.
template <int D>
ORVANTI_STEP SquareMap RayAttack(int b, SquareMap occupied) {
  return bits.ray[b][D] ^ bits.ray[NearestOnRay<D>(bits.ray[b][D] & occupied)][D];
}

ORVANTI_STEP SquareMap DiagonalAttacks(int b, SquareMap occupied) {
  return RayAttack<0>(b, occupied) | RayAttack<1>(b, occupied) | RayAttack<2>(b, occupied) |
         RayAttack<3>(b, occupied);
}

ORVANTI_STEP SquareMap StraightAttacks(int b, SquareMap occupied) {
  return RayAttack<4>(b, occupied) | RayAttack<5>(b, occupied) | RayAttack<6>(b, occupied) |
         RayAttack<7>(b, occupied);
}

ORVANTI_STEP SquareMap Bit(int b) { return SquareMap{1} << b; }

// The own sliders' attacks by multiplication: the pieces on the squares that can block a slider
// (its rays without their last squares), multiplied by a factor of its square, give in their top
// bits the index of its attack set in the square's part of a table. The factors come from a
// random search for ones that send every set of blockers to a slot holding its attack set.
constexpr SquareMap bishopFactors[64] = {
    0x10102002004a1420ull, 0x8020040400584008ull, 0x10510800811201c8ull, 0x5204042080000088ull,
    0x2204106880000002ull, 0x1401042004000000ull, 0x0400880410042004ull, 0x0028208200a02020ull,
    0x1500241990010e00ull, 0x8001200182020a40ull, 0x40004101030b0000ull, 0x8002041042000100ull,
    0x4010011041020038ull, 0x0000010421044000ull, 0x1500210808020a00ull, 0x8000088400880520ull,
    0x0405004010040100ull, 0x1005823210040108ull, 0x2708008102040011ull, 0x4048200404009100ull,
    0x0018104101400024ull, 0x0003000601190101ull, 0x8004803108491000ull, 0x8014241200820800ull,
    0x0006e080100c3040ull, 0x0501044a11041800ull, 0x9020300008004045ull, 0x0894080000220040ull,
    0x1001010083104000ull, 0x5004030040900080ull, 0x000400422c012400ull, 0x0002128698404812ull,
    0x1010108404900440ull, 0x0928021182084100ull, 0x2006080409020024ull, 0x1010202020180080ull,
    0xa010008200202200ull, 0x2098015100019004ull, 0x0002041440810811ull, 0x802a02020000b098ull,
    0x0009015090004060ull, 0x4000821082081001ull, 0x0100210040420800ull, 0x0800004010488a00ull,
    0x2000081104004040ull, 0x4c8e029015000082ull, 0x0420340322224842ull, 0x1298260043400210ull,
    0x0000822802400008ull, 0x00008a0101600000ull, 0x3040003412080021ull, 0x3040290220884800ull,
    0x4a1500401041004aull, 0x8010200282020781ull, 0x0020203142209091ull, 0x0070300600902110ull,
    0x0040808800b62048ull, 0x0000810400c44420ull, 0x00080400440c0441ull, 0x8340080020840411ull,
    0x0000000104208200ull, 0x0000800810d00080ull, 0x0400530411080200ull, 0x4040702400932244ull,
};
constexpr SquareMap rookFactors[64] = {
    0x1080004008801020ull, 0x0840092002c03000ull, 0x1900200010400900ull, 0x0880100008000480ull,
    0x4200100420080200ull, 0x8100020100080400ull, 0x0200040110886200ull, 0x0200008040220411ull,
    0x0404800084400220ull, 0x0000401000402000ull, 0x0086001081220440ull, 0x0408800800100280ull,
    0x000a001201040820ull, 0x8848800200840080ull, 0x4001000100040200ull, 0x0442000102105084ull,
    0x9080010020804100ull, 0x0040404000201009ull, 0x0000808010002009ull, 0x2200090021d00100ull,
    0x0008008008040080ull, 0x0004004002010040ull, 0x0011040008015042ull, 0x00000a0001768104ull,
    0x0000800080204009ull, 0x2010004140002001ull, 0x9800200280100080ull, 0x1000100080080080ull,
    0x0442000a00049020ull, 0x2100040080020080ull, 0x0800120400900148ull, 0x0010040a00128541ull,
    0x2800804000800030ull, 0x1010002000400041ull, 0x4000200011004100ull, 0x0610008410800800ull,
    0x0400802402800800ull, 0xc100020080800400ull, 0x0002000802000401ull, 0x0182085882000401ull,
    0x0220204000808000ull, 0x2860100040024022ull, 0x0001002004110040ull, 0x99101042000a0020ull,
    0x0004080004008080ull, 0x0010040002008080ull, 0x2012004881020004ull, 0x8300842444820011ull,
    0x0088403882010200ull, 0x0820400080210100ull, 0x0110910040a00300ull, 0x0801100280080480ull,
    0x0242009008200600ull, 0x1002000489500200ull, 0x0040800200010080ull, 0x0091800041000080ull,
    0x0000209300488001ull, 0x04c1002414824001ull, 0x020020000b001041ull, 0x7000100004200901ull,
    0x8002002004100802ull, 0x30010002084c0007ull, 0x0888221800813004ull, 0x4000002840840112ull,
};

struct Multiplier {
  SquareMap blockers;
  SquareMap factor;
  uint32_t offset;  // the square's part of the attack table
  uint32_t shift;
};

struct Multipliers {
  Multiplier bishop[64];
  Multiplier rook[64];
  uint32_t size;  // of the attack table
};

// The squares of the rays first..first + 3 from b whose pieces can block them: all but the last.
constexpr SquareMap BlockerSquares(int b, int first) {
  SquareMap m = 0;
  for (int d = first; d < first + 4; ++d) {
    const SquareMap ray = bits.ray[b][d];
    if (ray == 0) continue;
    const int last = RayGoesUp(d) ? 63 - std::countl_zero(ray) : std::countr_zero(ray);
    m |= ray & ~(SquareMap{1} << last);
  }
  return m;
}

constexpr Multipliers MakeMultipliers() {
  Multipliers t{};
  uint32_t offset = 0;
  for (int kind = 0; kind < 2; ++kind)
    for (int b = 0; b < 64; ++b) {
      Multiplier& m = kind == 0 ? t.bishop[b] : t.rook[b];
      m.blockers = BlockerSquares(b, kind == 0 ? 0 : 4);
      m.factor = kind == 0 ? bishopFactors[b] : rookFactors[b];
      m.offset = offset;
      m.shift = static_cast<uint32_t>(64 - std::popcount(m.blockers));
      offset += uint32_t{1} << std::popcount(m.blockers);
    }
  t.size = offset;
  return t;
}

constexpr Multipliers multipliers = MakeMultipliers();

// Filled on the first count: the engine itself never counts, so it never pays for the table.
SquareMap attackTable[multipliers.size];

// Every set of blockers of every square, walked with the rays; an attack set is never empty, so a
// slot already holding another one would betray a wrong factor.
bool FillAttackTable() {
  for (int b = 0; b < 64; ++b)
    for (int kind = 0; kind < 2; ++kind) {
      const Multiplier& m = kind == 0 ? multipliers.bishop[b] : multipliers.rook[b];
      SquareMap blockers = 0;
      do {
        const SquareMap attacks = kind == 0 ? DiagonalAttacks(b, blockers) : StraightAttacks(b, blockers);
        SquareMap& slot = attackTable[m.offset + ((blockers * m.factor) >> m.shift)];
        assert(slot == 0 || slot == attacks);
        slot = attacks;
        blockers = (blockers - m.blockers) & m.blockers;
      } while (blockers != 0);
    }
  return true;
}

void MakeAttackTable() {
  static const bool filled = FillAttackTable();
  (void)filled;
}

ORVANTI_STEP SquareMap AttacksBy(const Multiplier& m, SquareMap occupied) {
  return attackTable[m.offset + (((occupied & m.blockers) * m.factor) >> m.shift)];
}

ORVANTI_STEP SquareMap BishopAttacks(int b, SquareMap occupied) { return AttacksBy(multipliers.bishop[b], occupied); }
ORVANTI_STEP SquareMap RookAttacks(int b, SquareMap occupied) { return AttacksBy(multipliers.rook[b], occupied); }

// A piece pinned to the king: its bit and the squares it may move to, from the king's neighbour
// along the line to the pinner included.
struct Pin {
  int bit;
  SquareMap line;
};

// The side to move's view of one position, for the count.
struct Board {
  uint8_t us;
  int king;
  SquareMap own, enemy, occupied;
  const SquareMap* mine;    // the position's sets of own pieces, indexed by type (mine[Knight])
  const SquareMap* theirs;  // and of the enemy's
  SquareMap enemyDiagonal, enemyStraight;  // bishops and queens, rooks and queens

  // Is b attacked by the enemy with the pieces on occupiedNow. The sliders' attacks are looked up
  // only when a slider stands on one of the square's lines.
  ORVANTI_STEP bool Attacked(int b, SquareMap occupiedNow) const {
    if (((bits.knight[b] & theirs[Knight]) | (bits.king[b] & theirs[King]) |
         (bits.pawnCaptures[us][b] & theirs[Pawn])) != 0)
      return true;
    if ((bits.diagonalLines[b] & enemyDiagonal) && (BishopAttacks(b, occupiedNow) & enemyDiagonal)) return true;
    return (bits.straightLines[b] & enemyStraight) && (RookAttacks(b, occupiedNow) & enemyStraight);
  }
};

// The checks and pins along one ray from the king, as FindChecksAndPins finds them: an enemy slider
// of the ray's kind first on it checks; an own piece first with such a slider next is pinned.
struct Analysis {
  SquareMap checkers = 0;
  SquareMap checkLine = 0;  // the squares between the king and sliding checkers
  SquareMap pinned = 0;
  int pinCount = 0;
  Pin pins[8];
};

template <int D>
ORVANTI_STEP void ScanRay(const Board& bd, Analysis& a) {
  const SquareMap sliders = D < 4 ? bd.enemyDiagonal : bd.enemyStraight;
  const SquareMap ray = bits.ray[bd.king][D];
  if ((ray & sliders) == 0) return;
  const SquareMap blockers = ray & bd.occupied;  // holds the slider, so not empty
  const int first = NearestOnRay<D>(blockers);
  if (sliders & Bit(first)) {
    a.checkers |= Bit(first);
    a.checkLine |= ray ^ bits.ray[first][D] ^ Bit(first);
    return;
  }
  if ((bd.own & Bit(first)) == 0) return;
  const SquareMap behind = blockers ^ Bit(first);
  if (behind == 0) return;
  const int second = NearestOnRay<D>(behind);
  if (sliders & Bit(second)) {
    a.pinned |= Bit(first);
    a.pins[a.pinCount++] = {first, ray ^ bits.ray[second][D]};
  }
}

// A pawn's single steps forward, by colour.
ORVANTI_STEP SquareMap Forward(uint8_t side, SquareMap m) { return side == White ? m << 8 : m >> 8; }
// A pawn's captures towards file a and towards file h, by colour.
ORVANTI_STEP SquareMap CaptureWest(uint8_t side, SquareMap m) { return (side == White ? m << 7 : m >> 9) & ~FileH; }
ORVANTI_STEP SquareMap CaptureEast(uint8_t side, SquareMap m) { return (side == White ? m << 9 : m >> 7) & ~FileA; }

// Targets of pawn moves counted: four moves on the last rank (one for each promotion piece).
ORVANTI_STEP int PawnMoves(SquareMap targets, SquareMap lastRank) {
  return std::popcount(targets & ~lastRank) + 4 * std::popcount(targets & lastRank);
}

// The moves of the pawns on pawns onto allowed (captures onto the squares of victims among it).
ORVANTI_STEP int CountPawnMoves(const Board& bd, SquareMap pawns, SquareMap allowed, SquareMap victims) {
  const uint8_t us = bd.us;
  const SquareMap empty = ~bd.occupied;
  const SquareMap lastRank = us == White ? Rank8 : Rank1;
  const SquareMap thirdRank = us == White ? Rank1 << 16 : Rank1 << 40;
  const SquareMap one = Forward(us, pawns) & empty;
  const SquareMap two = Forward(us, one & thirdRank) & empty;
  victims &= allowed;
  return PawnMoves(one & allowed, lastRank) + std::popcount(two & allowed) +
         PawnMoves(CaptureWest(us, pawns) & victims, lastRank) + PawnMoves(CaptureEast(us, pawns) & victims, lastRank);
}

// Does lifting the pawns on from and victim let an enemy rook or queen see the king along its rank.
ORVANTI_STEP bool EnPassantExposes(const Board& bd, int from, SquareMap victim) {
  const SquareMap occupied = bd.occupied ^ Bit(from) ^ victim;
  return ((RayAttack<6>(bd.king, occupied) | RayAttack<7>(bd.king, occupied)) & bd.enemyStraight) != 0;
}

// The line a pinned piece may move along; every square for a piece not pinned.
ORVANTI_STEP SquareMap LineOf(const Analysis& a, int b) {
  for (int i = 0; i < a.pinCount; ++i)
    if (a.pins[i].bit == b) return a.pins[i].line;
  return ~SquareMap{0};
}

// Castling as the generator decides it: the right held, the squares between king and rook empty
// and the squares the king crosses and lands on not attacked (the king lifted off the board).
ORVANTI_STEP int CountCastlings(const Board& bd, uint8_t rights, SquareMap liftedOccupied) {
  const int home = bd.us == White ? 0 : 56;
  int n = 0;
  if (rights & ShortCastleRight(bd.us)) {
    const int f = home + 5, g = home + 6;
    n += (liftedOccupied & (Bit(f) | Bit(g))) == 0 && !bd.Attacked(f, liftedOccupied) &&
         !bd.Attacked(g, liftedOccupied);
  }
  if (rights & LongCastleRight(bd.us)) {
    const int d = home + 3, c = home + 2, b = home + 1;
    n += (liftedOccupied & (Bit(d) | Bit(c) | Bit(b))) == 0 && !bd.Attacked(d, liftedOccupied) &&
         !bd.Attacked(c, liftedOccupied);
  }
  return n;
}

// The count leans on popcounts: where the build's baseline has no population-count instruction
// (x86-64), a second copy of it is compiled that uses one, chosen once at start-up on processors
// that have it (GCC's builds). Not under the sanitizers: the choice runs while the program is being
// loaded, before their run-time is ready (the thread sanitizer's build crashed there).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__POPCNT__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ORVANTI_POPCOUNT_CLONES [[gnu::target_clones("popcnt", "default")]]
#else
#define ORVANTI_POPCOUNT_CLONES
#endif

// The count for a side to move with its one king on its king square, or -1 for a position left to
// the generator: more checkers than a king can face (the generator reports those).
ORVANTI_POPCOUNT_CLONES int Count() {
  Board bd;
  bd.us = position.sideToMove;
  const uint8_t them = bd.us ^ 1;
  bd.mine = position.pieceMap + bd.us;
  bd.theirs = position.pieceMap + them;
  const SquareMap kingMap = bd.mine[King];
  bd.king = std::countr_zero(kingMap);
  bd.own = position.colourMap[bd.us];
  bd.enemy = position.colourMap[them];
  const SquareMap enPassantSquare = squareMaps.bit[history.enPassantSquare[history.gamePly]];  // none: no bit
  bd.occupied = bd.own | bd.enemy;
  bd.enemyDiagonal = bd.theirs[Bishop] | bd.theirs[Queen];
  bd.enemyStraight = bd.theirs[Rook] | bd.theirs[Queen];

  Analysis a;
  a.checkers = (bits.knight[bd.king] & bd.theirs[Knight]) | (bits.pawnCaptures[bd.us][bd.king] & bd.theirs[Pawn]);
  if ((bits.diagonalLines[bd.king] & bd.enemyDiagonal) | (bits.straightLines[bd.king] & bd.enemyStraight)) {
    ScanRay<0>(bd, a);
    ScanRay<1>(bd, a);
    ScanRay<2>(bd, a);
    ScanRay<3>(bd, a);
    ScanRay<4>(bd, a);
    ScanRay<5>(bd, a);
    ScanRay<6>(bd, a);
    ScanRay<7>(bd, a);
  }
  const int checkCount = std::popcount(a.checkers);
  if (checkCount > 2) return -1;

  // The king's steps, with the king lifted so that a slider's ray runs on through its square.
  const SquareMap lifted = bd.occupied ^ kingMap;
  int n = 0;
  for (SquareMap m = bits.king[bd.king] & ~bd.own; m != 0; m &= m - 1)
    n += !bd.Attacked(std::countr_zero(m), lifted);
  if (checkCount == 2) return n;

  const SquareMap* mine = bd.mine;
  const SquareMap free = ~a.pinned;
  // The en-passant square counts as such when an enemy pawn stands beyond it.
  const SquareMap victim = Forward(them, enPassantSquare);
  const bool enPassant = (victim & bd.theirs[Pawn]) != 0;

  if (checkCount == 1) {
    // A pinned piece can neither take the checker nor block: it stays on its own line from the
    // king, which meets the checker's line only at the king.
    const SquareMap targets = a.checkers | a.checkLine;
    for (SquareMap m = mine[Knight] & free; m != 0; m &= m - 1)
      n += std::popcount(bits.knight[std::countr_zero(m)] & targets);
    for (SquareMap m = (mine[Bishop] | mine[Queen]) & free; m != 0; m &= m - 1)
      n += std::popcount(BishopAttacks(std::countr_zero(m), bd.occupied) & targets);
    for (SquareMap m = (mine[Rook] | mine[Queen]) & free; m != 0; m &= m - 1)
      n += std::popcount(RookAttacks(std::countr_zero(m), bd.occupied) & targets);
    n += CountPawnMoves(bd, mine[Pawn] & free, targets, a.checkers);
    // A checker standing beyond the en-passant square (the pawn that has just advanced) is taken
    // en passant by own pawns beside it whose pins allow the capture.
    if (enPassantSquare != 0 && a.checkers == victim) {
      const SquareMap beside = ((victim << 1) & ~FileA) | ((victim >> 1) & ~FileH);
      for (SquareMap m = beside & mine[Pawn]; m != 0; m &= m - 1)
        n += (LineOf(a, std::countr_zero(m)) & enPassantSquare) != 0;
    }
    return n;
  }

  const SquareMap notOwn = ~bd.own;
  for (SquareMap m = mine[Knight] & free; m != 0; m &= m - 1)
    n += std::popcount(bits.knight[std::countr_zero(m)] & notOwn);
  for (SquareMap m = (mine[Bishop] | mine[Queen]) & free; m != 0; m &= m - 1)
    n += std::popcount(BishopAttacks(std::countr_zero(m), bd.occupied) & notOwn);
  for (SquareMap m = (mine[Rook] | mine[Queen]) & free; m != 0; m &= m - 1)
    n += std::popcount(RookAttacks(std::countr_zero(m), bd.occupied) & notOwn);
  // Pawn captures onto the en-passant square are counted on their own below.
  const SquareMap victims = bd.enemy & ~(enPassant ? enPassantSquare : 0);
  n += CountPawnMoves(bd, mine[Pawn] & free, ~SquareMap{0}, victims);
  // Pinned pieces move along their line only (a knight never).
  for (int i = 0; i < a.pinCount; ++i) {
    const int b = a.pins[i].bit;
    const SquareMap line = a.pins[i].line;
    if (mine[Pawn] & Bit(b)) n += CountPawnMoves(bd, Bit(b), line, victims);
    if ((mine[Bishop] | mine[Queen]) & Bit(b)) n += std::popcount(BishopAttacks(b, bd.occupied) & line);
    if ((mine[Rook] | mine[Queen]) & Bit(b)) n += std::popcount(RookAttacks(b, bd.occupied) & line);
  }
  if (enPassant) {
    // Only a king on the pawns' rank can be exposed by lifting both of them.
    const bool kingOnRank = (kingMap & (bd.us == White ? Rank1 << 32 : Rank1 << 24)) != 0;
    for (SquareMap m = bits.pawnCaptures[them][std::countr_zero(enPassantSquare)] & mine[Pawn]; m != 0; m &= m - 1) {
      const int from = std::countr_zero(m);
      n += (LineOf(a, from) & enPassantSquare) != 0 && !(kingOnRank && EnPassantExposes(bd, from, victim));
    }
  }
  return n + CountCastlings(bd, history.castlingRights[history.gamePly], lifted);
}

#undef ORVANTI_STEP
#undef ORVANTI_POPCOUNT_CLONES

// The count by generating the list, the generator's counters kept as they were.
int CountByGenerating() {
  const MoveCounters kept = moveCounters;
  Move* list = nullptr;
  int count = 0;
  GenerateMoves(list, count);
  if (count > 0) ReleaseMoveList(list);
  moveCounters = kept;
  return count;
}

}  // namespace

int CountLegalMoves() {
  MakeAttackTable();
  // A side without exactly one king, on the square the position names, is the generator's to judge.
  const uint8_t side = position.sideToMove;
  const int n = position.pieceMap[side | King] == squareMaps.bit[position.kingSquare[side]] ? Count() : -1;
  return n >= 0 ? n : CountByGenerating();
}

}  // namespace board
