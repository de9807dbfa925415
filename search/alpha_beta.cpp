#include "search/alpha_beta.h"

#include <cstring>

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

uint32_t nodeCount = 0;
uint32_t interiorCount = 0;
uint32_t leafCount = 0;
uint32_t quiesCount = 0;

namespace {

constexpr char qsMark = '.';

int16_t Negate(int v) { return static_cast<int16_t>(-v); }

// The head of a line records its move; the text is written while the move is not on the board.
void FillHead(PathMove* head, const board::Move& m) {
  board::WriteMoveText(m, head->text);
  head->move = m;
}

PathMove* NewHeadInSlot(PathMove** slot) {
  PathMove* head = NewPathMove();
  *slot = head;
  return head;
}

// "." in front marks where the capture search took over; the last character is lost.
void MarkCaptureSearchLine(PathMove* head) {
  if (head == nullptr || head->text[0] == qsMark) return;
  std::memmove(head->text + 1, head->text, 6);
  head->text[0] = qsMark;
  head->text[7] = '\0';
}

void UnmarkCaptureSearchLine(PathMove* head) {
  if (head->text[0] != qsMark) return;
  std::memmove(head->text, head->text + 1, 6);
  head->text[6] = ' ';
  head->text[7] = '\0';
}

void AddHistory(const board::Move& m, int depth) {
  uint16_t& entry = historyTable[board::sideToMove][m.from][m.to];
  entry = static_cast<uint16_t>(entry + (1u << (depth % 32)));
}

}  // namespace

