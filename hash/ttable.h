// The transposition table: entries, settings, set-up, and the move-packing maps.
#pragma once
#include <atomic>
#include <cstdint>

#include "board/make_move.h"
#include "board/types.h"

namespace hash {

// Search threads probe and store the one table at once, without locks: each word is read and
// written on its own (relaxed atomics, plain loads and stores on the machine), and the key word hi
// is stored folded with the other four words, so an entry whose words come from two different
// stores fails its key check instead of yielding another position's move or score.
struct TtEntry {
  uint32_t checkWord;  // bits 0-1 flag, 2-6 depth, nrTtBits.. the same bits of the key word lo
  uint32_t keyLock;    // the key word hi folded with the other four words (KeyHiOf)
  uint32_t moveValue;  // from 26-31, to 20-25, promotion 18-19, kind 15-17, value + 16000 in 0-14
  uint32_t nodes;
  uint32_t stamp;      // low byte of startPly of the storing search
};
static_assert(sizeof(TtEntry) == 20, "a table entry is five 32-bit words");

constexpr uint32_t FoldedWords(const TtEntry& e) { return e.checkWord ^ e.moveValue ^ e.nodes ^ e.stamp; }
// The key word hi of the position the entry's words were stored for, when they all come from one store.
constexpr uint32_t KeyHiOf(const TtEntry& e) { return e.keyLock ^ FoldedWords(e); }
// An entry of the table, its words read one by one.
inline TtEntry LoadEntry(const TtEntry& slot) {
  TtEntry& s = const_cast<TtEntry&>(slot);
  const auto load = [](uint32_t& word) { return std::atomic_ref<uint32_t>(word).load(std::memory_order_relaxed); };
  return TtEntry{load(s.checkWord), load(s.keyLock), load(s.moveValue), load(s.nodes), load(s.stamp)};
}
// Writes the words of an entry into a slot of the table, one by one.
inline void SaveEntry(TtEntry& slot, const TtEntry& e) {
  const auto save = [](uint32_t& word, uint32_t value) {
    std::atomic_ref<uint32_t>(word).store(value, std::memory_order_relaxed);
  };
  save(slot.checkWord, e.checkWord);
  save(slot.keyLock, e.keyLock);
  save(slot.moveValue, e.moveValue);
  save(slot.nodes, e.nodes);
  save(slot.stamp, e.stamp);
}

constexpr uint8_t flagEmpty = 0, flagExact = 1, flagUpper = 2, flagLower = 3;

enum KeepMethod : uint8_t { New = 0, Old = 1, Deep = 2, Big1 = 3, BigAll = 4 };

struct TtSettings {
  uint8_t transpo = 0;
  uint8_t ref = 0;
  uint8_t nrTtBits = 0;
  uint8_t twoLevelTable = 0;
  uint8_t ttValue = 0;
  uint8_t ttMove = 0;
  uint8_t timeStamp = 0;
  uint8_t useFlag = 0;
  uint8_t keepMethod = New;
  uint16_t ageLimit = 0;
};

// What one search thread counts of its table use: every thread has its own, the engine reports
// the sums.
struct TtCounters {
  uint32_t ttReads = 0, ttHits = 0, ttWrites = 0, ttCollisions = 0, ttIllegalMoves = 0;
  uint32_t creditedNodes = 0;  // nodes of subtrees a table hit stood in for
};
extern thread_local constinit TtCounters ttCounters;

// Keep-method switches of the settings file, in priority order New, Big1, BigAll, Deep, Old.
struct KeepMethodSwitches {
  int32_t useNew = 0, useBig1 = 1, useBigAll = 0, useDeep = 0, useOld = 0;
};

// The transposition table and its settings.
struct Table {
  TtSettings ttSettings{};
  TtEntry* table = nullptr;   // from calloc; ResetTranspositionTable frees it
  uint32_t tableEntries = 0;  // entries allocated (both levels)
  uint32_t slotMask = 0;      // (1 << nrTtBits) - 1, set with the final nrTtBits: a probe's index mask
  // Table size requested by the command line, the settings file or "memory"; 0 = default (19 bits).
  uint8_t requestedTtBits = 0;
  // When set, no table has more index bits, whatever was requested (fuzzing keeps every table small).
  uint8_t maxTtBits = 0;
  // The "memory" command is obeyed only while no table-size option or setting has chosen a size.
  bool memoryCommandAllowed = true;
  KeepMethodSwitches keepSwitches{};
  // The search reports its table use when the settings file asks for it (show_hash_stats).
  int32_t showHashStats = 0;
};
extern Table transposition;

// Sets the requested size (and so the working size of the next table).
void RequestTableBits(uint8_t bits);

void InitTranspositionTable();
void AllocateTable();
// Empties every entry of the table; its size stays.
void ClearTable();
// Releases the table and puts the record and this thread's counters back to their program-start
// values (tests, fuzzing).
void ResetTranspositionTable();

// Move packing: board square <-> 0..63 index (a1 = 0, a2 = 1, ..., h8 = 63), promotion type <->
// 0..3, kind byte <-> 0..7. Constant, so they exist before any game is set up.
constexpr uint8_t SquareIndex64(board::Square s) {
  return static_cast<uint8_t>(8 * ((s & 15) - 1) + ((s >> 4) - 2));
}
constexpr board::Square SquareFromIndex64(int i) { return board::SquareAt(i / 8 + 1, i % 8 + 1); }
constexpr uint8_t PromotionIndex(board::PieceCode promotion) {
  return (promotion & board::Knight) ? 0 : (promotion & board::Bishop) ? 1 : (promotion & board::Rook) ? 2 : 3;
}
constexpr board::PieceCode promotionFromIndex[4] = {board::Knight, board::Bishop, board::Rook, board::Queen};
constexpr uint8_t KindIndex(uint8_t kind) {
  switch (kind) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    case 24: return 4;
    case 16: return 5;
    case 32: return 6;
    default: return 7;  // 48
  }
}
constexpr uint8_t kindFromIndex[8] = {0, 1, 2, 4, 24, 16, 32, 48};

