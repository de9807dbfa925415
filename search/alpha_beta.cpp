#include "search/alpha_beta.h"

#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "hash/ttable.h"
#include "search/capture_search.h"
#include "search/ordering.h"
#include "search/think.h"

namespace search {

thread_local constinit Counters counters;

namespace {

int16_t Negate(int v) { return static_cast<int16_t>(-v); }

// The head of a line records its move; the text is taken while the move is not on the board.
void FillHead(PathMove* head, const board::Move& m) { DeferNodeText(head, m); }

PathMove* NewHeadInSlot(PathMove** slot) {
  PathMove* head = NewPathMove();
  *slot = head;
  return head;
}

// A deferred text never starts with the mark (it starts with a blank or a piece glyph), so
// marking one always marks it, and only a marked one is unmarked.
void MarkCaptureSearchLine(PathMove* head) {
  if (head == nullptr) return;
  if (head->textState != Written) {
    head->textState = DeferredMarked;
    return;
  }
  if (head->text[0] != CaptureSearchMark) MarkText(head->text);
}

void UnmarkCaptureSearchLine(PathMove* head) {
  if (head->textState != Written) {
    if (head->textState == DeferredMarked) head->textState = DeferredUnmarked;
    return;
  }
  if (head->text[0] == CaptureSearchMark) UnmarkText(head->text);
}

void AddHistory(const board::Move& m, int depth) {
  GrowHistory(board::position.sideToMove, m.from, m.to, 1u << (depth % 32));
}

// Owns a line being built apart from the slot; frees it unless the line is handed on.
class LineOwner {
 public:
  LineOwner() = default;
  ~LineOwner() { FreePath(line_); }
  LineOwner(const LineOwner&) = delete;
  LineOwner& operator=(const LineOwner&) = delete;

  PathMove** Slot() { return &line_; }
  PathMove* Release() {
    PathMove* line = line_;
    line_ = nullptr;
    return line;
  }

 private:
  PathMove* line_ = nullptr;
};

// Serves a node's moves in the order they are searched: the refutation, the table move, then the
// generated list best first by lazy heap selection, which passes over the refutation and the
// table move tried before it. Owns the list and releases it with the node.
class MovePicker {
 public:
  enum class Stage : uint8_t { Refutation, TableMove, Generate, List, Done };

  // refutation and triedTableMove are the moves the list skips (an empty move skips nothing).
  MovePicker(bool hasRefutation, const board::Move& refutation, bool tryTableMove, const board::Move& tableMove,
             const board::Move& triedTableMove)
      : refutation_(refutation),
        tableMove_(tableMove),
        triedTableMove_(triedTableMove),
        hasRefutation_(hasRefutation),
        tryTableMove_(tryTableMove) {}
  ~MovePicker() { board::ReleaseMoveList(list_); }
  MovePicker(const MovePicker&) = delete;
  MovePicker& operator=(const MovePicker&) = delete;

  // The stage the next move comes from, m pointing to the move (it stays valid while the picker
  // lives). Generate asks for GenerateList before the next call; Done means no move is left.
  Stage Next(const board::Move*& m) {
    switch (stage_) {
      case Stage::Refutation:
        stage_ = Stage::TableMove;
        if (hasRefutation_) {
          m = &refutation_;
          return Stage::Refutation;
        }
        [[fallthrough]];
      case Stage::TableMove:
        stage_ = Stage::Generate;
        if (tryTableMove_) {
          m = &tableMove_;
          return Stage::TableMove;
        }
        [[fallthrough]];
      case Stage::Generate:
        return Stage::Generate;
      case Stage::List:
        while (SelectNext<History::Growing>(selection_, m))
          if (!board::SameMove(*m, refutation_) && !board::SameMove(*m, triedTableMove_)) return Stage::List;
        stage_ = Stage::Done;
        [[fallthrough]];
      case Stage::Done:
        break;
    }
    return Stage::Done;
  }

  // Generates the moves of the position on the board and builds the heap; returns their count.
  int GenerateList() {
    int count = 0;
    board::GenerateMoves(list_, count);
    StartSelection<History::Growing>(selection_, list_, count);
    stage_ = Stage::List;
    return count;
  }

