// Move ordering: the history tables of quiet moves, the comparison that ranks two moves, the heap
// used for lazy selection in the searchers, the full sort of the root list and move-to-front.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "board/board.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/types.h"

namespace search {

struct Ordering {
  // [colour][from][to], grown by the searchers when a move leads a node; additions wrap.
  uint16_t historyTable[2][board::SquareLimit][board::SquareLimit]{};
  // [colour]: counts the changes of the colour's history (GrowHistory, ClearHistory), so a
  // selection whose colour's count stands as at its start knows the history is as it was then.
  uint32_t growths[2]{};
};
extern thread_local constinit Ordering ordering;

void ClearHistory();

// Adds amount to the history of colour's move from -> to (wrapping) and counts the change.
inline void GrowHistory(uint8_t colour, board::Square from, board::Square to, uint32_t amount) {
  uint16_t& entry = ordering.historyTable[colour][from][to];
  entry = static_cast<uint16_t>(entry + amount);
  ++ordering.growths[colour];
}

// > 0 when a is to be tried before b, < 0 when b goes first, 0 when they rank equal.
// Keys in turn: landing on board::LastMoveTo() (when both do, the next two keys are skipped), promotion
// code higher first, captured code higher first, moving piece code lower first, history higher
// first. Reads the board, so the list's own position must be on it.
inline int CompareMoves(const board::Move& a, const board::Move& b) {
  const bool aRecaptures = a.to == board::LastMoveTo();
  const bool bRecaptures = b.to == board::LastMoveTo();
  if (aRecaptures != bRecaptures) return aRecaptures ? 1 : -1;
  if (!aRecaptures) {
    if (a.promotion != b.promotion) return a.promotion - b.promotion;
    if (a.captured != b.captured) return a.captured - b.captured;
  }
  const board::PieceCode aPiece = board::position.board[a.from];
  const board::PieceCode bPiece = board::position.board[b.from];
  if (aPiece != bPiece) return bPiece - aPiece;
  const auto& history = ordering.historyTable[board::position.sideToMove];
  return history[a.from][a.to] - history[b.from][b.to];
}

// Lazy selection from a list that stays in place: a max-heap of entries, one per move, in the
// order a max-heap sift of the moves themselves keeps them (left child on equal children, equal
// elements never passing each other), so the moves come out exactly as from such a sift.
// An entry packs the keys CompareMoves reads from the move and the board (recapture, promotion,
// captured, mover) above the history. Where the history may grow between picks (the main search:
// the search below the node grows it), the keys in bits 39..63, the history at the start in bits
// 23..38, the move's list index in bits 15..22 and its history cell in bits 0..14: the heap is
// built on the history at the start, the picks read the history in place. Where it stays fixed for
// the whole selection (the capture search, below which nothing grows it), the keys in bits 32...,
// the history value in bits 16..31 and the index in bits 0..15, so a key is the entry shifted.
// The entries live in one row per ply: a node's selection stays live while deeper nodes select
// from their own rows.
// StartSelection sets every field the picks read, so a selection is left unset until then.
struct Selection {
  const board::Move* list;
  uint64_t* entries;
  int next;                   // the heap holds entries[0..next]
  board::Square rankedLastTo;  // the recapture square the packed keys were ranked with
  // Where the history grows and one move ranks above all others, the heap is built only when a
  // second move is asked for: the first pick is that move whatever the heap's shape.
  uint8_t pending;
  uint8_t top;              // the list index of that move
  uint32_t growthsAtStart;  // where the history grows: the side to move's count of changes at the start
  static constexpr uint8_t NotPending = 0, FirstPickDue = 1, BuildDue = 2;
};

// Whether the history of the side to move may change while a selection is live.
enum class History : uint8_t { Growing, Fixed };

// Bit positions of the entries where the history grows.
constexpr int GrowingKeysShift = 39;
constexpr int GrowingStartShift = 23;
constexpr int GrowingIndexShift = 15;
constexpr uint64_t GrowingKeysMask = ~((uint64_t{1} << GrowingKeysShift) - 1);

// The move index of an entry.
template <History H>
inline int EntryIndex(uint64_t entry) {
  return static_cast<int>(H == History::Growing ? (entry >> GrowingIndexShift) & 0xff : entry & 0xffff);
}

// Packs the keys again when the recapture square differs from the one they were ranked with.
template <History H>
void RankAgain(Selection& s);

// Which history an entry's key holds: the one in place (picks where it grows), the one at the start
// (building where it grows), the one in the entry (where it stays fixed).
enum class KeyOf : uint8_t { Live, Start, Fixed };

// The sift over entries: the same steps, each comparison one of whole keys (packed keys above
// the history value). Where the key is the entry shifted (the history at the start or fixed), on
// whole entries: a key is above another's exactly when the entry is above the other entry with
// every bit below the key set. Full-width indices; the levels with two children first, then a
// last left child alone.
template <KeyOf K>
  requires(K != KeyOf::Live)
inline void SiftEntry(uint64_t* e, int start, int end) {
  constexpr uint64_t belowKey = (uint64_t{1} << (K == KeyOf::Start ? GrowingStartShift : 16)) - 1;
  const uint64_t taken = e[start];
  const uint64_t takenTop = taken | belowKey;  // the highest entry with taken's key
  std::ptrdiff_t i = start;
  std::ptrdiff_t c = 2 * i + 1;
  for (; c < end; c = 2 * i + 1) {
    // The larger child by arithmetic, not a branch: which one it is follows the data.
    const uint64_t left = e[c];
    const uint64_t right = e[c + 1];
    const bool toRight = right > (left | belowKey);
    c += toRight;
    const uint64_t child = toRight ? right : left;
    if (child <= takenTop) {
      e[i] = taken;
      return;
    }
    e[i] = child;
    i = c;
  }
  if (c == end && e[c] > takenTop) {
    e[i] = e[c];
    i = c;
  }
  e[i] = taken;
}

// The live keys: the packed keys beside the history in place.
template <KeyOf K>
  requires(K == KeyOf::Live)
inline void SiftEntry(uint64_t* e, int start, int end) {
  const uint16_t* history = &ordering.historyTable[board::position.sideToMove][0][0];
  const auto key = [history](uint64_t entry) {
    return (entry & GrowingKeysMask) | uint64_t{history[entry & 0x7fff]} << GrowingStartShift;
  };
  const uint64_t taken = e[start];
  const uint64_t takenKey = key(taken);
  std::ptrdiff_t i = start;
  std::ptrdiff_t c = 2 * i + 1;
  for (; c < end; c = 2 * i + 1) {
    uint64_t childKey = key(e[c]);
    const uint64_t rightKey = key(e[c + 1]);
    if (rightKey > childKey) {
      ++c;
      childKey = rightKey;
    }
    if (childKey <= takenKey) {
      e[i] = taken;
      return;
    }
    e[i] = e[c];
    i = c;
  }
  if (c == end && key(e[c]) > takenKey) {
    e[i] = e[c];
    i = c;
  }
  e[i] = taken;
}

// One row of entries per ply: a node's selection stays live only while deeper nodes run.
extern thread_local constinit uint64_t selectionRows[board::HistoryPlies][board::MoveBufferSize];

// The keys CompareMoves reads from the move and the board, as one number that ranks the same:
// recapture in bit 24, else promotion and captured codes in bits 16..23 and 8..15; the mover's
// code inverted in bits 0..7 (inverted over the whole key: the codes leave that byte free). The
// move's bytes are read at once: captured at byte 4, promotion 5. recaptureKey is 1 << 24, handed
// in so a loop can keep it in a register.
inline uint32_t PackedKeys(const board::Move& m, uint32_t lastTo, uint32_t recaptureKey = 1u << 24) {
  static_assert(offsetof(board::Move, captured) == 4 && offsetof(board::Move, promotion) == 5);
  uint64_t bytes;
  std::memcpy(&bytes, &m, sizeof bytes);
  const uint32_t codes = static_cast<uint32_t>(bytes >> 24) & 0xffff00u;
  return ((m.to == lastTo ? recaptureKey : codes) | board::position.board[m.from]) ^ 0xffu;
}
// The move's cell of a colour's history table.
inline uint32_t HistoryCell(const board::Move& m) { return m.from * uint32_t{board::SquareLimit} + m.to; }
// What a fixed-history selection ranks a move by: its entry with index 0 (the packed keys in bits
// 32..., the history value in bits 16..31), also for a caller that orders two moves without a
// selection. history: the side to move's row of the history table.
inline uint64_t FixedRank(const board::Move& m, uint32_t lastTo, const uint16_t* history) {
  return uint64_t{PackedKeys(m, lastTo)} << 32 | uint64_t{history[HistoryCell(m)]} << 16;
}
inline uint64_t FixedRank(const board::Move& m, uint32_t lastTo) {
  return FixedRank(m, lastTo, &ordering.historyTable[board::position.sideToMove][0][0]);
}

// Ranks the count moves of list (0 <= count <= board::MoveBufferSize) into the row of the current
// ply and builds the heap as the searchers built it over the moves (index 0 left for the first
// pick), or leaves it for the second pick. The history must stay as it is until the first pick.
// Always inline, as the capture search starts a selection at most of its nodes (left to itself
// the compiler keeps one copy out of line once the capture search has several node copies).
template <History H>
[[gnu::always_inline]] inline void StartSelection(Selection& s, const board::Move* list, int count) {
  s.list = list;
  s.entries = selectionRows[board::history.gamePly];
  s.next = count - 1;
  s.rankedLastTo = board::LastMoveTo();
  // A single move is picked without a comparison: its entry needs only its index, 0.
  if (count == 1) {
    s.entries[0] = 0;
    if constexpr (H == History::Growing) s.pending = Selection::NotPending;
    return;
  }
  if constexpr (H == History::Growing) {
    s.growthsAtStart = ordering.growths[board::position.sideToMove];
    // The entries: the packed keys, the history at the start, the index and the history cell.
    // The heap waits when one key is above all others: the top key beside the highest index and
    // beside the lowest (inverted) name the same move only then. The entries differ in their
    // index, so whole entries rank as their keys and indices do.
    constexpr uint64_t indexBits = uint64_t{0xff} << GrowingIndexShift;
    uint64_t highest = 0;
    uint64_t lowest = 0;
    static_assert(board::SquareLimit * board::SquareLimit <= 0x8000 && board::MoveBufferSize <= 0x100);
    const uint16_t* history = &ordering.historyTable[board::position.sideToMove][0][0];
    uint32_t recaptureKey = 1u << 24;
    asm("" : "+r"(history), "+r"(recaptureKey));  // each in one register for the whole loop
    const uint32_t lastTo = s.rankedLastTo;
    uint64_t indexField = 0;
    for (int i = 0; i < count; ++i) {
      const uint32_t cell = HistoryCell(list[i]);
      const uint64_t e = uint64_t{PackedKeys(list[i], lastTo, recaptureKey)} << GrowingKeysShift |
                         uint64_t{history[cell]} << GrowingStartShift | indexField | cell;
      indexField += uint64_t{1} << GrowingIndexShift;
      s.entries[i] = e;
      highest = std::max(highest, e);
      lowest = std::max(lowest, e ^ indexBits);
    }
    if ((highest ^ lowest) == indexBits) {
      s.pending = Selection::FirstPickDue;
      s.top = static_cast<uint8_t>(highest >> GrowingIndexShift);
      return;
    }
    s.pending = Selection::NotPending;
    for (int k = count / 2 - 1; k >= 1; --k) SiftEntry<KeyOf::Start>(s.entries, k, count - 1);
  } else {
    // The entries: the packed keys, the history value and the index.
    const uint16_t* history = &ordering.historyTable[board::position.sideToMove][0][0];
    asm("" : "+r"(history));  // one register for the row's address, not its parts
    const uint32_t lastTo = s.rankedLastTo;
    for (int i = 0; i < count; ++i) s.entries[i] = FixedRank(list[i], lastTo, history) | static_cast<uint64_t>(i);
    for (int k = count / 2 - 1; k >= 1; --k) SiftEntry<KeyOf::Fixed>(s.entries, k, count - 1);
  }
}

// Builds the heap that waited (on the history at the start) and, when the first pick was taken
// without it, does that pick's sift.
void CatchUp(Selection& s);

// The next move to try into m, a move or (const board::Move*) a pointer to it in the list; false
// when none is left.
template <History H, typename Out>
inline bool SelectNext(Selection& s, Out& m) {
  static_assert(std::is_same_v<Out, board::Move> || std::is_same_v<Out, const board::Move*>);
  const auto take = [&m, &s](int index) {
    if constexpr (std::is_same_v<Out, board::Move>)
      m = s.list[index];
    else
      m = &s.list[index];
  };
  if constexpr (H == History::Growing) {
    if (s.pending != Selection::NotPending) {
      if (s.pending == Selection::FirstPickDue && board::LastMoveTo() == s.rankedLastTo) {
        s.pending = Selection::BuildDue;
        take(s.top);
        return true;
      }
      CatchUp(s);
    }
  }
  if (s.next < 0) return false;
  if (board::LastMoveTo() != s.rankedLastTo) RankAgain<H>(s);
  const int j = s.next--;
  if (j > 0) {
    // Where the history grows but has not changed since the start, the keys at the start are the
    // live ones.
    if constexpr (H == History::Growing) {
      if (ordering.growths[board::position.sideToMove] == s.growthsAtStart)
        SiftEntry<KeyOf::Start>(s.entries, 0, j);
      else
        SiftEntry<KeyOf::Live>(s.entries, 0, j);
    } else {
      SiftEntry<KeyOf::Fixed>(s.entries, 0, j);
    }
  }
  take(EntryIndex<H>(s.entries[0]));
  if (j > 0) s.entries[0] = s.entries[j];
  return true;
}

// Sorts the whole list, the move to try first at index 0 (equal moves in no fixed order).
void SortMoveList(board::Move* list, int count);

// Brings the first entry equal to move to index 0, shifting the ones before it up by one;
// nothing happens when move is not in the list.
void MoveToFront(board::Move* list, int count, const board::Move& move);

}  // namespace search
