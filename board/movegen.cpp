#include "board/movegen.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/output.h"
#include "board/square_maps.h"

namespace board {

namespace {

// One generator call: the list being filled in place and what the steps read again and again.
// The steps take it by reference and are forced inline, so its fields live in registers; writing
// a move (whose byte fields may alias any object) then forces no reload of them.
struct Generation {
  Move* next;  // where the next candidate move is written
  Move* full;  // the end of the list's capacity
  uint8_t side;
  uint8_t enemy;
  Square king;
  Square enPassant;  // enPassantSquare[gamePly]
  int seventhRank;   // the rank the side's pawns promote from
};

#define ORVANTI_STEP [[gnu::always_inline]] inline

ORVANTI_STEP Generation StartCall(Move* block) {
  const uint8_t side = position.sideToMove;
  return Generation{block,
                    block + MoveBlockCapacity,
                    side,
                    static_cast<uint8_t>(side ^ 1),
                    position.kingSquare[side],
                    history.enPassantSquare[history.gamePly],
                    side == White ? 7 : 2};
}

// A full list takes no more moves. Tested before each piece (each step of the evasions); the
// block's spare room takes what that piece writes beyond the capacity, and HandOut drops it.
ORVANTI_STEP bool Full(const Generation& g) { return g.next >= g.full; }

// A move record as one 64-bit word (the fields at their offsets, little-endian), so it is written
// with one store instead of four.
static_assert(sizeof(Move) == 8 && offsetof(Move, to) == 2 && offsetof(Move, captured) == 4 &&
              offsetof(Move, promotion) == 5 && offsetof(Move, kind) == 6 && std::endian::native == std::endian::little);
ORVANTI_STEP void Store(Move* at, Square from, Square to, PieceCode captured, PieceCode promotion, uint8_t kind) {
  const uint64_t word = uint64_t{from} | uint64_t{to} << 16 | uint64_t{captured} << 32 | uint64_t{promotion} << 40 |
                        uint64_t{kind} << 48;
  std::memcpy(static_cast<void*>(at), &word, sizeof word);
}

ORVANTI_STEP void Append(Generation& g, Square from, Square to, PieceCode captured, PieceCode promotion,
                         uint8_t kind) {
  Store(g.next++, from, to, captured, promotion, kind);
}

// Writes a candidate move and keeps it only when keep holds, so the caller need not branch on it.
ORVANTI_STEP void AppendIf(Generation& g, bool keep, Square from, Square to, PieceCode captured, uint8_t kind) {
  Store(g.next, from, to, captured, 0, kind);
  g.next += keep;
}

// mayLandOn[side][code]: a piece of side may move onto a cell holding code, which is empty or
// holds an enemy piece; captures[side][code]: the cell holds an enemy piece; word[side][code]: the
// captured piece and the kind of a step onto such a cell, a capture or a quiet move, as fields of
// the move word (0 for a cell the step may not land on: such a move is never kept). Table
// look-ups, so the steps need no branch on the cell.
struct LandingTable {
  bool mayLandOn[2][256];
  bool captures[2][256];
  uint64_t word[2][256];
};

constexpr LandingTable MakeLandingTable() {
  LandingTable table{};
  for (int side = 0; side < 2; ++side)
    for (int code = 0; code < 256; ++code) {
      table.captures[side][code] = IsPieceOf(static_cast<PieceCode>(code), TypeMask, side ^ 1);
      table.mayLandOn[side][code] = code == 0 || table.captures[side][code];
      if (table.captures[side][code]) table.word[side][code] = uint64_t(code) << 32 | uint64_t{Capture} << 48;
    }
  return table;
}

constexpr LandingTable landing = MakeLandingTable();

ORVANTI_STEP bool IsEnemy(const Generation& g, PieceCode code) { return landing.captures[g.side][code]; }

// A step onto a cell holding p, kept when keep holds: a quiet move (p empty) or the capture of p,
// its fields from the landing table.
ORVANTI_STEP void AppendLanding(Generation& g, bool keep, Square from, Square to, PieceCode p) {
  const uint64_t word = uint64_t{from} | uint64_t{to} << 16 | landing.word[g.side][p];
  std::memcpy(static_cast<void*>(g.next), &word, sizeof word);
  g.next += keep;
}

// The directions a piece with a given pin (index pin + 17) may move along: bit d for direction d
// of diagonalSteps, bit 4 + d for straightSteps. One look-up a piece instead of a test a direction.
struct PinTable {
  uint8_t movable[35];
};

constexpr PinTable MakePinTable() {
  PinTable table{};
  for (int pin = -17; pin <= 17; ++pin)
    for (int d = 0; d < 4; ++d)
      table.movable[pin + 17] |= static_cast<uint8_t>((MayMoveAlong(pin, diagonalSteps[d]) ? 1 << d : 0) |
                                                      (MayMoveAlong(pin, straightSteps[d]) ? 16 << d : 0));
  return table;
}

constexpr PinTable pinTable = MakePinTable();

ORVANTI_STEP unsigned MovableRays(Square from) { return pinTable.movable[checks.pinDirection[from] + 17]; }

// A pawn's captures run along the diagonal directions 0 and 1 (White) or 2 and 3 (Black); its
// steps along the file, bit 4 (either way, as a pin along the file allows both).
ORVANTI_STEP unsigned PawnCaptureRay(uint8_t side, int i) { return 1u << (side == White ? i : 2 + i); }
constexpr unsigned FileRay = 16;

// Queen, knight, rook, bishop: the order the search sees them in.
ORVANTI_STEP void AppendPromotions(Generation& g, Square from, Square to, PieceCode captured, uint8_t kind) {
  Append(g, from, to, captured, static_cast<PieceCode>(g.side | Queen), kind);
  Append(g, from, to, captured, static_cast<PieceCode>(g.side | Knight), kind);
  Append(g, from, to, captured, static_cast<PieceCode>(g.side | Rook), kind);
  Append(g, from, to, captured, static_cast<PieceCode>(g.side | Bishop), kind);
}

// The list slot of the side's piece on the lowest square in m, as a bit.
ORVANTI_STEP unsigned SlotBit(SquareMap m) { return 1u << position.listSlot[LowestSquare(m)]; }

// The same when keep holds, else 0.
ORVANTI_STEP unsigned SlotBitIf(SquareMap m, bool keep) { return unsigned{keep} << position.listSlot[LowestSquare(m)]; }

// The pawns of side (on pawns) that may capture onto targets: each capture direction as one shift
// of the target set, kept off the wrapped file.
ORVANTI_STEP SquareMap CapturingPawns(uint8_t side, SquareMap pawns, SquareMap targets) {
  constexpr SquareMap fileA = 0x0101010101010101ull, fileH = fileA << 7;
  if (side == White) return pawns & (((targets >> 7) & ~fileA) | ((targets >> 9) & ~fileH));
  return pawns & (((targets << 7) & ~fileH) | ((targets << 9) & ~fileA));
}

// What a pawn of the side to move may capture onto: the enemy pieces and the en-passant square.
ORVANTI_STEP SquareMap PawnCaptureTargets(const Generation& g) {
  return checks.enemyAttackers.map | squareMaps.bit[g.enPassant];
}

// The same, and the pawns that may promote.
ORVANTI_STEP SquareMap TacticalPawns(uint8_t side, SquareMap pawns, SquareMap targets) {
  return CapturingPawns(side, pawns, targets) |
         (pawns & (side == White ? SquareMap{0xFF} << 48 : SquareMap{0xFF} << 8));
}

// Ends a call on the block: a list that ran full keeps its first MoveBlockCapacity moves; the
// block is counted and handed out when it holds moves, else taken back; then the counters.
// Written into the tactical generator, called as HandOut by the full one: each the cheaper for it.
// MayRunFull false: the call cannot have written more than the capacity.
template <bool MayRunFull = true>
ORVANTI_STEP void FinishCall(Move* block, const Generation& g, Move*& list, int& count) {
  int n = static_cast<int>(g.next - block);
  if (MayRunFull && n > MoveBlockCapacity) n = MoveBlockCapacity;
  Move* const filled = CommitMoveBlock(block, n);
  count = n;
  if (n > 0) list = filled;
  ++moveCounters.generatorCalls;
  moveCounters.movesGenerated += static_cast<uint32_t>(n);
}

[[gnu::noinline]] void HandOut(Move* block, const Generation& g, Move*& list, int& count) {
  FinishCall(block, g, list, count);
}

void ReportTimesInCheck() { Note("Error (times in check): %d\n", checks.checkCount); }

// The two captures of step 2 of the pawn moves, en passant included.
ORVANTI_STEP void GeneratePawnCaptures(Generation& g, Square p, unsigned movable, bool promotes) {
  for (int i = 0; i < 2; ++i) {
    if ((movable & PawnCaptureRay(g.side, i)) == 0) continue;
    const Square t = tables.pawnCaptures[g.side][p][i];  // 0, a border cell, off the board
    const PieceCode victim = position.board[t];
    const Square beside = static_cast<Square>(g.side == White ? t - 16 : t + 16);
    // The enemy pawn must stand beside: "go" and "analyze" with startWithBlack hand the move to
    // Black without touching the history, so the square may stem from Black's own advance.
    if (t == g.enPassant && position.board[beside] == (g.enemy | Pawn)) {
      // Only a king on the pawns' rank can be exposed by lifting both of them.
      if (RankOf(g.king) == (g.side == White ? 5 : 4) && EnPassantExposesKing(p, beside)) continue;
      Append(g, p, t, static_cast<PieceCode>(g.enemy | Pawn), 0, EnPassant | Capture);
    } else if (promotes) {
      if (IsEnemy(g, victim)) AppendPromotions(g, p, t, victim, Promotion | Capture);
    } else {
      AppendIf(g, IsEnemy(g, victim), p, t, victim, Capture);
    }
  }
}

// mayCapture: an enemy piece or the en-passant square lies on one of the pawn's capture squares;
// without one the captures would write nothing.
ORVANTI_STEP void GeneratePawnMoves(Generation& g, Square p, bool mayCapture) {
  const unsigned movable = MovableRays(p);
  const bool promotes = RankOf(p) == g.seventhRank;
  if (movable & FileRay) {
    const PawnPush& push = tables.pawnPushes[g.side][p];
    const bool oneFree = position.board[push.one] == 0;
    if (promotes) {
      if (oneFree) AppendPromotions(g, p, push.one, 0, Promotion);
    } else {
      AppendIf(g, oneFree, p, push.one, 0, 0);
      // two is 0, a border cell, except on the start rank.
      AppendIf(g, oneFree & (position.board[push.two] == 0), p, push.two, 0, DoublePush);
    }
  }
  if (mayCapture) GeneratePawnCaptures(g, p, movable, promotes);
}

// One capture of a pawn of Side, along capture direction I, as GeneratePawnCaptures writes it.
template <uint8_t Side, int I>
ORVANTI_STEP void AppendPawnCapture(Generation& g, Square p, unsigned movable, bool promotes) {
  constexpr uint8_t enemy = Side ^ 1;
  if ((movable & PawnCaptureRay(Side, I)) == 0) return;
  const Square t = tables.pawnCaptures[Side][p][I];  // 0, a border cell, off the board
  const PieceCode victim = position.board[t];
  const Square beside = static_cast<Square>(Side == White ? t - 16 : t + 16);
  if (t == g.enPassant && position.board[beside] == (enemy | Pawn)) {
    if (RankOf(g.king) == (Side == White ? 5 : 4) && EnPassantExposesKing(p, beside)) return;
    Append(g, p, t, static_cast<PieceCode>(enemy | Pawn), 0, EnPassant | Capture);
  } else if (promotes) {
    if (landing.captures[Side][victim]) AppendPromotions(g, p, t, victim, Promotion | Capture);
  } else {
    AppendIf(g, landing.captures[Side][victim], p, t, victim, Capture);
  }
}

// A pawn's captures and promotions, the side fixed at compile time.
template <uint8_t Side>
ORVANTI_STEP void GeneratePawnTacticalsOf(Generation& g, Square p) {
  const unsigned movable = MovableRays(p);
  const bool promotes = RankOf(p) == (Side == White ? 7 : 2);
  if (promotes && (movable & FileRay)) {
    const Square one = tables.pawnPushes[Side][p].one;
    if (position.board[one] == 0) AppendPromotions(g, p, one, 0, Promotion);
  }
  AppendPawnCapture<Side, 0>(g, p, movable, promotes);
  AppendPawnCapture<Side, 1>(g, p, movable, promotes);
}

ORVANTI_STEP void GeneratePawnTacticals(Generation& g, Square p) {
  if (g.side == White)
    GeneratePawnTacticalsOf<White>(g, p);
  else
    GeneratePawnTacticalsOf<Black>(g, p);
}

// A step by Offset onto the cell, kept when the piece may land there (CaptureOnly: when it holds
// an enemy piece); both: from in both square fields of the word. A border cell holds no piece
// either side may land on.
template <int Offset, bool CaptureOnly = false>
ORVANTI_STEP void AppendJump(Generation& g, Square from, uint64_t both) {
  const PieceCode p = position.board[std::ptrdiff_t{from} + Offset];
  const uint64_t word = (both + (uint64_t(int64_t{Offset}) << 16)) | landing.word[g.side][p];
  std::memcpy(static_cast<void*>(g.next), &word, sizeof word);
  g.next += CaptureOnly ? landing.captures[g.side][p] : landing.mayLandOn[g.side][p];
}

// The eight jumps in the order of knightOffsets, each word from the square's word in both fields
// plus the offset in the destination's (the board's two border rows and columns keep every jump
// on a cell).
ORVANTI_STEP void GenerateKnightMoves(Generation& g, Square from) {
  const uint64_t both = uint64_t{from} * 0x10001;
  AppendJump<knightOffsets[0]>(g, from, both);
  AppendJump<knightOffsets[1]>(g, from, both);
  AppendJump<knightOffsets[2]>(g, from, both);
  AppendJump<knightOffsets[3]>(g, from, both);
  AppendJump<knightOffsets[4]>(g, from, both);
  AppendJump<knightOffsets[5]>(g, from, both);
  AppendJump<knightOffsets[6]>(g, from, both);
  AppendJump<knightOffsets[7]>(g, from, both);
}

// The captures of a knight with enemy pieces on its jumps (enemies): one such piece, the common
// case, is taken at once; more are taken in the order of the jumps.
// The knight jumps (knightOffsets, the order of tables.knightTargets) as bit shifts of a square set
// turned so that the knight's square is bit 0: each jump's landing is then one fixed bit.
constexpr int TurnedJumpBit(int offset) {
  const int ranks = (offset + 72) / 16 - 4;  // a cell step of 16 a rank, its files within -8..7
  return (8 * ranks + offset - 16 * ranks + 64) % 64;
}

static_assert(TurnedJumpBit(33) == 17 && TurnedJumpBit(-31) == 49 && TurnedJumpBit(-14) == 58 &&
              TurnedJumpBit(-18) == 54 && TurnedJumpBit(14) == 6);

template <int Jump>
ORVANTI_STEP void AppendJumpCapture(Generation& g, Square from, SquareMap turnedVictims) {
  constexpr int offset = knightOffsets[Jump];
  if ((turnedVictims >> TurnedJumpBit(offset)) & 1) {
    const Square t = static_cast<Square>(from + offset);
    Append(g, from, t, position.board[t], 0, Capture);
  }
}

ORVANTI_STEP void GenerateKnightCaptures(Generation& g, Square from, SquareMap enemies) {
  const SquareMap victims = squareMaps.knight[from] & enemies;
  if ((victims & (victims - 1)) == 0) {
    const Square t = LowestSquare(victims);
    Append(g, from, t, position.board[t], 0, Capture);
    return;
  }
  const SquareMap turned = std::rotr(victims, std::countr_zero(squareMaps.bit[from]));
  AppendJumpCapture<0>(g, from, turned);
  AppendJumpCapture<1>(g, from, turned);
  AppendJumpCapture<2>(g, from, turned);
  AppendJumpCapture<3>(g, from, turned);
  AppendJumpCapture<4>(g, from, turned);
  AppendJumpCapture<5>(g, from, turned);
  AppendJumpCapture<6>(g, from, turned);
  AppendJumpCapture<7>(g, from, turned);
}

// A slider's moves along one step direction, walked on the cells: the empty squares, nearest
// first, then the first occupied cell, a capture when it holds an enemy piece (a border cell or
// an own piece ends the walk without a move). A move's word follows from the one before it by the
// step in its destination field.
template <int Step>
ORVANTI_STEP void AppendRayWalk(Generation& g, Square from, uint64_t both) {
  constexpr uint64_t stepWord = uint64_t(int64_t{Step}) << 16;  // the destinations stay above 0
  uint64_t word = both + stepWord;
  std::ptrdiff_t cell = std::ptrdiff_t{from} + Step;
  PieceCode p;
  while ((p = position.board[cell]) == 0) {
    std::memcpy(static_cast<void*>(g.next++), &word, sizeof word);
    word += stepWord;
    cell += Step;
  }
  word |= landing.word[g.side][p];
  std::memcpy(static_cast<void*>(g.next), &word, sizeof word);
  g.next += IsEnemy(g, p);
}

// The same along the four directions of a slider kind (First: the bit of MovableRays of its
// first step) that movable allows, in the order of the steps; both: from in both square fields.
template <int First>
ORVANTI_STEP void AppendSliderWalks(Generation& g, Square from, uint64_t both, unsigned movable) {
  constexpr const int16_t (&steps)[4] = First == 0 ? diagonalSteps : straightSteps;
  if (movable & (1u << (First + 0))) AppendRayWalk<steps[0]>(g, from, both);
  if (movable & (1u << (First + 1))) AppendRayWalk<steps[1]>(g, from, both);
  if (movable & (1u << (First + 2))) AppendRayWalk<steps[2]>(g, from, both);
  if (movable & (1u << (First + 3))) AppendRayWalk<steps[3]>(g, from, both);
}

// The capture along one ray (index Ray of squareMaps.ray and bit of MovableRays; Up: its squares
// grow away from the slider): the first piece on it, found from the square sets without a walk,
// when an enemy piece stands on the ray and the pin allows it. base: the move word's fields every
// capture of the slider shares (its square and the kind).
template <int Ray, bool Up>
ORVANTI_STEP void GenerateSliderCapture(Generation& g, uint64_t base, const SquareMap* rays, unsigned movable,
                                        SquareMap occupied, SquareMap enemies) {
  const SquareMap ray = rays[Ray];
  if ((ray & enemies) == 0 || (movable & (1u << Ray)) == 0) return;
  // The ray holds an enemy, so a blocker: the bit scan needs no test for an empty set.
  const SquareMap blockers = ray & occupied;
  const int nearest = Up ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
  const Square t = squareMaps.squareOfBit[nearest];
  const uint64_t word = base | uint64_t{t} << 16 | uint64_t{position.board[t]} << 32;
  std::memcpy(static_cast<void*>(g.next), &word, sizeof word);
  g.next += (enemies >> nearest) & 1;
}

// The four rays of a slider kind in the order of their steps; First is the ray index of steps[0].
template <int First>
ORVANTI_STEP void GenerateSliderCaptures(Generation& g, Square from, unsigned movable, SquareMap occupied,
                                         SquareMap enemies) {
  constexpr const int16_t (&steps)[4] = First == 0 ? diagonalSteps : straightSteps;
  const SquareMap* const rays = squareMaps.ray[from];
  const uint64_t base = uint64_t{from} | uint64_t{Capture} << 48;  // the fields every capture shares
  GenerateSliderCapture<First + 0, (steps[0] > 0)>(g, base, rays, movable, occupied, enemies);
  GenerateSliderCapture<First + 1, (steps[1] > 0)>(g, base, rays, movable, occupied, enemies);
  GenerateSliderCapture<First + 2, (steps[2] > 0)>(g, base, rays, movable, occupied, enemies);
  GenerateSliderCapture<First + 3, (steps[3] > 0)>(g, base, rays, movable, occupied, enemies);
}

// The captures of an unpinned slider along the four rays of one kind, given the enemy pieces it
// reaches on them (captures; one a ray at most): a single one, the common case, is taken at once,
// more in the order of the rays (First: the index in squareMaps.ray of the kind's first ray).
template <int First>
ORVANTI_STEP void AppendSliderCaptures(Generation& g, Square from, SquareMap captures) {
  if (captures == 0) return;
  if ((captures & (captures - 1)) == 0) {
    const Square t = LowestSquare(captures);
    Append(g, from, t, position.board[t], 0, Capture);
    return;
  }
  for (int d = 0; d < 4; ++d) {
    const SquareMap c = captures & squareMaps.ray[from][First + d];
    if (c == 0) continue;
    const Square t = LowestSquare(c);
    Append(g, from, t, position.board[t], 0, Capture);
  }
}

// The squares of zone the enemy attacks with the king on k lifted, from the square sets: only the
// enemy pieces that reach zone at all are looked at (found from the lines, jumps and steps through
// zone's squares); its pawns by two shifts.
ORVANTI_STEP SquareMap AttackedInZone(const Generation& g, Square k, SquareMap zone) {
  constexpr SquareMap fileA = 0x0101010101010101ull, fileH = fileA << 7;
  const SquareMap* of = position.pieceMap + g.enemy;
  const SquareMap pawns = of[Pawn];
  SquareMap attacked = g.enemy == White ? ((pawns << 9) & ~fileA) | ((pawns << 7) & ~fileH)
                                        : ((pawns >> 7) & ~fileA) | ((pawns >> 9) & ~fileH);
  SquareMap diagonal = 0, straight = 0, jumps = 0, steps = 0;
  for (SquareMap z = zone; z != 0; z &= z - 1) {
    const Square s = LowestSquare(z);
    diagonal |= squareMaps.diagonalLines[s];
    straight |= squareMaps.straightLines[s];
    jumps |= squareMaps.knight[s];
    steps |= squareMaps.king[s];
  }
  for (SquareMap m = of[Knight] & jumps; m != 0; m &= m - 1) attacked |= squareMaps.knight[LowestSquare(m)];
  for (SquareMap m = of[King] & steps; m != 0; m &= m - 1) attacked |= squareMaps.king[LowestSquare(m)];
  const SquareMap occupied = (position.colourMap[White] | position.colourMap[Black]) & ~squareMaps.bit[k];
  for (SquareMap m = (of[Bishop] | of[Queen]) & diagonal; m != 0; m &= m - 1) {
    const Square s = LowestSquare(m);
    const SquareMap bit = m & (0 - m);
    attacked |= LineReach(occupied, squareMaps.ray[s][0] | squareMaps.ray[s][3], bit) |
                LineReach(occupied, squareMaps.ray[s][1] | squareMaps.ray[s][2], bit);
  }
  for (SquareMap m = (of[Rook] | of[Queen]) & straight; m != 0; m &= m - 1)
    attacked |= StraightReach(occupied, std::countr_zero(m));
  return attacked & zone;
}

// What the pieces of two sets reach up the files over the empty squares, the first occupied square
// on each file included: an occluded fill of both sets at once, as the two lanes of a vector.
struct FilePair {
  SquareMap first, second;
};

ORVANTI_STEP FilePair NorthFills(SquareMap first, SquareMap second, SquareMap empty) {
  typedef SquareMap Lanes __attribute__((vector_size(16)));
  Lanes gen = {first, second};
  Lanes pro = {empty, empty};
  gen |= pro & (gen << 8);
  pro &= pro << 8;
  gen |= pro & (gen << 16);
  pro &= pro << 16;
  gen |= pro & (gen << 32);
  gen <<= 8;
  return FilePair{gen[0], gen[1]};
}

// What all the given rooks and queens reach along their ranks towards the h-file, by one
// subtraction: each slider's borrow runs up to the first occupied square beyond it, and the h-file
// taken as occupied stops it on the slider's rank (a slider on the h-file reaches nothing that way).
ORVANTI_STEP SquareMap EastReach(SquareMap sliders, SquareMap occupied) {
  constexpr SquareMap fileH = 0x8080808080808080ull;
  const SquareMap stops = occupied | fileH;
  return stops ^ (stops - 2 * (sliders & ~fileH));
}

// Adds the enemy pieces reached along one direction (victims) to the captures, by list slot, of the
// rook or queen that reaches each: the nearest piece on the ray back from the victim (index Back
// of squareMaps.ray; Up: its squares grow away from the victim). slots: the slots with captures.
template <int Back, bool Up>
ORVANTI_STEP void AssignStraightCaptures(SquareMap victims, SquareMap occupied,
                                         SquareMap (&captures)[MaxPiecesPerColour], unsigned& slots) {
  for (; victims != 0; victims &= victims - 1) {
    const SquareMap blockers = squareMaps.ray[LowestSquare(victims)][Back] & occupied;
    const int nearest = Up ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
    const unsigned slot = position.listSlot[squareMaps.squareOfBit[nearest]];
    const SquareMap known = (slots >> slot) & 1 ? captures[slot] : 0;
    captures[slot] = known | (victims & (0 - victims));
    slots |= 1u << slot;
  }
}

// The same, given the sliders (attackers) whose ray of index Ray of squareMaps.ray meets an enemy
// piece first: that piece is the nearest on it.
template <int Ray, bool Up>
ORVANTI_STEP void AssignStraightVictims(SquareMap attackers, SquareMap occupied,
                                        SquareMap (&captures)[MaxPiecesPerColour], unsigned& slots) {
  for (; attackers != 0; attackers &= attackers - 1) {
    const Square from = LowestSquare(attackers);
    const SquareMap blockers = squareMaps.ray[from][Ray] & occupied;
    const int nearest = Up ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
    const unsigned slot = position.listSlot[from];
    const SquareMap known = (slots >> slot) & 1 ? captures[slot] : 0;
    captures[slot] = known | SquareMap{1} << nearest;
    slots |= 1u << slot;
  }
}

// The place of a king step in the order of the king's moves (straight steps, then diagonal ones),
// by the step in square bits plus 9.
struct KingStepPlaces {
  uint8_t place[19];
};

constexpr KingStepPlaces MakeKingStepPlaces() {
  KingStepPlaces t{};
  for (int d = 0; d < 8; ++d) {
    const int step = d < 4 ? straightSteps[d] : diagonalSteps[d - 4];
    const int rank = step > 8 ? 1 : step < -8 ? -1 : 0;
    t.place[8 * rank + (step - 16 * rank) + 9] = static_cast<uint8_t>(d);
  }
  return t;
}

constexpr KingStepPlaces kingStepPlaces = MakeKingStepPlaces();

// The king's steps onto free (squares of its steps), in the order of the king's moves. Mostly one
// step at most is free, which needs no order; two are put in order by their places.
ORVANTI_STEP void AppendKingSteps(Generation& g, Square k, SquareMap free) {
  if ((free & (free - 1)) == 0) {
    if (free == 0) return;
    const Square to = LowestSquare(free);
    AppendLanding(g, true, k, to, position.board[to]);
    return;
  }
  const SquareMap rest = free & (free - 1);
  if ((rest & (rest - 1)) == 0) {
    const int b = BitOf(k);
    const int low = std::countr_zero(free), high = std::countr_zero(rest);
    const bool swap = kingStepPlaces.place[low - b + 9] > kingStepPlaces.place[high - b + 9];
    const Square first = squareMaps.squareOfBit[swap ? high : low];
    const Square second = squareMaps.squareOfBit[swap ? low : high];
    AppendLanding(g, true, k, first, position.board[first]);
    AppendLanding(g, true, k, second, position.board[second]);
    return;
  }
  for (int d = 0; d < 4; ++d) {
    const Square to = tables.straightRays[k][d][0];  // 0, a border cell without a bit, at the edge
    AppendLanding(g, (free & squareMaps.bit[to]) != 0, k, to, position.board[to]);
  }
  for (int d = 0; d < 4; ++d) {
    const Square to = tables.diagonalRays[k][d][0];
    AppendLanding(g, (free & squareMaps.bit[to]) != 0, k, to, position.board[to]);
  }
}

// The king's steps and castlings, out of check (the evasions write the king's steps themselves).
// Whether a square is attacked with the king lifted is read from one set, computed only when a
// step or a castling has squares to test: the steps not onto own pieces, f and g for short
// castling when they are empty, d and c for long castling when d, c and b are.
ORVANTI_STEP void GenerateKingMoves(Generation& g, Square k) {
  assert(checks.checkCount == 0);
  const SquareMap lifted = squareMaps.bit[k];
  const SquareMap occupied = (position.colourMap[White] | position.colourMap[Black]) & ~lifted;
  const SquareMap steps = squareMaps.king[k] & ~position.colourMap[g.side];
  const uint8_t rights = history.castlingRights[history.gamePly];
  const int home = g.side == White ? 0 : 56;  // the bit of a1 or a8
  constexpr SquareMap fg = 0x60, dc = 0x0C, dcb = 0x0E;
  const SquareMap shortPath =
      (rights & ShortCastleRight(g.side)) && (occupied & (fg << home)) == 0 ? fg << home : 0;
  const SquareMap longPath =
      (rights & LongCastleRight(g.side)) && (occupied & (dcb << home)) == 0 ? dc << home : 0;
  const SquareMap zone = steps | shortPath | longPath;
  if (zone == 0) return;
  const SquareMap attacked = AttackedInZone(g, k, zone);
  AppendKingSteps(g, k, steps & ~attacked);
  const int e = g.side == White ? 37 : 149;  // e1, e8
  if (shortPath != 0 && (shortPath & attacked) == 0)
    Append(g, static_cast<Square>(e), static_cast<Square>(e + 2), 0, 0, CastleShort);
  if (longPath != 0 && (longPath & attacked) == 0)
    Append(g, static_cast<Square>(e), static_cast<Square>(e - 2), 0, 0, CastleLong);
}

ORVANTI_STEP void GenerateKingCaptures(Generation& g, Square k) {
  position.board[k] = 0;
  for (int d = 0; d < 4; ++d) {
    const Square t = tables.straightRays[k][d][0];
    if (IsEnemy(g, position.board[t]) && !IsAttacked(t, g.enemy, checks.enemyAttackers))
      Append(g, k, t, position.board[t], 0, Capture);
  }
  for (int d = 0; d < 4; ++d) {
    const Square t = tables.diagonalRays[k][d][0];
    if (IsEnemy(g, position.board[t]) && !IsAttacked(t, g.enemy, checks.enemyAttackers))
      Append(g, k, t, position.board[t], 0, Capture);
  }
  position.board[k] = static_cast<PieceCode>(g.side | King);
}

// The checker is a pawn that has just advanced two squares: own pawns beside it take it en passant.
ORVANTI_STEP void GenerateEnPassantOfChecker(Generation& g, const Checker& checker) {
  const Square c = checker.square;
  const Square e = g.enPassant;
  if (e == NoEnPassant || e != (g.side == White ? c + 16 : c - 16)) return;
  const PieceCode ownPawn = static_cast<PieceCode>(g.side | Pawn);
  const Square beside[2] = {static_cast<Square>(c + 1), static_cast<Square>(c - 1)};
  for (const Square q : beside)
    if (position.board[q] == ownPawn && MayMoveAlong(checks.pinDirection[q], e - q))
      Append(g, q, e, position.board[c], 0, EnPassant | Capture);
}

// Pawn captures of the checker from the capture direction i on, starting with the pawn on q.
ORVANTI_STEP void GeneratePawnCapturesOfChecker(Generation& g, int i, Square q, const Checker& checker) {
  const Square c = checker.square;
  const PieceCode ownPawn = static_cast<PieceCode>(g.side | Pawn);
  for (;;) {
    if (MayMoveAlong(checks.pinDirection[q], c - q)) {
      if (RankOf(q) == g.seventhRank)
        AppendPromotions(g, q, c, position.board[c], Promotion | Capture);
      else
        Append(g, q, c, position.board[c], 0, Capture);
    }
    do {
      ++i;
    } while (i < 2 && (pawnCaptureSteps[g.enemy][i] == -checker.direction ||
                       position.board[tables.pawnCaptures[g.enemy][c][i]] != ownPawn));
    if (i >= 2) break;
    q = tables.pawnCaptures[g.enemy][c][i];
  }
  GenerateEnPassantOfChecker(g, checker);
}

// An own slider of the kind Sliders that reaches target along ray D of the kind's rays from it
// (none along the step skipStep): the first piece on the ray, found from the square sets.
template <PieceCode Sliders, int D>
ORVANTI_STEP void GenerateSliderOnto(Generation& g, Square target, int skipStep, SquareMap own, SquareMap occupied,
                                     PieceCode captured, uint8_t kind) {
  constexpr const int16_t (&steps)[4] = Sliders == BishopOrQueen ? diagonalSteps : straightSteps;
  constexpr int step = steps[D];
  const SquareMap ray = squareMaps.ray[target][FirstRayOf(Sliders) + D];
  if (step == skipStep || (ray & own) == 0) return;
  // The ray holds an own slider, so a blocker: the bit scan needs no test for an empty set.
  const SquareMap blockers = ray & occupied;
  const Square q = squareMaps.squareOfBit[step > 0 ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers)];
  if (IsPieceOf(position.board[q], Sliders, g.side) && MayMoveAlong(checks.pinDirection[q], step))
    Append(g, q, target, captured, 0, kind);
}

// Own sliders of the kind that reach target along the rays from it, skipping the step skipStep;
// only rays with such a slider on them are looked at, none when the lines through target hold none.
template <PieceCode Sliders>
ORVANTI_STEP void GenerateSlidersOnto(Generation& g, Square target, int skipStep, PieceCode captured, uint8_t kind) {
  const SquareMap own = PiecesOf(g.side, Sliders);
  const SquareMap lines = Sliders == BishopOrQueen ? squareMaps.diagonalLines[target] : squareMaps.straightLines[target];
  const SquareMap onLines = lines & own;
  if (onLines == 0) return;
  const SquareMap occupied = position.colourMap[White] | position.colourMap[Black];
  if ((onLines & (onLines - 1)) == 0) {
    // One slider on the lines, so no order to keep: it reaches target with nothing between.
    const int t = BitIndex(target);
    const int b = std::countr_zero(onLines);
    if ((analysisTables.between.squares[t][b] & occupied) != 0) return;
    const int step = analysisTables.rayScan.step[analysisTables.between.ray[t][b]];
    const Square q = squareMaps.squareOfBit[b];
    if (step != skipStep && MayMoveAlong(checks.pinDirection[q], step)) Append(g, q, target, captured, 0, kind);
    return;
  }
  GenerateSliderOnto<Sliders, 0>(g, target, skipStep, own, occupied, captured, kind);
  GenerateSliderOnto<Sliders, 1>(g, target, skipStep, own, occupied, captured, kind);
  GenerateSliderOnto<Sliders, 2>(g, target, skipStep, own, occupied, captured, kind);
  GenerateSliderOnto<Sliders, 3>(g, target, skipStep, own, occupied, captured, kind);
}

// Own unpinned knights that reach target.
ORVANTI_STEP void GenerateKnightsOnto(Generation& g, Square target, PieceCode captured, uint8_t kind) {
  const PieceCode ownKnight = static_cast<PieceCode>(g.side | Knight);
  const SquareMap knights = squareMaps.knight[target] & position.pieceMap[ownKnight];
  if (knights == 0) return;
  if ((knights & (knights - 1)) == 0) {  // one knight: no order to keep
    const Square q = LowestSquare(knights);
    if (checks.pinDirection[q] == 0) Append(g, q, target, captured, 0, kind);
    return;
  }
  for (const Square* t = tables.knightTargets[target]; *t != 0; ++t)
    if (position.board[*t] == ownKnight && checks.pinDirection[*t] == 0)
      Append(g, *t, target, captured, 0, kind);
}

ORVANTI_STEP void GenerateCheckerCaptures(Generation& g, const Checker& checker) {
  const Square c = checker.square;
  const int dir = checker.direction;
  const PieceCode code = position.board[c];
  const PieceCode ownPawn = static_cast<PieceCode>(g.side | Pawn);
  int i = 0;
  // Mostly no own pawn attacks the checker (none can stand on the king's side of it).
  if (squareMaps.pawnCaptures[g.enemy][c] & position.pieceMap[ownPawn])
    for (; i < 2; ++i) {
      if (pawnCaptureSteps[g.enemy][i] == -dir) continue;
      const Square q = tables.pawnCaptures[g.enemy][c][i];
      if (position.board[q] == ownPawn) {
        GeneratePawnCapturesOfChecker(g, i, q, checker);
        break;
      }
    }
  else
    i = 2;
  if (i == 2) GenerateEnPassantOfChecker(g, checker);
  GenerateKnightsOnto(g, c, code, Capture);
  GenerateSlidersOnto<BishopOrQueen>(g, c, -dir, code, Capture);
  GenerateSlidersOnto<RookOrQueen>(g, c, -dir, code, Capture);
}

// A pawn step onto b, the single step or the two-square advance from the start rank.
ORVANTI_STEP void GeneratePawnBlock(Generation& g, Square b) {
  Square e = tables.pawnPushes[g.enemy][b].one;
  uint8_t kind = 0;
  if (position.board[e] == 0 && RankOf(e) == (g.side == White ? 3 : 6)) {
    e = tables.pawnPushes[g.enemy][e].one;
    kind = DoublePush;
  }
  if (position.board[e] != (g.side | Pawn) || !MayMoveAlong(checks.pinDirection[e], 16)) return;
  if (RankOf(e) == g.seventhRank)
    AppendPromotions(g, e, b, 0, Promotion);
  else
    Append(g, e, b, 0, 0, kind);
}

// Moves onto b, an empty square between the king and a sliding checker.
ORVANTI_STEP void GenerateBlocks(Generation& g, Square b) {
  GeneratePawnBlock(g, b);
  GenerateKnightsOnto(g, b, 0, 0);
  GenerateSlidersOnto<BishopOrQueen>(g, b, 0, 0, 0);
  GenerateSlidersOnto<RookOrQueen>(g, b, 0, 0, 0);
}

// By the king's bit: the squares of the knights and kings that reach a square around it, and of
// the sliders whose diagonal or straight lines pass through one.
struct KingZone {
  SquareMap knights, kings, diagonals, straights;
};
struct KingZoneTable {
  KingZone of[64];
};

constexpr KingZoneTable MakeKingZoneTable() {
  KingZoneTable table{};
  for (int k = 0; k < BoardCells; ++k) {
    if (!IsPlayingSquare(k)) continue;
    KingZone& zone = table.of[BitOf(static_cast<Square>(k))];
    for (int z = 0; z < BoardCells; ++z) {
      if (!IsPlayingSquare(z) || (squareMaps.king[k] & squareMaps.bit[z]) == 0) continue;
      zone.knights |= squareMaps.knight[z];
      zone.kings |= squareMaps.king[z];
      zone.diagonals |= squareMaps.diagonalLines[z];
      zone.straights |= squareMaps.straightLines[z];
    }
  }
  return table;
}

constexpr KingZoneTable kingZones = MakeKingZoneTable();

// The squares the enemy attacks with the king of the side off the board, as far as they matter to
// the king's steps onto zone: every pawn, knight and king near it, and of the sliders whose lines
// pass through zone the squares of zone they reach. From the square sets, the king's square taken
// out of the occupied ones.
ORVANTI_STEP SquareMap AttackedAroundKing(const Generation& g, SquareMap zone, int kingBit) {
  constexpr SquareMap fileA = 0x0101010101010101ull, fileH = fileA << 7;
  const SquareMap* of = position.pieceMap + g.enemy;
  const SquareMap occupied = (position.colourMap[White] | position.colourMap[Black]) & ~squareMaps.bit[g.king];
  // Only the pieces that reach a square around the king are looked at (a pawn that does stands
  // within two steps of the king, as a king that does).
  const KingZone& near = kingZones.of[kingBit];
  SquareMap attacked = 0;
  if (const SquareMap pawns = of[Pawn] & near.kings; pawns != 0)
    attacked = g.enemy == White ? ((pawns << 9) & ~fileA) | ((pawns << 7) & ~fileH)
                                : ((pawns >> 7) & ~fileA) | ((pawns >> 9) & ~fileH);
  for (SquareMap m = of[Knight] & near.knights; m != 0; m &= m - 1) attacked |= squareMaps.knight[LowestSquare(m)];
  for (SquareMap m = of[King] & near.kings; m != 0; m &= m - 1) attacked |= squareMaps.king[LowestSquare(m)];
  // A slider attacks the squares of zone on its lines with nothing between (the king lifted).
  const SquareMap (&between)[64][64] = analysisTables.between.squares;
  for (SquareMap m = (of[Bishop] | of[Queen]) & near.diagonals; m != 0; m &= m - 1) {
    const int b = std::countr_zero(m);
    for (SquareMap z = squareMaps.diagonalLines[squareMaps.squareOfBit[b]] & zone; z != 0; z &= z - 1)
      if ((between[std::countr_zero(z)][b] & occupied) == 0) attacked |= z & (0 - z);
  }
  for (SquareMap m = (of[Rook] | of[Queen]) & near.straights; m != 0; m &= m - 1) {
    const int b = std::countr_zero(m);
    for (SquareMap z = squareMaps.straightLines[squareMaps.squareOfBit[b]] & zone; z != 0; z &= z - 1)
      if ((between[std::countr_zero(z)][b] & occupied) == 0) attacked |= z & (0 - z);
  }
  return attacked;
}

// The king's steps in the order the evasions write them (straightSteps, then diagonalSteps):
// step[i], the i-th step; order[index], the steps of a window of the free squares around the king
// (bits 0 to 8 for the files left, same, right of the rank below, the king's rank and the rank
// above), bit i for step[i].
struct KingStepTable {
  int16_t step[8];
  uint8_t order[512];
};

constexpr KingStepTable MakeKingStepTable() {
  KingStepTable table{};
  for (int i = 0; i < 8; ++i) table.step[i] = i < 4 ? straightSteps[i] : diagonalSteps[i - 4];
  for (int index = 0; index < 512; ++index)
    for (int i = 0; i < 8; ++i) {
      const int step = table.step[i];
      const int file = (step % 16 + 16 + 1) % 16 - 1;  // -1, 0 or 1
      const int rank = (step - file) / 16;
      if (index & (1 << (3 * (rank + 1) + file + 1))) table.order[index] |= static_cast<uint8_t>(1 << i);
    }
  return table;
}

constexpr KingStepTable kingSteps = MakeKingStepTable();

// The king's steps out of check, in the order of the king's moves: onto an empty square or an
// enemy piece that the enemy does not attack once the king has left its square.
ORVANTI_STEP void GenerateKingEvasions(Generation& g) {
  const Square k = g.king;
  const SquareMap steps = squareMaps.king[k] & ~position.colourMap[g.side];
  if (steps == 0) return;
  const int kingBit = BitIndex(k);
  const SquareMap free = steps & ~AttackedAroundKing(g, steps, kingBit);
  if (free == 0) return;
  // Mostly one step at most is left, which needs no order.
  if ((free & (free - 1)) == 0) {
    const Square to = LowestSquare(free);
    AppendLanding(g, true, k, to, position.board[to]);
    return;
  }
  // Turned so that the king's square lands on bit 9, the free squares fill a window of three
  // ranks of three bits; the table puts them into the order of the steps.
  const SquareMap window = std::rotl(free, (9 - kingBit) & 63);
  const unsigned index = static_cast<unsigned>((window & 7) | ((window >> 5) & 0x38) | ((window >> 10) & 0x1C0));
  for (unsigned order = kingSteps.order[index]; order != 0; order &= order - 1) {
    const Square to = static_cast<Square>(k + kingSteps.step[std::countr_zero(order)]);
    AppendLanding(g, true, k, to, position.board[to]);
  }
}

// The evasions KeepEvasions wrote aside, with the block's spare room for the last step's writes.
thread_local constinit Move keptEvasions[MoveBlockCapacity + MoveBlockSpare];

// The moves out of check, written from g.next on (copied when kept for this analysis). Returns
// where the list ends, or nullptr (after the report) when there are more checkers than a king can
// face. Takes the call state by value, so the callers' copies stay in registers.
[[gnu::noinline]] Move* WriteEvasions(Generation g);

ORVANTI_STEP Move* GenerateEvasions(Generation g) {
  if (checks.keptEvasions >= 0) {
    // Copied four moves at a time: an evasion list stays far below the capacity, so the kept list
    // and the block both have room for the last group's moves beyond the count.
    const int n = checks.keptEvasions;
    static_assert(MoveBlockSpare >= 3);
    for (int i = 0; i < n; i += 4) std::memcpy(static_cast<void*>(g.next + i), keptEvasions + i, 4 * sizeof(Move));
    return g.next + n;
  }
  return WriteEvasions(g);
}

// The evasions written anew, out of line: the copy above needs none of its register saves.
Move* WriteEvasions(Generation g) {
  if (checks.checkCount == 1) {
    const Checker checker = checks.checkers[0];
    GenerateCheckerCaptures(g, checker);
    const int dir = checker.direction;
    if (dir != 0)
      for (int b = g.king + dir; b != checker.square && position.board[b] == 0 && !Full(g); b += dir)
        GenerateBlocks(g, static_cast<Square>(b));
    if (Full(g)) return g.next;
  } else if (checks.checkCount != 2) {
    ReportTimesInCheck();
    return nullptr;
  }
  // The king's steps, written by one copy of the code for one checker or two.
  GenerateKingEvasions(g);
  return g.next;
}

#undef ORVANTI_STEP

}  // namespace

