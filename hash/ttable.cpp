#include "hash/ttable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "board/board.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/process_exit.h"
#include "hash/ttstats.h"

namespace hash {

TtSettings ttSettings;
TtEntry* table = nullptr;
uint32_t tableEntries = 0;
uint8_t requestedTtBits = 0;
bool memoryCommandAllowed = true;
KeepMethodSwitches keepSwitches;

namespace {
constexpr uint8_t DefaultTtBits = 19;
constexpr uint8_t MinimumIndexBits = 7;  // bits 0-6 of checkWord hold the flag and the depth

void ChooseKeepMethod() {
  if (keepSwitches.useNew != 0) ttSettings.keepMethod = New;
  else if (keepSwitches.useBig1 != 0) ttSettings.keepMethod = Big1;
  else if (keepSwitches.useBigAll != 0) ttSettings.keepMethod = BigAll;
  else if (keepSwitches.useDeep != 0) ttSettings.keepMethod = Deep;
  else if (keepSwitches.useOld != 0) ttSettings.keepMethod = Old;
}

constexpr int ValueOffset = 16000;
constexpr int MaxStoredDepth = 31;

inline uint8_t FlagOf(uint32_t checkWord) { return static_cast<uint8_t>(checkWord & 3); }
inline int DepthOf(uint32_t checkWord) { return static_cast<int>((checkWord >> 2) & 31); }

// The index bits need no check: the slot was chosen by them.
inline bool Matches(const TtEntry& entry, const board::HashKey& key, uint8_t bits) {
  return FlagOf(entry.checkWord) != flagEmpty && entry.keyHi == key.hi && (entry.checkWord >> bits) == (key.lo >> bits);
}

// Plies from the search's root to the current position.
inline int RootDistance() { return static_cast<int>(board::gamePly) - static_cast<int>(board::startPly); }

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
  const uint8_t side = board::sideToMove;
  if (m.kind & board::Promotion) m.promotion = promotionFromIndex[(moveValue >> 18) & 3] | side;
  if (m.kind & board::Capture)
    m.captured = (m.kind & board::EnPassant) ? static_cast<board::PieceCode>(board::Pawn | board::Opponent(side))
                                             : board::board[m.to];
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
  switch (ttSettings.keepMethod) {
    case Deep: return depth >= DepthOf(old.checkWord);
    case Big1:
    case BigAll: return nodes >= old.nodes;
    default: return false;
  }
}
}  // namespace

void RequestTableBits(uint8_t bits) { requestedTtBits = bits; }

void InitTranspositionTable() {
  ttSettings.transpo = ttSettings.ref = ttSettings.twoLevelTable = 1;
  ttSettings.ttValue = ttSettings.ttMove = ttSettings.useFlag = ttSettings.timeStamp = 1;
  ttSettings.nrTtBits = requestedTtBits != 0 ? requestedTtBits : DefaultTtBits;
  ttSettings.ageLimit = 720;
  ChooseKeepMethod();
  ShowTableDefaults();
  ShowTableSettings();
  if (ttSettings.transpo) {
    const unsigned long entries = 1UL << ttSettings.nrTtBits;
    std::printf("Initializing transposition table (%lu entries * %d)", entries, static_cast<int>(sizeof(TtEntry)));
    std::printf(" --> %lu bytes", entries * sizeof(TtEntry));
    std::fflush(stdout);
    AllocateTable();
    std::printf("\n");
  }
  if (ttSettings.twoLevelTable) --ttSettings.nrTtBits;
  if (ttSettings.nrTtBits < MinimumIndexBits) {
    std::printf("\nERROR: nrTtBits must be at least %d.\n", MinimumIndexBits);
    board::ExitEngine(1);
  }
}

void AllocateTable() {
  std::free(table);
  table = nullptr;
  tableEntries = 0;
  const uint32_t entries = 1U << ttSettings.nrTtBits;
  // calloc zeroes every word, word 0 (the flag) included.
  table = static_cast<TtEntry*>(std::calloc(entries, sizeof(TtEntry)));
  if (table == nullptr) board::ExitOnRefusedAllocation();
  tableEntries = entries;
}

void ClearTable() { std::fill(table, table + tableEntries, TtEntry{}); }

