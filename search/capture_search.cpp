#include "search/capture_search.h"

#include <cassert>

#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "eval/evaluate.h"
#include "hash/ttable.h"
#include "search/alpha_beta.h"
#include "search/ordering.h"
#include "search/think.h"

namespace search {

namespace {

void ClearSlot(PathMove** slot) {
  FreePath(*slot);
  *slot = nullptr;
}

// What a node gives its parent: its value and, where it does not keep its line in a slot of its
// parent's line, that line.
struct Result {
  PathMove* line;
  int16_t value;
};

template <bool InPlace>
Result ReturnAsLeaf(PathMove** slot, int16_t value) {
  ++counters.leafCount;
  ++counters.nodeCount;
  if constexpr (InPlace) ClearSlot(slot);
  return {nullptr, value};
}

int16_t MatedScore() {
  return static_cast<int16_t>((board::history.gamePly - board::history.startPly) - MateBase);
}

// The table bounds on the stand-pat value e: an entry of any depth but -1 clips or replaces it.
[[gnu::always_inline]] inline int16_t ApplyTableBounds(int16_t e, int depth, int16_t value, uint8_t flag,
                                                       uint32_t nodes) {
  if (depth != -1 && hash::transposition.ttSettings.ttValue) {
    if (hash::transposition.ttSettings.keepMethod == hash::BigAll) {
      counters.nodeCount += nodes;
      hash::ttCounters.creditedNodes += nodes;
    }
    if (flag == hash::flagUpper && value < e) e = value;
    else if (flag == hash::flagLower && value > e) e = value;
    else if (flag == hash::flagExact) e = value;
  }
  return e;
}

// The stand-pat value: mated or stalemate without a move, none in check (a side in check may not
// stand pat), else the static evaluation within the table's bounds (none for depth -1).
[[gnu::always_inline]] inline int16_t StandValue(bool noMove, int depth, int16_t value, uint8_t flag,
                                                 uint32_t nodes) {
  if (noMove) return board::checks.checkCount != 0 ? MatedScore() : 0;
  if (board::checks.checkCount != 0) return -ScoreInfinity;
  return ApplyTableBounds(eval::StaticEvaluation(), depth, value, flag, nodes);
}

// The stand-pat value of a node whose probe found an entry.
[[gnu::noinline]] int16_t StandWithEntry(bool noMove, const hash::TtAnswer& probe) {
  return StandValue(noMove, probe.depth, probe.value, probe.flag, probe.nodes);
}

// The body of EvaluateLeaf, forced inline into the capture search, which runs it at every node.
// Probes: the node asks the table itself (the answer handed in has depth -2); otherwise it takes
// the answer handed in. Only the main search's leaves hand one in, so the capture search's own
// children run the probing copy and carry no answer.
template <bool Probes>
[[gnu::always_inline]] inline int16_t EvaluateLeafHere(const LeafTableAnswer* handedIn) {
  if constexpr (Probes) {
    // The node asks for its own slot first; the probe comes after the no-move test, which reads
    // nothing the probe changes, so the slot has longer to arrive.
    const hash::TtEntry* slot = nullptr;
    if (hash::transposition.ttSettings.transpo)
      slot = hash::PrefetchedSlot(hash::SlotIndex(board::history.hashKeys[board::history.gamePly].lo));
    const bool noMove = board::HasNoLegalMove();
    // Most probes find their slot empty; an entry found takes the rare way out of line.
    if (slot != nullptr) {
      const hash::TtAnswer probe = hash::ProbeSlotAt(slot);
      if (probe.found) [[unlikely]]
        return StandWithEntry(noMove, probe);
    }
    return StandValue(noMove, -1, 0, hash::flagEmpty, 0);
  } else {
    const LeafTableAnswer answer = *handedIn;
    const bool noMove = board::HasNoLegalMove();
    return StandValue(noMove, answer.depth, answer.value, answer.flag, answer.nodes);
  }
}

// The stand-pat part of a node: the node count, the deepest ply, the stand-pat value; a leaf when
// the ply limit is reached or the value holds beta (value set, true returned).
template <bool Probes, bool InPlace>
[[gnu::always_inline]] inline bool StandsPat(int16_t beta, PathMove** slot, const LeafTableAnswer* answer,
                                             Result& leaf, int16_t& stand) {
  CountNodeForChecks();
  // Every line of the tree ends in the capture search: its nodes give the deepest ply reached.
  if (board::history.gamePly > state.deepestPly) state.deepestPly = board::history.gamePly;
  stand = EvaluateLeafHere<Probes>(answer);
  // A line of checks and evasions stops before the game history runs out: the node then
  // counts its stand-pat value, or the static evaluation when in check.
  if (board::history.gamePly >= board::SearchPlyLimit) {
    leaf = ReturnAsLeaf<InPlace>(slot, stand == -ScoreInfinity ? eval::StaticEvaluation() : stand);
    return true;
  }
  if (stand >= beta) {
    leaf = ReturnAsLeaf<InPlace>(slot, stand);
    return true;
  }
  return false;
}

template <bool InPlace>
Result Expand(int16_t alpha, int16_t beta, int16_t stand, PathMove** slot, board::Move* list, int count);

// The moves of a node that does not stand pat: none makes it a leaf (true, leaf set).
template <bool InPlace>
[[gnu::always_inline]] inline bool NoMoves(int16_t stand, PathMove** slot, Result& leaf, board::Move*& list,
                                           int& count) {
  list = nullptr;
  count = 0;
  // The generator reads the checks and pins that EvaluateLeaf's HasNoLegalMove found here.
  assert(board::ChecksAndPinsAreCurrent());
  board::GenerateTacticalMoves(list, count);
  if (count != 0) return false;
  leaf = ReturnAsLeaf<InPlace>(slot, stand);
  return true;
}

// A node of the capture search, in its caller's code up to its moves: most nodes stand pat or have
// none, and then end without a call. InPlace: its line lives in *slot, which may hold the line it
// headed in the previous iteration, searched again first; otherwise it has no old line (its
// parent's fresh children: nothing to search again, no slot to clear) and hands its new line back.
template <bool Probes, bool InPlace>
[[gnu::always_inline]] inline Result Node(int16_t alpha, int16_t beta, PathMove** slot, const LeafTableAnswer* answer) {
  Result leaf;
  int16_t stand;
  if (StandsPat<Probes, InPlace>(beta, slot, answer, leaf, stand)) return leaf;
  board::Move* list;
  int count;
  if (NoMoves<InPlace>(stand, slot, leaf, list, count)) return leaf;
  return Expand<InPlace>(alpha, beta, stand, slot, list, count);
}

// A fresh child, inline in its parent's loop.
[[gnu::always_inline]] inline Result FreshChild(int16_t alpha, int16_t beta) {
  return Node<true, false>(alpha, beta, nullptr, nullptr);
}

// A node called out of line: the table move searched first, the root of a capture search.
template <bool Probes, bool InPlace>
Result Search(int16_t alpha, int16_t beta, PathMove** slot, const LeafTableAnswer* answer) {
  return Node<Probes, InPlace>(alpha, beta, slot, answer);
}

// A node past its stand-pat value with count moves in list: it searches them.
template <bool InPlace>
Result Expand(int16_t alpha, int16_t beta, int16_t stand, PathMove** slot, board::Move* list, int count) {
  if (stand > alpha) alpha = stand;
  ++counters.interiorCount;
  ++counters.quiesCount;
  ++counters.nodeCount;
  int16_t best = stand;
  // The node's line: in its slot, or built here and handed back.
  PathMove* own = nullptr;
  PathMove** const line = InPlace ? slot : &own;

  board::Move refutation{};
  if constexpr (InPlace) {
    if (hash::transposition.ttSettings.ref && *slot != nullptr) {
      refutation = (*slot)->move;
      board::MakeMove(refutation);
      const int16_t v = static_cast<int16_t>(-Search<true, true>(-beta, -alpha, &(*slot)->next, nullptr).value);
      board::UnmakeMove(refutation);
      // A stopped search unwinds at once; the value is not used above.
      if (state.stopSearch) {
        board::ReleaseMoveList(list);
        return {nullptr, best};
      }
      if (v <= stand) {
        ClearSlot(slot);
      } else {
        best = v;
        if (v >= beta) {
          board::ReleaseMoveList(list);
          return {nullptr, v};
        }
        if (v > alpha) alpha = v;
      }
    } else {
      ClearSlot(slot);
    }
  }

  // One move searched; true when the node is done (stopped or cut off).
  const auto tryMove = [&](const board::Move& m) __attribute__((always_inline)) {
    board::MakeMove(m);
    const Result child = FreshChild(-beta, -alpha);
    const int16_t v = static_cast<int16_t>(-child.value);
    board::UnmakeMove(m);
    if (state.stopSearch) {
      FreePath(child.line);
      return true;
    }
    if (v > best) {
      best = v;
      // The line's old head takes the new move: only the rest of the old line goes back.
      PathMove* head = *line;
      if (head != nullptr) {
        FreePath(head->next);
        *head = PathMove{};
      } else {
        head = NewPathMove();
        *line = head;
      }
      DeferNodeText(head, m);
      head->next = child.line;
      if (v >= beta) return true;
      if (v > alpha) alpha = v;
    } else {
      FreePath(child.line);
    }
    return false;
  };
  if (count <= 2) {
    // One or two moves need no selection. Of two, the second goes first only when its key ranks
    // above the first's, as the selection's sift of the first into the heap would have it.
    const board::Square lastTo = board::LastMoveTo();
    const int first = count == 2 && FixedRank(list[1], lastTo) > FixedRank(list[0], lastTo);
    for (int k = 0; k < count; ++k) {
      const board::Move& m = list[first ^ k];
      if ((!InPlace || !board::SameMove(m, refutation)) && tryMove(m)) break;
    }
  } else {
    // Nothing below grows the history: the selection reads it once.
    Selection selection;
    StartSelection<History::Fixed>(selection, list, count);
    for (const board::Move* m; SelectNext<History::Fixed>(selection, m);)
      if ((!InPlace || !board::SameMove(*m, refutation)) && tryMove(*m)) break;
  }
  board::ReleaseMoveList(list);
  return {own, best};
}

// A node below the main search or at the root: a slot with no old line takes the fresh copy.
template <bool Probes>
int16_t SearchFromSlot(int16_t alpha, int16_t beta, PathMove** slot, const LeafTableAnswer* answer) {
  if (*slot != nullptr) return Search<Probes, true>(alpha, beta, slot, answer).value;
  const Result r = Search<Probes, false>(alpha, beta, nullptr, answer);
  *slot = r.line;
  return r.value;
}

}  // namespace

int16_t EvaluateLeaf(const LeafTableAnswer& answer) {
  return answer.depth == -2 ? EvaluateLeafHere<true>(nullptr) : EvaluateLeafHere<false>(&answer);
}

int16_t CaptureSearch(int16_t alpha, int16_t beta, PathMove** slot, const LeafTableAnswer& answer) {
  return answer.depth == -2 ? SearchFromSlot<true>(alpha, beta, slot, nullptr)
                            : SearchFromSlot<false>(alpha, beta, slot, &answer);
}

}  // namespace search