int16_t AlphaBeta(int8_t depthArgument, int16_t alpha, int16_t beta, PathMove** slot) {
  int depth = depthArgument;
  const uint32_t nodesAtEntry = nodeCount;
  const int16_t alpha0 = alpha;
  CountNodeForChecks();

  if (board::IsRepetitionOrFifty()) {
    ++leafCount;
    ++nodeCount;
    return 0;
  }

  // Table probe: a stored move that cannot be played here is reported and ignored.
  hash::TtAnswer answer{};
  answer.found = false;
  if (hash::ttSettings.transpo) {
    answer = hash::ProbeTable();
    if (answer.found && !hash::StoredMoveIsPlausible(answer.move)) {
      hash::ReportImplausibleMove(answer.move, false);
      answer.found = false;
    }
  }
  const board::Move tableMove = answer.found ? answer.move : board::Move{};
  // The move loop skips the table move only when it is tried before the loop.
  const board::Move triedTableMove = hash::ttSettings.ttMove ? tableMove : board::Move{};

  if (hash::ttSettings.ttValue && answer.found && depth <= answer.depth) {
    if (hash::ttSettings.keepMethod == hash::BigAll) {
      nodeCount += answer.nodes;
      hash::ttSettings.creditedNodes += answer.nodes;
    }
    bool cutOff = answer.flag == hash::flagExact;
    if (answer.flag == hash::flagLower && answer.value > alpha) alpha = answer.value;
    if (answer.flag == hash::flagUpper && answer.value < beta) beta = answer.value;
    if (alpha >= beta) cutOff = true;
    if (cutOff) {
      ++leafCount;
      ++nodeCount;
      FreePath(*slot);
      *slot = nullptr;
      FillHead(NewHeadInSlot(slot), tableMove);
      return answer.value;
    }
  }

  // The deepest line stops before the game history runs out.
  if (board::gamePly >= board::SearchPlyLimit) depth = 0;

  if (depth == 0) {
    LeafTableAnswer leaf;
    leaf.depth = answer.found ? answer.depth : -1;
    leaf.value = answer.value;
    leaf.flag = answer.flag;
    leaf.nodes = answer.nodes;
    const int16_t v = CaptureSearch(alpha, beta, slot, leaf);
    MarkCaptureSearchLine(*slot);
    return v;
  }

  ++interiorCount;
  ++nodeCount;
  int16_t best = 0;
  board::Move bestMove{};
  bool searched = false;
  PathMove* head = nullptr;
  board::Move* list = nullptr;
  int count = 0;

  // The move that headed this position's line in the previous iteration goes first.
  board::Move refutation{};
  if (hash::ttSettings.ref && *slot != nullptr) {
    head = *slot;
    UnmarkCaptureSearchLine(head);
    refutation = head->move;
    board::MakeMove(refutation);
    const int16_t v = Negate(AlphaBeta(static_cast<int8_t>(depth - 1), Negate(beta), Negate(alpha), &head->next));
    board::UnmakeMove();
    if (stopSearch) return -ScoreInfinity;
    best = v;
    bestMove = refutation;
    searched = true;
    if (v >= beta) goto finish;
    if (v > alpha) alpha = v;
  } else {
    FreePath(*slot);
    *slot = nullptr;
  }

  if (hash::ttSettings.ttMove && answer.found && !board::SameMove(tableMove, refutation)) {
    if (!searched) {
      head = NewHeadInSlot(slot);
      board::MakeMove(tableMove);
      const int16_t v = Negate(AlphaBeta(static_cast<int8_t>(depth - 1), Negate(beta), Negate(alpha), &head->next));
      board::UnmakeMove();
      FillHead(head, tableMove);
      if (stopSearch) return -ScoreInfinity;
      best = v;
      bestMove = tableMove;
      searched = true;
      if (v >= beta) goto finish;
      if (v > alpha) alpha = v;
    } else {
      board::MakeMove(tableMove);
      PathMove* line = nullptr;
      int16_t v = Negate(AlphaBeta(static_cast<int8_t>(depth - 1), Negate(alpha + 1), Negate(alpha), &line));
      if (stopSearch) {
        board::UnmakeMove();
        FreePath(line);
        return -ScoreInfinity;
      }
      const bool better = v > best;
      if (better) {
        FreePath(head->next);
        head->next = line;
        if (v < beta) {
          v = Negate(AlphaBeta(static_cast<int8_t>(depth - 1), -ScoreInfinity, Negate(v), &head->next));
          if (stopSearch) {
            board::UnmakeMove();
            return -ScoreInfinity;
          }
        }
      }
      board::UnmakeMove();
      if (better) {
        FillHead(head, tableMove);
        best = v;
        bestMove = tableMove;
        if (v >= beta) goto finish;
        if (v > alpha) alpha = v;
      } else {
        FreePath(line);
      }
    }
  }

  board::GenerateMoves(list, count);
  if (count == 0) {
    ++leafCount;
    --interiorCount;
    if (board::IsAttacked(board::kingSquare[board::sideToMove], board::Opponent(board::sideToMove)))
      return static_cast<int16_t>((board::gamePly - board::startPly) - MateBase);
    return 0;
  }

  if (searchBudget > 3000 && board::checkCount != 0) ++depth;
  if (best < -1000) depthCap = 10;

  if (count > 3)
    for (int k = count / 2 - 1; k >= 1; --k) SiftDown(list, k, count - 1);
  for (int j = count - 1; j >= 0; --j) {
    if (j > 0) SiftDown(list, 0, j);
    const board::Move m = list[0];
    if (!board::SameMove(m, refutation) && !board::SameMove(m, triedTableMove)) {
      board::MakeMove(m);
      bool better = false;
      PathMove* line = nullptr;
      bool lineLinked = false;
      int16_t v;
      if (!searched) {
        head = NewHeadInSlot(slot);
        v = Negate(AlphaBeta(static_cast<int8_t>(depth - 1), Negate(beta), Negate(alpha), &head->next));
        searched = true;
        better = true;
      } else {
        v = Negate(AlphaBeta(static_cast<int8_t>(depth - 1), Negate(alpha + 1), Negate(alpha), &line));
        if (!stopSearch && v > best) {
          FreePath(head->next);
          head->next = line;
          lineLinked = true;
          if (v < beta) v = Negate(AlphaBeta(static_cast<int8_t>(depth - 1), -ScoreInfinity, Negate(v), &head->next));
          better = true;
        }
      }
      board::UnmakeMove();
      if (stopSearch) {
        board::ReleaseMoveList(list);
        if (!lineLinked) FreePath(line);
        return -ScoreInfinity;
      }
      if (better) {
        FillHead(head, m);
        best = v;
        bestMove = m;
        if (v >= beta) break;
        if (v > alpha) alpha = v;
      } else {
        FreePath(line);
      }
    }
    if (j > 0) list[0] = list[j];
  }

finish:
  if (list != nullptr) board::ReleaseMoveList(list);
  if (!(bestMove.kind & board::Capture)) AddHistory(bestMove, depth);
  {
    const uint8_t flag = best <= alpha0 ? hash::flagUpper : best >= beta ? hash::flagLower : hash::flagExact;
    if (hash::ttSettings.transpo) hash::StoreEntry(bestMove, best, depth, flag, nodeCount - nodesAtEntry);
  }
  return best;
}

}  // namespace search