TtAnswer ProbeTable() {
  if (!ttSettings.transpo) return Miss();
  const board::HashKey& key = board::hashKeys[board::gamePly];
  const uint8_t bits = ttSettings.nrTtBits;
  const uint32_t index = key.lo & ((1U << bits) - 1);
  const TtEntry& first = table[index];
  ++ttSettings.ttReads;
  if (FlagOf(first.checkWord) == flagEmpty) return Miss();
  if (Matches(first, key, bits)) {
    ++ttSettings.ttHits;
    return Answer(first);
  }
  if (!ttSettings.twoLevelTable) return Miss();
  const TtEntry& second = table[index + (1U << bits)];
  ++ttSettings.ttReads;
  if (!Matches(second, key, bits)) return Miss();
  ++ttSettings.ttHits;
  return Answer(second);
}

void StoreEntry(const board::Move& best, int16_t value, int depth, uint8_t flag, uint32_t nodes) {
  if (!ttSettings.transpo) return;
  ++ttSettings.ttWrites;
  // Mate scores are kept as distance from this position, so they hold wherever it is met again.
  int stored = value;
  if (stored >= board::MateThreshold) stored += RootDistance();
  else if (stored <= -board::MateThreshold) stored -= RootDistance();

  const board::HashKey& key = board::hashKeys[board::gamePly];
  const uint8_t bits = ttSettings.nrTtBits;
  const uint32_t indexMask = (1U << bits) - 1;
  const int keptDepth = depth < 0 ? 0 : depth > MaxStoredDepth ? MaxStoredDepth : depth;
  const TtEntry entry{(key.lo & ~indexMask) | (static_cast<uint32_t>(keptDepth) << 2) | (flag & 3U), key.hi,
                      PackMove(best) | (static_cast<uint32_t>(stored + ValueOffset) & 0x7FFF), nodes,
                      static_cast<uint32_t>(board::startPly & 0xFF)};

  const uint32_t index = key.lo & indexMask;
  TtEntry& first = table[index];
  if (FlagOf(first.checkWord) == flagEmpty || Matches(first, key, bits)) {
    first = entry;
    return;
  }
  const bool stale = ttSettings.timeStamp && IsStale(first, board::startPly);
  if (ttSettings.twoLevelTable) {
    // The second level holds whichever of the two loses; its previous content is dropped.
    TtEntry& second = table[index + (1U << bits)];
    if (!stale) ++ttSettings.ttCollisions;
    if (stale || NewcomerWins(first, depth, nodes)) {
      second = first;
      first = entry;
    } else {
      second = entry;
    }
    return;
  }
  if (stale) {
    first = entry;
    return;
  }
  ++ttSettings.ttCollisions;
  const bool exactOverBound = ttSettings.useFlag && flag == flagExact && FlagOf(first.checkWord) != flagExact;
  if (exactOverBound || ttSettings.keepMethod == New || NewcomerWins(first, depth, nodes)) first = entry;
}

bool StoredMoveIsPlausible(const board::Move& m) {
  if (m.from >= board::BoardCells || m.to >= board::BoardCells) return false;
  const uint8_t side = board::sideToMove;
  if (!board::IsColour(board::board[m.from], side)) return false;
  const board::PieceCode target = board::board[m.to];
  if (m.captured == 0 && target == 0) return true;
  if (m.captured != 0 && board::IsColour(target, board::Opponent(side))) return true;
  return (m.kind & board::EnPassant) && target == 0;
}

void ReportImplausibleMove(const board::Move& m, bool atRoot) {
  board::MoveText text;
  board::WriteMoveText(m, text);
  // Printed as protocol comments: an interface reads a line starting "Illegal move" as the engine
  // refusing the move it last sent.
  std::printf("# Illegal move: %s\n", text);
  if (!atRoot) std::printf("# Error (Illegal move): %s\n", text);
  ++ttSettings.ttIllegalMoves;
}

void AgeTable() {
  if (ttSettings.timeStamp) return;  // entries are then aged as they are replaced
  const int reference = board::gamePly;
  for (uint32_t i = 0; i < tableEntries; ++i)
    if (FlagOf(table[i].checkWord) != flagEmpty && IsStale(table[i], reference)) table[i].checkWord = 0;
}

void ResetTranspositionTable() {
  std::free(table);
  table = nullptr;
  tableEntries = 0;
  ttSettings = TtSettings{};
  requestedTtBits = 0;
  memoryCommandAllowed = true;
  keepSwitches = KeepMethodSwitches{};
}

}  // namespace hash