namespace {

// Every move out of check, in piece-list order, for the side Side: one copy for each side, so the
// side's steps, ranks and table rows are constants. MayRunFull: the list is tested for running
// full before each piece (else the side cannot have enough moves to fill it).
template <uint8_t Side, bool MayRunFull>
[[gnu::always_inline]] inline void GenerateOutOfCheck(Generation& g) {
  g.side = Side;
  g.enemy = Side ^ 1;
  g.seventhRank = Side == White ? 7 : 2;
  const SquareMap pawns = position.pieceMap[Side | Pawn];
  const SquareMap capturingPawns = CapturingPawns(Side, pawns, PawnCaptureTargets(g));
  // The pawns with the square ahead empty, those on the start rank with both squares ahead
  // empty, and those on the rank they promote from (which, like pinned pawns, are generated cell
  // by cell as before).
  const SquareMap empty = ~(position.colourMap[White] | position.colourMap[Black]);
  constexpr bool white = Side == White;
  const SquareMap pushing = pawns & (white ? empty >> 8 : empty << 8);
  const SquareMap doublePushing =
      pushing & (white ? (empty >> 16) & (SquareMap{0xFF} << 8) : (empty << 16) & (SquareMap{0xFF} << 48));
  // Pinned, promoting or next to the en-passant square: generated cell by cell.
  SquareMap special = pawns & (checks.pinned | (white ? SquareMap{0xFF} << 48 : SquareMap{0xFF} << 8));
  if (g.enPassant != NoEnPassant) special |= CapturingPawns(Side, pawns, squareMaps.bit[g.enPassant]);
  constexpr int ahead = white ? 16 : -16;
  const int n = position.pieceCount[Side];
  for (int i = 0; i < n && !(MayRunFull && Full(g)); ++i) {
    const Square from = position.pieceList[Side][i].square;
    const PieceCode piece = position.pieceList[Side][i].piece;
    const std::size_t cell = from;  // a 64-bit index for the tables by cell
    // A piece carries exactly one type bit; a queen takes both slider steps.
    if (piece & Pawn) {
      const SquareMap bit = squareMaps.bit[cell];
      if (special & bit) {
        GeneratePawnMoves(g, from, (capturingPawns & bit) != 0);
      } else {
        // Unpinned, not promoting, no en passant: the steps read from the sets, in the same order.
        // A step's word is from in both square fields plus the step in the destination's.
        const uint64_t both = uint64_t{from} * 0x10001;
        const uint64_t one = both + (uint64_t(int64_t{ahead}) << 16);
        const uint64_t two = both + (uint64_t(int64_t{2 * ahead}) << 16) + (uint64_t{DoublePush} << 48);
        std::memcpy(static_cast<void*>(g.next), &one, sizeof one);
        g.next += (pushing & bit) != 0;
        std::memcpy(static_cast<void*>(g.next), &two, sizeof two);
        g.next += (doublePushing & bit) != 0;
        if (capturingPawns & bit) {
          // Only enemy pieces to take, each kept by its cell.
          AppendJump<pawnCaptureSteps[Side][0], true>(g, from, both);
          AppendJump<pawnCaptureSteps[Side][1], true>(g, from, both);
        }
      }
    } else if (piece & Knight) {
      if (checks.pinDirection[cell] == 0) GenerateKnightMoves(g, from);
    } else if (piece & King) {
      GenerateKingMoves(g, from);
    } else if (checks.pinDirection[cell] == 0) {
      // Unpinned: every ray open.
      const uint64_t both = uint64_t{from} * 0x10001;
      if (piece & BishopOrQueen) AppendSliderWalks<0>(g, from, both, 0xFF);
      if (piece & RookOrQueen) AppendSliderWalks<4>(g, from, both, 0xFF);
    } else {
      const unsigned movable = MovableRays(from);
      const uint64_t both = uint64_t{from} * 0x10001;
      if (piece & BishopOrQueen) AppendSliderWalks<0>(g, from, both, movable);
      if (piece & RookOrQueen) AppendSliderWalks<4>(g, from, both, movable);
    }
  }
}

// A side with more than two queens, which may fill a list: out of line, as it hardly ever plays.
template <uint8_t Side>
[[gnu::noinline]] Move* GenerateWithManyQueens(Generation g) {
  GenerateOutOfCheck<Side, true>(g);
  return g.next;
}

// Most moves a piece keeps: a queen 27, a rook 14, a bishop 13, a pawn 12 (four promotions onto
// each of three squares), a king 10 (castlings included), a knight 8. With two queens at most a
// side cannot fill a list.
static_assert(2 * 27 + (MaxPiecesPerColour - 2) * 14 <= MoveBlockCapacity);

}  // namespace