// What a probe found. A miss has depth -1, flag 0, value 0, no move and node count 0.
struct TtAnswer {
  bool found;
  int depth;
  uint8_t flag;
  int16_t value;  // mate scores counted from the current search's root
  board::Move move;
  uint32_t nodes;
};

// The first-level slot of a key whose low word is keyLo (nrTtBits is the index width).
inline uint32_t SlotIndex(uint32_t keyLo) { return keyLo & transposition.slotMask; }
// Asks the memory system for the first-level slot of a key whose low word is keyLo, so a probe
// some work later finds it in the cache. Reads nothing and counts nothing. Always inlined: a copy
// left out of line reads as free of side effects, and the compiler then deletes its calls.
// PrefetchedSlot also hands back the slot's address.
[[gnu::always_inline]] inline const TtEntry* PrefetchedSlot(uint32_t index) {
  const TtEntry* slot = transposition.table + index;
  __builtin_prefetch(slot);
  return slot;
}
[[gnu::always_inline]] inline void PrefetchSlot(uint32_t index) { PrefetchedSlot(index); }
[[gnu::always_inline]] inline void PrefetchEntryOf(uint32_t keyLo) {
  if (transposition.ttSettings.transpo) PrefetchSlot(SlotIndex(keyLo));
}
// The probe of ProbeTable past a first-level slot whose flag was read as not empty (that read
// counted): the slot's entry, then (two levels, slot taken by another position) the second.
TtAnswer ProbeOccupiedSlot(uint32_t index);
// The first read of a probe: the flag of a first-level slot (the read counted); true when the
// slot is empty, and the probe a miss.
inline bool SlotReadsEmpty(const TtEntry* slot) {
  const uint32_t checkWord =
      std::atomic_ref<uint32_t>(const_cast<TtEntry*>(slot)->checkWord).load(std::memory_order_relaxed);
  ++ttCounters.ttReads;
  return (checkWord & 3) == flagEmpty;
}
inline bool SlotReadsEmpty(uint32_t index) { return SlotReadsEmpty(transposition.table + index); }
// ProbeTable with the table on and the first-level slot of the position found already (index is
// SlotIndex of its key), for a caller that asked for the slot before.
inline TtAnswer ProbeSlot(uint32_t index) {
  if (SlotReadsEmpty(index)) return TtAnswer{false, -1, flagEmpty, 0, board::Move{}, 0};
  return ProbeOccupiedSlot(index);
}
// ProbeSlot for a caller that holds the first-level slot's address (PrefetchedSlot of the key's
// index).
inline TtAnswer ProbeSlotAt(const TtEntry* slot) {
  if (SlotReadsEmpty(slot)) return TtAnswer{false, -1, flagEmpty, 0, board::Move{}, 0};
  return ProbeOccupiedSlot(static_cast<uint32_t>(slot - transposition.table));
}
// Looks up the position hashKeys[gamePly]: the first level, then (two levels, slot taken by
// another position) the second. Counts reads and hits. Inline up to the first slot's flag, as
// most probes of the capture search find that slot empty.
inline TtAnswer ProbeTable() {
  if (!transposition.ttSettings.transpo) return TtAnswer{false, -1, flagEmpty, 0, board::Move{}, 0};
  return ProbeSlot(SlotIndex(board::history.hashKeys[board::history.gamePly].lo));
}
// Stores the result of the position hashKeys[gamePly], the keep method deciding who survives
// a collision. depth is the node's remaining depth (kept up to 31).
void StoreEntry(const board::Move& best, int16_t value, int depth, uint8_t flag, uint32_t nodes);
// A stored move fits the position: own piece on from, and an empty to square for a quiet move
// or en passant, an opponent's piece for a capture.
bool StoredMoveIsPlausible(const board::Move& m);
// Prints an implausible stored move ("Error (Illegal move)" too when not at the root) and
// counts it in ttIllegalMoves.
void ReportImplausibleMove(const board::Move& m, bool atRoot);
// Start of a search: with timeStamp off, empties every stale entry (timeStamp on ages at store).
void AgeTable();
// An entry is stale when ageLimit + its age < referencePly. The age is the stamp byte that
// every store writes; checkWord carries no age (above the depth it holds zeros and key bits).
inline bool IsStale(const TtEntry& entry, int referencePly) {
  return transposition.ttSettings.ageLimit + static_cast<int>(entry.stamp) < referencePly;
}

}  // namespace hash