 private:
  const board::Move refutation_;
  const board::Move tableMove_;
  const board::Move triedTableMove_;
  board::Move* list_ = nullptr;
  Selection selection_;
  Stage stage_ = Stage::Refutation;
  const bool hasRefutation_;
  const bool tryTableMove_;
};

// A stored move that cannot be played here is reported, and the entry ignored.
inline void DropImplausibleEntry(hash::TtAnswer& answer) {
  if (answer.found && !hash::StoredMoveIsPlausible(answer.move)) {
    hash::ReportImplausibleMove(answer.move, false);
    answer.found = false;
  }
}

// The probe of a node.
inline hash::TtAnswer ProbeNode() {
  hash::TtAnswer answer{};
  answer.found = false;
  if (hash::transposition.ttSettings.transpo) {
    answer = hash::ProbeTable();
    DropImplausibleEntry(answer);
  }
  return answer;
}

// Table cut-off: a deep enough entry narrows the window; an exact or closing one is a leaf whose
// line is the table move. True when the node ends here (its value is answer.value).
inline bool TableCutOff(const hash::TtAnswer& answer, const board::Move& tableMove, int depth, int16_t& alpha,
                        int16_t& beta, PathMove** slot) {
  if (!(hash::transposition.ttSettings.ttValue && answer.found && depth <= answer.depth)) return false;
  if (hash::transposition.ttSettings.keepMethod == hash::BigAll) {
    counters.nodeCount += answer.nodes;
    hash::ttCounters.creditedNodes += answer.nodes;
  }
  bool cutOff = answer.flag == hash::flagExact;
  if (answer.flag == hash::flagLower && answer.value > alpha) alpha = answer.value;
  if (answer.flag == hash::flagUpper && answer.value < beta) beta = answer.value;
  if (alpha >= beta) cutOff = true;
  if (!cutOff) return false;
  ++counters.leafCount;
  ++counters.nodeCount;
  FreePath(*slot);
  *slot = nullptr;
  FillHead(NewHeadInSlot(slot), tableMove);
  return true;
}

// Leaf: the capture search takes over, handed what the probe found.
inline int16_t SearchLeaf(int16_t alpha, int16_t beta, PathMove** slot, const LeafTableAnswer& leaf) {
  const int16_t v = CaptureSearch(alpha, beta, slot, leaf);
  MarkCaptureSearchLine(*slot);
  return v;
}
inline int16_t SearchLeaf(int16_t alpha, int16_t beta, PathMove** slot, const hash::TtAnswer& answer) {
  LeafTableAnswer leaf;
  leaf.depth = answer.found ? answer.depth : -1;
  leaf.value = answer.value;
  leaf.flag = answer.flag;
  leaf.nodes = answer.nodes;
  return SearchLeaf(alpha, beta, slot, leaf);
}

// The part of a frontier node past a first-level slot that holds an entry.
[[gnu::noinline]] int16_t FrontierNodeWithEntry(int16_t alpha, int16_t beta, PathMove** slot, uint32_t index) {
  hash::TtAnswer answer = hash::ProbeOccupiedSlot(index);
  DropImplausibleEntry(answer);
  const board::Move tableMove = answer.found ? answer.move : board::Move{};
  if (TableCutOff(answer, tableMove, 0, alpha, beta, slot)) return answer.value;
  return SearchLeaf(alpha, beta, slot, answer);
}

// AlphaBeta at depth 0, in a frame of its own: most nodes of the tree are these, and most find
// their table slot empty.
[[gnu::noinline]] int16_t FrontierNode(int16_t alpha, int16_t beta, PathMove** slot) {
  CountNodeForChecks();
  if (board::IsRepetitionOrFifty()) {
    ++counters.leafCount;
    ++counters.nodeCount;
    return 0;
  }
  if (hash::transposition.ttSettings.transpo) {
    const uint32_t index = hash::SlotIndex(board::history.hashKeys[board::history.gamePly].lo);
    if (!hash::SlotReadsEmpty(index)) return FrontierNodeWithEntry(alpha, beta, slot, index);
  }
  static constexpr LeafTableAnswer noAnswer{-1, 0, 0, 0};
  return SearchLeaf(alpha, beta, slot, noAnswer);
}

// A child of an interior node: depth 0 goes to the frontier's own function.
inline int16_t SearchChild(int depth, int16_t alpha, int16_t beta, PathMove** slot) {
  if (depth == 0) return FrontierNode(alpha, beta, slot);
  return AlphaBeta(static_cast<int8_t>(depth), alpha, beta, slot);
}

}  // namespace

int16_t AlphaBeta(int8_t depthArgument, int16_t alpha, int16_t beta, PathMove** slot) {
  int depth = depthArgument;
  const uint32_t nodesAtEntry = counters.nodeCount;
  const int16_t alpha0 = alpha;
  CountNodeForChecks();

  // Draw: a repeated position or the fifty-move rule is a leaf worth 0.
  if (board::IsRepetitionOrFifty()) {
    ++counters.leafCount;
    ++counters.nodeCount;
    return 0;
  }

  const hash::TtAnswer answer = ProbeNode();
  const board::Move tableMove = answer.found ? answer.move : board::Move{};
  // The list skips the table move whenever stored moves are tried, also when it was the refutation.
  const board::Move triedTableMove = hash::transposition.ttSettings.ttMove ? tableMove : board::Move{};
  if (TableCutOff(answer, tableMove, depth, alpha, beta, slot)) return answer.value;

  // Leaf: at depth 0 the capture search takes over; the deepest line stops there before the game
  // history runs out.
  if (board::history.gamePly >= board::SearchPlyLimit) depth = 0;
  if (depth == 0) return SearchLeaf(alpha, beta, slot, answer);

  // Interior: the node searches moves.
  ++counters.interiorCount;
  ++counters.nodeCount;

  // Refutation: the move that headed this position's line in the previous iteration goes first
  // and its line is searched again in place; without it the old line goes.
  const bool hasRefutation = hash::transposition.ttSettings.ref && *slot != nullptr;
  board::Move refutation{};
  if (hasRefutation) {
    refutation = (*slot)->move;
  } else {
    FreePath(*slot);
    *slot = nullptr;
  }
  const bool tryTableMove =
      hash::transposition.ttSettings.ttMove && answer.found && !board::SameMove(tableMove, refutation);

  int16_t best = 0;
  board::Move bestMove{};
  bool searched = false;
  PathMove* head = nullptr;  // the line in the slot, headed by the best move so far
  {
    using Stage = MovePicker::Stage;
    MovePicker picker(hasRefutation, refutation, tryTableMove, tableMove, triedTableMove);
    const uint32_t keyBase = board::LikelyKeyLoBase();  // the part of the children's keys they share
    for (;;) {
      const board::Move* move;
      const Stage stage = picker.Next(move);
      if (stage == Stage::Done) break;

      // Generation, after the refutation and the table move: no move at all is mate or stalemate.
      // A check extends the depth of the listed moves; a losing score so far caps the depth.
      if (stage == Stage::Generate) {
        if (picker.GenerateList() == 0) {
          ++counters.leafCount;
          --counters.interiorCount;
          if (board::IsAttacked(board::position.kingSquare[board::position.sideToMove],
                                board::Opponent(board::position.sideToMove)))
            return static_cast<int16_t>((board::history.gamePly - board::history.startPly) - MateBase);
          return 0;
        }
        if (state.searchBudget > 3000 && board::checks.checkCount != 0) ++depth;
        if (best < -1000) state.depthCap = 10;
        continue;
      }

      const board::Move& m = *move;
      // The child's probe reads this slot after its repetition test.
      hash::PrefetchEntryOf(board::LikelyKeyLoAfter(m, keyBase));

      // First move: the full window, its line straight into the slot; the refutation keeps its own
      // line, the capture-search mark taken off. A stopped search leaves a listed move's head
      // unfilled, which ends a printed line.
      int16_t v;
      if (!searched) {
        if (stage == Stage::Refutation) {
          head = *slot;
          UnmarkCaptureSearchLine(head);
        } else {
          head = NewHeadInSlot(slot);
        }
        board::MakeMove(m);
        v = Negate(SearchChild(depth - 1, Negate(beta), Negate(alpha), &head->next));
        board::UnmakeMove(m);
        if (stage == Stage::TableMove) FillHead(head, m);
        if (state.stopSearch) return -ScoreInfinity;
        if (stage == Stage::List) FillHead(head, m);
        searched = true;
      } else {
        // Later moves: a null window into a line of their own; one that beats the best takes the
        // slot's line and, below beta, is searched again above its score.
        LineOwner line;
        board::MakeMove(m);
        v = Negate(SearchChild(depth - 1, Negate(alpha + 1), Negate(alpha), line.Slot()));
        if (state.stopSearch) {
          board::UnmakeMove(m);
          return -ScoreInfinity;
        }
        if (v <= best) {
          board::UnmakeMove(m);
          continue;  // its line goes with the owner
        }
        FreePath(head->next);
        head->next = line.Release();
        if (v < beta) v = Negate(SearchChild(depth - 1, -ScoreInfinity, Negate(v), &head->next));
        board::UnmakeMove(m);
        if (state.stopSearch) return -ScoreInfinity;
        FillHead(head, m);
      }

      // Best so far: a cut-off ends the loop.
      best = v;
      bestMove = m;
      if (v >= beta) break;
      if (v > alpha) alpha = v;
    }
  }

  // History and store: a quiet best move gains history; the table keeps the result and its nodes.
  if (!(bestMove.kind & board::Capture)) AddHistory(bestMove, depth);
  const uint8_t flag = best <= alpha0 ? hash::flagUpper : best >= beta ? hash::flagLower : hash::flagExact;
  if (hash::transposition.ttSettings.transpo)
    hash::StoreEntry(bestMove, best, depth, flag, counters.nodeCount - nodesAtEntry);
  return best;
}

}  // namespace search
