#include "hash/ttable.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "board/board.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/output.h"
#include "board/process_exit.h"
#include "hash/ttstats.h"

namespace hash {

Table transposition;
thread_local constinit TtCounters ttCounters;

namespace {
constexpr uint8_t DefaultTtBits = 19;
constexpr uint8_t MinimumIndexBits = 7;  // bits 0-6 of checkWord hold the flag and the depth

void ChooseKeepMethod() {
  if (transposition.keepSwitches.useNew != 0)
    transposition.ttSettings.keepMethod = New;
  else if (transposition.keepSwitches.useBig1 != 0)
    transposition.ttSettings.keepMethod = Big1;
  else if (transposition.keepSwitches.useBigAll != 0)
    transposition.ttSettings.keepMethod = BigAll;
  else if (transposition.keepSwitches.useDeep != 0)
    transposition.ttSettings.keepMethod = Deep;
  else if (transposition.keepSwitches.useOld != 0)
    transposition.ttSettings.keepMethod = Old;
}

constexpr int ValueOffset = 16000;
constexpr int MaxStoredDepth = 31;

inline uint8_t FlagOf(uint32_t checkWord) { return static_cast<uint8_t>(checkWord & 3); }
inline int DepthOf(uint32_t checkWord) { return static_cast<int>((checkWord >> 2) & 31); }

// The index bits need no check: the slot was chosen by them.
inline bool Matches(const TtEntry& entry, const board::HashKey& key, uint8_t bits) {
  return FlagOf(entry.checkWord) != flagEmpty && KeyHiOf(entry) == key.hi && (entry.checkWord >> bits) == (key.lo >> bits);
}

// Plies from the search's root to the current position.
inline int RootDistance() {
  return static_cast<int>(board::history.gamePly) - static_cast<int>(board::history.startPly);
}

inline uint32_t PackMove(const board::Move& m) {
  const uint32_t promotion = m.promotion != 0 ? PromotionIndex(m.promotion) : 0;
  return (static_cast<uint32_t>(SquareIndex64(m.from) & 63) << 26) |
         (static_cast<uint32_t>(SquareIndex64(m.to) & 63) << 20) | (promotion << 18) |
         (static_cast<uint32_t>(KindIndex(m.kind)) << 15);
}

// The captured piece is not stored: it is read back from the board as it stands now.
inline board::Move UnpackMove(uint32_t moveValue) {
  board::Move m;
  m.from = SquareFromIndex64(static_cast<int>(moveValue >> 26));
  m.to = SquareFromIndex64(static_cast<int>((moveValue >> 20) & 63));
  m.kind = kindFromIndex[(moveValue >> 15) & 7];
  const uint8_t side = board::position.sideToMove;
  if (m.kind & board::Promotion) m.promotion = promotionFromIndex[(moveValue >> 18) & 3] | side;
  if (m.kind & board::Capture)
    m.captured = (m.kind & board::EnPassant)
                     ? static_cast<board::PieceCode>(board::Pawn | board::Opponent(side))
                     : board::position.board[m.to];
  return m;
}

inline TtAnswer Answer(const TtEntry& entry) {
  int value = static_cast<int>(entry.moveValue & 0x7FFF) - ValueOffset;
  if (value >= board::MateThreshold) value -= RootDistance();
  else if (value <= -board::MateThreshold) value += RootDistance();
  return TtAnswer{true, DepthOf(entry.checkWord), FlagOf(entry.checkWord), static_cast<int16_t>(value),
                  UnpackMove(entry.moveValue), entry.nodes};
}

inline TtAnswer Miss() { return TtAnswer{false, -1, flagEmpty, 0, board::Move{}, 0}; }

// Whether a newcomer takes the slot of another position under the Deep and Big keep methods.
inline bool NewcomerWins(const TtEntry& old, int depth, uint32_t nodes) {
  switch (transposition.ttSettings.keepMethod) {
    case Deep: return depth >= DepthOf(old.checkWord);
    case Big1:
    case BigAll: return nodes >= old.nodes;
    default: return false;
  }
}

// Every word zeroed, word 0 (the flag) included. A table of 2 MB or more starts on a 2 MB boundary
// and is offered to the system for large pages: probes land all over the table, and with small
// pages most of them would first miss the processor's address cache. Memory from std::malloc or
// std::aligned_alloc, so std::free releases either kind.
void* AllocateZeroed(size_t bytes) {
  constexpr size_t LargePage = size_t{2} << 20;
  if (bytes < LargePage) return std::calloc(bytes, 1);
  const size_t rounded = (bytes + LargePage - 1) & ~(LargePage - 1);
  void* memory = std::aligned_alloc(LargePage, rounded);
  if (memory == nullptr) return nullptr;
#ifdef MADV_HUGEPAGE
  madvise(memory, rounded, MADV_HUGEPAGE);  // a hint: refused, the table works as it is
#endif
  std::memset(memory, 0, bytes);
  return memory;
}
}  // namespace

void RequestTableBits(uint8_t bits) { transposition.requestedTtBits = bits; }

void InitTranspositionTable() {
  transposition.ttSettings.transpo = transposition.ttSettings.ref = transposition.ttSettings.twoLevelTable =
      1;
  transposition.ttSettings.ttValue = transposition.ttSettings.ttMove = transposition.ttSettings.useFlag =
      transposition.ttSettings.timeStamp = 1;
  transposition.ttSettings.nrTtBits =
      transposition.requestedTtBits != 0 ? transposition.requestedTtBits : DefaultTtBits;
  if (transposition.maxTtBits != 0 && transposition.ttSettings.nrTtBits > transposition.maxTtBits)
    transposition.ttSettings.nrTtBits = transposition.maxTtBits;
  transposition.ttSettings.ageLimit = 720;
  ChooseKeepMethod();
  ShowTableDefaults();
  ShowTableSettings();
  if (transposition.ttSettings.transpo) {
    const unsigned long entries = 1UL << transposition.ttSettings.nrTtBits;
    board::Note("Initializing transposition table (%lu entries * %d)", entries, static_cast<int>(sizeof(TtEntry)));
    board::Note(" --> %lu bytes", entries * sizeof(TtEntry));
    board::FlushOutput();
    AllocateTable();
    board::Note("\n");
  }
  if (transposition.ttSettings.twoLevelTable) --transposition.ttSettings.nrTtBits;
  transposition.slotMask = (1U << transposition.ttSettings.nrTtBits) - 1;
  if (transposition.ttSettings.nrTtBits < MinimumIndexBits) {
    board::Note("\nERROR: nrTtBits must be at least %d.\n", MinimumIndexBits);
    board::ExitEngine(1);
  }
}

void AllocateTable() {
  std::free(transposition.table);
  transposition.table = nullptr;
  transposition.tableEntries = 0;
  const uint32_t entries = 1U << transposition.ttSettings.nrTtBits;
  transposition.table = static_cast<TtEntry*>(AllocateZeroed(size_t{entries} * sizeof(TtEntry)));
  if (transposition.table == nullptr) board::ExitOnRefusedAllocation();
  transposition.tableEntries = entries;
}

void ClearTable() {
  // An all-zero entry is an empty one (flag 0), as calloc leaves it.
  static_assert(std::is_trivially_copyable_v<TtEntry>);
  if (transposition.table != nullptr)
    std::memset(static_cast<void*>(transposition.table), 0, transposition.tableEntries * sizeof(TtEntry));
}

TtAnswer ProbeOccupiedSlot(uint32_t index) {
  const board::HashKey& key = board::history.hashKeys[board::history.gamePly];
  const uint8_t bits = transposition.ttSettings.nrTtBits;
  // Read again word by word: another thread may have stored into the slot since its flag was read.
  const TtEntry first = LoadEntry(transposition.table[index]);
  if (FlagOf(first.checkWord) == flagEmpty) return Miss();
  if (Matches(first, key, bits)) {
    ++ttCounters.ttHits;
    return Answer(first);
  }
  if (!transposition.ttSettings.twoLevelTable) return Miss();
  const TtEntry second = LoadEntry(transposition.table[index + (1U << bits)]);
  ++ttCounters.ttReads;
  if (!Matches(second, key, bits)) return Miss();
  ++ttCounters.ttHits;
  return Answer(second);
}

void StoreEntry(const board::Move& best, int16_t value, int depth, uint8_t flag, uint32_t nodes) {
  if (!transposition.ttSettings.transpo) return;
  ++ttCounters.ttWrites;
  // Mate scores are kept as distance from this position, so they hold wherever it is met again.
  int stored = value;
  if (stored >= board::MateThreshold) stored += RootDistance();
  else if (stored <= -board::MateThreshold) stored -= RootDistance();

  const board::HashKey& key = board::history.hashKeys[board::history.gamePly];
  const uint8_t bits = transposition.ttSettings.nrTtBits;
  const uint32_t indexMask = (1U << bits) - 1;
  const int keptDepth = depth < 0 ? 0 : depth > MaxStoredDepth ? MaxStoredDepth : depth;
  TtEntry entry{(key.lo & ~indexMask) | (static_cast<uint32_t>(keptDepth) << 2) | (flag & 3U), 0,
                PackMove(best) | (static_cast<uint32_t>(stored + ValueOffset) & 0x7FFF), nodes,
                static_cast<uint32_t>(board::history.startPly & 0xFF)};
  entry.keyLock = key.hi ^ FoldedWords(entry);

  const uint32_t index = key.lo & indexMask;
  TtEntry& firstSlot = transposition.table[index];
  const TtEntry first = LoadEntry(firstSlot);
  if (FlagOf(first.checkWord) == flagEmpty || Matches(first, key, bits)) {
    SaveEntry(firstSlot, entry);
    return;
  }
  const bool stale = transposition.ttSettings.timeStamp && IsStale(first, board::history.startPly);
  if (transposition.ttSettings.twoLevelTable) {
    // The second level holds whichever of the two loses; its previous content is dropped.
    TtEntry& secondSlot = transposition.table[index + (1U << bits)];
    if (!stale) ++ttCounters.ttCollisions;
    if (stale || NewcomerWins(first, depth, nodes)) {
      SaveEntry(secondSlot, first);  // the words as read: a mixed entry stays one
      SaveEntry(firstSlot, entry);
    } else {
      SaveEntry(secondSlot, entry);
    }
    return;
  }
  if (stale) {
    SaveEntry(firstSlot, entry);
    return;
  }
  ++ttCounters.ttCollisions;
  const bool exactOverBound =
      transposition.ttSettings.useFlag && flag == flagExact && FlagOf(first.checkWord) != flagExact;
  if (exactOverBound || transposition.ttSettings.keepMethod == New || NewcomerWins(first, depth, nodes))
    SaveEntry(firstSlot, entry);
}

bool StoredMoveIsPlausible(const board::Move& m) {
  if (m.from >= board::BoardCells || m.to >= board::BoardCells) return false;
  const uint8_t side = board::position.sideToMove;
  if (!board::IsColour(board::position.board[m.from], side)) return false;
  const board::PieceCode target = board::position.board[m.to];
  if (m.captured == 0 && target == 0) return true;
  if (m.captured != 0 && board::IsColour(target, board::Opponent(side))) return true;
  return (m.kind & board::EnPassant) && target == 0;
}

void ReportImplausibleMove(const board::Move& m, bool atRoot) {
  board::MoveText text;
  board::WriteMoveText(m, text);
  // Printed as protocol comments: an interface reads a line starting "Illegal move" as the engine
  // refusing the move it last sent.
  board::Print("# Illegal move: %s\n", text);
  if (!atRoot) board::Print("# Error (Illegal move): %s\n", text);
  ++ttCounters.ttIllegalMoves;
}

void AgeTable() {
  if (transposition.ttSettings.timeStamp) return;  // entries are then aged as they are replaced
  const int reference = board::history.gamePly;
  for (uint32_t i = 0; i < transposition.tableEntries; ++i) {
    TtEntry entry = LoadEntry(transposition.table[i]);
    if (FlagOf(entry.checkWord) == flagEmpty || !IsStale(entry, reference)) continue;
    entry.checkWord = 0;
    SaveEntry(transposition.table[i], entry);
  }
}

void ResetTranspositionTable() {
  std::free(transposition.table);
  transposition = Table{};
  ttCounters = TtCounters{};
}

}  // namespace hash