void GenerateMoves(Move*& list, int& count) {
  FindChecksAndPins();
  Move* const block = AcquireMoveBlock();
  Generation g = StartCall(block);
  if (checks.checkCount == 0) {
    const SquareMap queens = position.pieceMap[g.side | Queen];
    const SquareMap others = queens & (queens - 1);
    if ((others & (others - 1)) != 0)
      g.next = g.side == White ? GenerateWithManyQueens<White>(g) : GenerateWithManyQueens<Black>(g);
    else if (g.side == White)
      GenerateOutOfCheck<White, false>(g);
    else
      GenerateOutOfCheck<Black, false>(g);
  } else {
    Move* const end = GenerateEvasions(g);
    if (end == nullptr) {
      CommitMoveBlock(block, 0);  // no list and no counting
      count = 0;
      return;
    }
    g.next = end;
  }
  HandOut(block, g, list, count);
}

namespace {

// GenerateTacticalMoves out of check, for the side to move Side: every side test is then settled
// at compile time.
template <uint8_t Side>
[[gnu::noinline]] void GenerateTacticalCaptures(Move*& list, int& count) {
  Move* const block = AcquireMoveBlock();
  Generation g = StartCall(block);
  assert(g.side == Side);
  g.side = Side;
  g.enemy = Side ^ 1;
  g.seventhRank = Side == White ? 7 : 2;
  {
    // Only the pieces that may have a capture or promotion are visited, in list order: their
    // list slots as a bit set. The others would write nothing.
    const SquareMap enemies = checks.enemyAttackers.map;
    const SquareMap occupied = position.colourMap[White] | position.colourMap[Black];
    const SquareMap* own = position.pieceMap + g.side;
    unsigned slots = 0;
    for (SquareMap m = TacticalPawns(g.side, own[Pawn], PawnCaptureTargets(g)); m != 0; m &= m - 1)
      slots |= SlotBit(m);
    // A knight is visited only with an enemy piece on one of its jumps. Each visit test adds its
    // slot bit times the test's outcome, so no branch depends on the pieces' places.
    for (SquareMap m = own[Knight]; m != 0; m &= m - 1)
      slots |= SlotBitIf(m, (squareMaps.knight[LowestSquare(m)] & enemies) != 0);
    // The king, on its known square; more kings (from the editor) one by one.
    if (own[King] == squareMaps.bit[g.king]) {
      slots |= unsigned{(squareMaps.king[g.king] & enemies) != 0} << position.listSlot[g.king];
    } else {
      for (SquareMap m = own[King]; m != 0; m &= m - 1)
        slots |= SlotBitIf(m, (squareMaps.king[LowestSquare(m)] & enemies) != 0);
    }
    for (SquareMap m = own[Bishop] | own[Queen]; m != 0; m &= m - 1)
      slots |= SlotBitIf(m, (squareMaps.diagonalLines[LowestSquare(m)] & enemies) != 0);
    // A rook or queen is visited only when it reaches an enemy piece along its file or rank. What
    // all of them reach is found at once from the square sets, each enemy piece reached given to
    // the slider that reaches it, and kept for the visit by list slot (for the slots in
    // straightSlots only).
    SquareMap straightCaptures[MaxPiecesPerColour];
    unsigned straightSlots = 0;
    {
      const SquareMap sliders = own[Rook] | own[Queen];
      const SquareMap empty = ~occupied;
      // Up the files the enemy pieces the sliders reach; down them, from the sliders that are the
      // first piece above an enemy piece. Both fills at once.
      const FilePair up = NorthFills(sliders, enemies, empty);
      AssignStraightCaptures<5, false>(up.first & enemies, occupied, straightCaptures, straightSlots);
      AssignStraightVictims<5, false>(up.second & sliders, occupied, straightCaptures, straightSlots);
      AssignStraightCaptures<7, false>(EastReach(sliders, occupied) & enemies, occupied, straightCaptures,
                                       straightSlots);
      // Towards the a-file, from the sliders that are the first piece beyond an enemy piece on its
      // rank.
      AssignStraightVictims<7, false>(EastReach(enemies, occupied) & sliders, occupied, straightCaptures,
                                      straightSlots);
      slots |= straightSlots;
    }
    // No piece writes more than 12 captures and promotions (a pawn: four promotions on each of
    // three squares), so the list cannot run full: no test for it.
    static_assert(MaxPiecesPerColour * 12 <= MoveBlockCapacity);
    for (; slots != 0; slots &= slots - 1) {
      const PieceSlot slot = position.pieceList[g.side][std::countr_zero(slots)];
      const Square from = slot.square;
      const PieceCode piece = slot.piece;
      if (piece & (BishopOrQueen | Rook)) {
        if (checks.pinDirection[from] == 0) {
          // Unpinned: every ray open, and the straight captures found by the visit test.
          if (piece & BishopOrQueen) GenerateSliderCaptures<0>(g, from, 0xFF, occupied, enemies);
          if ((piece & RookOrQueen) && (straightSlots & slots & (0 - slots)) != 0)
            AppendSliderCaptures<4>(g, from, straightCaptures[std::countr_zero(slots)]);
        } else {
          const unsigned movable = MovableRays(from);
          if (piece & BishopOrQueen) GenerateSliderCaptures<0>(g, from, movable, occupied, enemies);
          if (piece & RookOrQueen) GenerateSliderCaptures<4>(g, from, movable, occupied, enemies);
        }
      } else if (piece & Pawn) {
        GeneratePawnTacticals(g, from);
      } else if (piece & Knight) {
        if (checks.pinDirection[from] == 0) GenerateKnightCaptures(g, from, enemies);
      } else {
        GenerateKingCaptures(g, from);
      }
    }
  }
  FinishCall<false>(block, g, list, count);
}

// GenerateTacticalMoves in check: the evasions.
[[gnu::noinline]] void GenerateTacticalEvasions(Move*& list, int& count) {
  Move* const block = AcquireMoveBlock();
  Generation g = StartCall(block);
  Move* const end = GenerateEvasions(g);
  if (end != nullptr) g.next = end;  // after a report the list stays empty
  FinishCall(block, g, list, count);
}

}  // namespace

// Only chooses the generator, so it needs no registers saved and hands over by a jump.
void GenerateTacticalMoves(Move*& list, int& count) {
  assert(ChecksAndPinsAreCurrent());
  if (checks.checkCount != 0) return GenerateTacticalEvasions(list, count);
  if (position.sideToMove == White) return GenerateTacticalCaptures<White>(list, count);
  return GenerateTacticalCaptures<Black>(list, count);
}

int KeepEvasions() {
  assert(ChecksAndPinsAreCurrent() && (checks.checkCount == 1 || checks.checkCount == 2));
  assert(checks.keptEvasions < 0);  // nothing kept yet for this analysis: written anew
  const int n = static_cast<int>(WriteEvasions(StartCall(keptEvasions)) - keptEvasions);
  checks.keptEvasions = static_cast<int16_t>(n);
  return n;
}

bool IsLegalMove(const Move& m) {
  Move* list = nullptr;
  int count = 0;
  GenerateMoves(list, count);
  bool legal = false;
  for (int i = 0; i < count && !legal; ++i) legal = SameMove(list[i], m);
  if (count > 0) ReleaseMoveList(list);
  return legal;
}

}  // namespace board
