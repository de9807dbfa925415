#include "search/think.h"

#include <chrono>
#include <cstdio>

#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/output.h"
#include "board/position_check.h"
#include "eval/evaluate.h"
#include "eval/values.h"
#include "hash/ttable.h"
#include "hash/ttstats.h"
#include "search/alpha_beta.h"
#include "search/capture_search.h"
#include "search/ordering.h"
#include "search/pools.h"
#include "search/pv_print.h"
#include "search/threads.h"

namespace search {

thread_local constinit State state;

namespace {

constexpr int MaxStartPly = 455;

thread_local constinit Request asked;  // the running search's request

thread_local constinit double searchStartSeconds = 0;
int64_t lastRootReportMs = 0;  // the last root-move report (the search's start before the first)
thread_local constinit double elapsedSeconds = 0;  // measured at the end of every iteration
// One line per root move: a head node for the move itself, then the reply line found for it.
thread_local constinit PathMove* rootPaths[board::MoveBufferSize];

double ClockSeconds() { return static_cast<double>(ClockMs()) / 1000.0; }

int CentisecondsSinceStart() { return static_cast<int>(100.0 * (ClockSeconds() - searchStartSeconds)); }

bool DeadlinePassed() { return ClockMs() >= state.searchDeadline; }

// The checks between root moves: the deadline, then the input (a helper: the main search's end).
void CheckBetweenRootMoves() {
  if (state.threadIndex != 0) {
    if (HelperMustStop(state.threadIndex, counters.nodeCount)) state.stopSearch = true;
    return;
  }
  if (DeadlinePassed()) state.stopSearch = true;
  if (!state.stopSearch && state.inputWatcher != nullptr && state.inputWatcher()) state.stopSearch = true;
}

void ReportRootMove(int d, const board::Move& move, int i) {
  if (asked.rootMoveReport == nullptr) return;
  const int64_t now = ClockMs();
  if (now - lastRootReportMs < 1000) return;
  lastRootReportMs = now;
  asked.rootMoveReport(RootMoveReport{d, move, i + 1, NodesSearched(), now - state.clockStartMs});
}

int ShownDepth(int d) {
  if (d >= 1 && d <= 31) state.lastShownDepth = d;
  return state.lastShownDepth;
}

thread_local constinit board::Move mateTail[MaxTail];

void PrintThinkingLine(int d, int16_t value, int line = 0, int rank = 0, int bound = 0) {
  if (asked.report != nullptr) {
    const int64_t ms = static_cast<int64_t>(1000.0 * (ClockSeconds() - searchStartSeconds));
    ThinkingLine shown{d, value, ms, NodesSearched(), rootPaths[line], rank, bound};
    shown.selDepth = SelDepth(d);
    if (bound == 0 && !state.stopSearch) {
      shown.tailLength = MateTail(rootPaths[line], value, mateTail);
      shown.tail = mateTail;
    }
    asked.report(shown);
    return;
  }
  if (!asked.post) return;
  board::Print("%2d ", ShownDepth(d));
  board::Print("%d ", value);
  board::Print("%d ", CentisecondsSinceStart());
  board::Print("%lu ", static_cast<unsigned long>(NodesSearched()));
  PrintPath(rootPaths[line]);
  // In coordinate notation a mate line goes on with the table's moves until the mate shows.
  if (board::notation.coordinateNotation && bound == 0 && !state.stopSearch) {
    const int tail = MateTail(rootPaths[line], value, mateTail);
    for (int i = 0; i < tail; ++i) {
      board::MoveText text;
      board::WriteCoordinateText(mateTail[i], text);
      board::Print(" %s", text);
    }
  }
  // With notes as comments the mark goes on a comment line of its own: the line's moves stay moves.
  const bool mark = asked.markMates && state.mateFound;
  if (mark && !board::output.commentNotes) board::Print(" (%s)", ShortestMateMark);
  board::Print("\n");
  if (mark && board::output.commentNotes) board::Note("%s\n", ShortestMateMark);
  if (!asked.ics) return;
  board::Print("tellics whisper kibitz %2d ", ShownDepth(d));
  board::Print("tellics whisper kibitz %d ", value);
  board::Print("tellics whisper kibitz %d ", CentisecondsSinceStart());
  board::Print("tellics whisper kibitz %lu ", static_cast<unsigned long>(NodesSearched()));
  PrintPath(rootPaths[line]);
  board::Print("\n");
  state.lastShownDepth = 0;
}

void ResetSearchCounters() {
  board::moveCounters.movesGenerated = 0;
  board::moveCounters.generatorCalls = 0;
  state.mateFound = false;
  counters = Counters{};
  hash::ttCounters = hash::TtCounters{};
}

void ApplyDepthCap() {
  const int side = board::position.sideToMove;
  if (eval::censusFlags.bareKing[side] || eval::censusFlags.kingAndPawnsOnly[side]) state.depthCap = 10;
}

// A mated or stalemated root: announce it; the next search stops at once.
void AnnounceGameOver() {
  if (board::IsAttacked(board::position.kingSquare[board::position.sideToMove],
                        board::Opponent(board::position.sideToMove))) {
    board::Note("[Orvanti] Mate\n");
    if (asked.claimResults)
      ClaimMate(board::Opponent(board::position.sideToMove));
    else
      board::Note("%s\n", MateText);
  } else {
    board::Note("[Orvanti] Stalemate\n");
    if (asked.claimResults)
      ClaimDraw("Stalemate");
    else
      board::Note("%s\n", DrawText);
  }
  state.stopNextSearch = true;
}

void BringTableMoveToFront(board::Move* list, int count) {
  if (!hash::transposition.ttSettings.transpo) return;
  const hash::TtAnswer answer = hash::ProbeTable();
  if (!answer.found) return;
  if (!hash::StoredMoveIsPlausible(answer.move)) {
    hash::ReportImplausibleMove(answer.move, true);
    return;
  }
  if (hash::transposition.ttSettings.ttMove) MoveToFront(list, count, answer.move);
}

// Root move i beat the score: it and its line go to the front, the ones before move up.
void MoveRootMoveToFront(board::Move* list, int i) {
  const board::Move move = list[i];
  PathMove* path = rootPaths[i];
  for (int k = i; k > 0; --k) {
    list[k] = list[k - 1];
    rootPaths[k] = rootPaths[k - 1];
  }
  list[0] = move;
  rootPaths[0] = path;
}

int16_t SearchRoot(int8_t depth, int16_t alpha, int16_t beta, int i) {
  return static_cast<int16_t>(-AlphaBeta(depth, static_cast<int16_t>(-beta), static_cast<int16_t>(-alpha),
                                         &rootPaths[i]->next));
}

// One iteration over the root list; leaves it early with stopSearch raised.
void SearchIteration(int d, board::Move* list, int count, int16_t& score) {
  const int16_t pawn = static_cast<int16_t>(board::weights.pieceValue[board::White | board::Pawn]);
  const int8_t childDepth = static_cast<int8_t>(d - 1);
  state.iteration = d;
  state.rootMoveCount = count;
  for (int i = 0; i < count; ++i) {
    state.rootMoveIndex = i;
    state.rootMove = list[i];
    ReportRootMove(d, list[i], i);
    board::MakeMove(list[i]);
    if (i == 0) {
      const int16_t alpha = d == 1 ? -ScoreInfinity : static_cast<int16_t>(score - pawn);
      const int16_t beta = d == 1 ? ScoreInfinity : static_cast<int16_t>(score + pawn);
      const int16_t v = SearchRoot(childDepth, alpha, beta, 0);
      if (state.stopSearch) {
        // The interrupted search's value means nothing; the line shows the score so far, unless
        // the position is about to change, where the interface would take it for the new one.
        if (d == 1) score = 0;
        if (!state.stopQuietly) PrintThinkingLine(d, score);
      } else if (v >= beta || v <= alpha) {
        PrintThinkingLine(d, v, 0, 0, v >= beta ? 1 : -1);
        const int16_t again = v >= beta ? SearchRoot(childDepth, v, ScoreInfinity, 0)
                                        : SearchRoot(childDepth, -ScoreInfinity, v, 0);
        // A re-search cut short by a stop keeps the bound the first search gave.
        score = state.stopSearch ? v : again;
      } else {
        score = v;
        PrintThinkingLine(d, v);
      }
    } else {
      const int16_t v = SearchRoot(childDepth, score, static_cast<int16_t>(score + 1), i);
      if (v > score && !state.stopSearch) {
        const int16_t again = SearchRoot(childDepth, v, ScoreInfinity, i);
        score = state.stopSearch ? v : again;  // the move did beat the score: it leads with its bound
        MoveRootMoveToFront(list, i);
      }
    }
    board::UnmakeMove();
    CheckBetweenRootMoves();
    if (state.stopSearch) return;
    if (score == MateBase - d) {
      if (asked.analysis || state.pondering) {
        state.mateFound = true;
      } else {
        if (asked.post) board::Note("--> Shortest mate found, stop searching\n");
        state.stopSearch = true;
        return;
      }
    }
  }
}

// One iteration that ranks the best `lines` root moves: every move is searched with the window
// above the score of the last of the best so far (all of them fully until there are that many),
// so each of the best gets its exact score; at the end they go to the front in order, best
// first, and their lines are shown with their ranks. Cut short by a stop, the iteration leaves
// the order as it was.
// The scores of the best root moves of the last complete iteration that ranked them, best first.
thread_local constinit int16_t rankedScores[MaxLines];
thread_local constinit int rankedCount = 0;

void SearchIterationLines(int d, board::Move* list, int count, int lines, int shownLines, int16_t& score) {
  const int8_t childDepth = static_cast<int8_t>(d - 1);
  state.iteration = d;
  state.rootMoveCount = count;
  if (lines > count) lines = count;
  int16_t value[board::MoveBufferSize];
  int best[MaxLines];  // root indices of the best so far, best first
  int ranked = 0;
  for (int i = 0; i < count; ++i) {
    state.rootMoveIndex = i;
    state.rootMove = list[i];
    ReportRootMove(d, list[i], i);
    board::MakeMove(list[i]);
    const int16_t floor = ranked < lines ? -ScoreInfinity : value[best[lines - 1]];
    value[i] = SearchRoot(childDepth, floor, ScoreInfinity, i);
    board::UnmakeMove();
    CheckBetweenRootMoves();
    if (state.stopSearch) return;
    if (ranked == lines && value[i] <= floor) continue;
    int at = ranked < lines ? ranked++ : lines - 1;
    while (at > 0 && value[best[at - 1]] < value[i]) {
      best[at] = best[at - 1];
      --at;
    }
    best[at] = i;
  }
  // The best to the front in rank order, their lines with them; the others keep their order.
  board::Move moves[MaxLines];
  PathMove* paths[MaxLines];
  int16_t scores[MaxLines] = {};
  bool taken[board::MoveBufferSize] = {};
  for (int r = 0; r < ranked; ++r) {
    moves[r] = list[best[r]];
    paths[r] = rootPaths[best[r]];
    scores[r] = value[best[r]];
    taken[best[r]] = true;
  }
  int back = count;
  for (int i = count - 1; i >= 0; --i) {
    if (taken[i]) continue;
    --back;
    list[back] = list[i];
    rootPaths[back] = rootPaths[i];
  }
  for (int r = 0; r < ranked; ++r) {
    list[r] = moves[r];
    rootPaths[r] = paths[r];
  }
  score = scores[0];
  rankedCount = ranked;
  for (int r = 0; r < ranked; ++r) rankedScores[r] = scores[r];
  // Lines ranked for a level's choice only are not shown; one line shown has no rank.
  for (int r = 0; r < ranked && r < shownLines; ++r) PrintThinkingLine(d, scores[r], r, shownLines > 1 ? r + 1 : 0);
  if (score == MateBase - d && !asked.analysis && !state.pondering) {
    if (asked.post) board::Note("--> Shortest mate found, stop searching\n");
    state.stopSearch = true;
  }
}

void AddRootHistory(const board::Move& front, int d) {
  if (front.kind & board::Capture) return;
  GrowHistory(board::position.sideToMove, front.from, front.to, 1u << (d % 32));
}

void PrintEndOfSearchStatistics(const board::Move& move, int16_t score, int storedDepth) {
  const unsigned long nps = (counters.nodeCount == 0 || elapsedSeconds <= 0)
                                ? 0
                                : static_cast<unsigned long>(counters.nodeCount / elapsedSeconds);
  if (hash::transposition.showHashStats)
    board::Note(
        "%lu nodes (int:%lu, leaf:%lu, quies:%lu), %lu n/s\n", static_cast<unsigned long>(counters.nodeCount),
        static_cast<unsigned long>(counters.interiorCount), static_cast<unsigned long>(counters.leafCount),
        static_cast<unsigned long>(counters.quiesCount), nps);
  hash::TtCounters& tt = hash::ttCounters;
  if (hash::transposition.ttSettings.transpo) {
    ++tt.ttWrites;
    hash::StoreEntry(move, score, storedDepth, hash::flagExact, tt.creditedNodes + counters.nodeCount);
    if (hash::transposition.showHashStats) {
      const uint32_t filled = hash::FilledEntries();
      board::Note("%lu filled (%5.2f%%), %lu reads, %lu hits (%5.2f%%) %lu writes\n",
                  static_cast<unsigned long>(filled), hash::FillPercentage(),
                  static_cast<unsigned long>(tt.ttReads), static_cast<unsigned long>(tt.ttHits),
                  tt.ttReads == 0 ? 0.0 : tt.ttHits * 100.0 / tt.ttReads, static_cast<unsigned long>(tt.ttWrites));
      board::Note("%lu collisions, %lu expected\n", static_cast<unsigned long>(tt.ttCollisions),
                  static_cast<unsigned long>(hash::ExpectedCollisions(filled + tt.ttCollisions)));
    }
    if (tt.ttIllegalMoves > 0) board::Note("Error (illegal moves): %d\n", static_cast<int>(tt.ttIllegalMoves));
  }
  if (hash::transposition.showHashStats)
    board::Note(
        "%lu moves in %lu times (%5.2f)\n", static_cast<unsigned long>(board::moveCounters.movesGenerated),
        static_cast<unsigned long>(board::moveCounters.generatorCalls),
        board::moveCounters.generatorCalls == 0
            ? 0.0
            : static_cast<double>(board::moveCounters.movesGenerated) / board::moveCounters.generatorCalls);
}

// What the time manager knows of the iterations so far.
struct Steadiness {
  int64_t lastEndMs = 0;     // when the previous iteration ended (clock milliseconds)
  int64_t lastLengthMs = 0;  // how long it took
  board::Move best{};        // its best move
  int16_t score = 0;         // and score
  int sameBest = 0;          // iterations in a row that kept the best move
  bool any = false;
};

// After a complete iteration of a managed search: true when the next one should not start. The
// next iteration is expected to take the last one's time times the growth seen (at least 1.5,
// at most 3); the target grows by half when the best move changed or the score fell by a fifth
// of a pawn or more, shrinks by 30 % when the best move has held for four iterations, and never
// passes the budget.
bool TargetReached(Steadiness& steady, const board::Move& best, int16_t score, int rootMoves) {
  const int64_t now = ClockMs();
  const int64_t start = steady.any ? steady.lastEndMs : state.clockStartMs;
  const int64_t length = now - start > 0 ? now - start : 0;
  double growth = 3.0;
  if (steady.any && steady.lastLengthMs > 2) growth = static_cast<double>(length) / static_cast<double>(steady.lastLengthMs);
  growth = growth < 1.5 ? 1.5 : (growth > 3.0 ? 3.0 : growth);
  const int16_t pawn = static_cast<int16_t>(board::weights.pieceValue[board::White | board::Pawn]);
  const bool changed = steady.any && !board::SameMove(best, steady.best);
  const bool fell = steady.any && score <= steady.score - pawn / 5;
  steady.sameBest = changed || !steady.any ? 0 : steady.sameBest + 1;
  steady.best = best;
  steady.score = score;
  steady.lastEndMs = now;
  steady.lastLengthMs = length;
  steady.any = true;
  if (state.targetMs < 0 || state.pondering) return false;
  if (rootMoves == 1) return true;
  double target = state.targetMs;
  if (changed || fell) target *= 1.5;
  else if (steady.sameBest >= 4) target *= 0.7;
  if (target > state.searchBudget) target = state.searchBudget;
  const int64_t used = now - state.clockStartMs;
  return static_cast<double>(used) + static_cast<double>(length) * growth > target;
}

// Wakes the helpers on the root as it stands (the table aged, the evaluation's tables built).
void LaunchHelpers(int8_t limit, int16_t score) {
  static HelperStart start;  // main thread only; StartHelpers copies it
  start.position = board::position;
  start.history = board::history;
  start.census = eval::censusFlags;
#ifndef NDEBUG
  start.sums = board::sumAccount;
#endif
  start.depthLimit = limit;
  start.score = score;
  start.analysis = asked.analysis || asked.ponder;
  start.checkMask = state.checkMask;
  start.nodeBudget = state.nodeBudget;
  start.onlyMoveCount = asked.onlyMoves != nullptr ? asked.onlyMoveCount : 0;
  for (int i = 0; i < start.onlyMoveCount && i < board::MoveBufferSize; ++i) start.onlyMoves[i] = asked.onlyMoves[i];
  StartHelpers(state.threads, start);
}

// Root moves a level's choice ranks, at least.
constexpr int ChoiceLines = 4;

// A level's choice: one of the ranked best moves within the margin of the best, drawn by the
// seed, goes to the front with its line; score becomes its score.
void PickNearBest(board::Move* list, int16_t& score) {
  if (asked.pickMargin <= 0 || rankedCount < 2) return;
  const int pawn = board::weights.pieceValue[board::White | board::Pawn];
  const int margin = asked.pickMargin * pawn / 100;
  int candidates = 1;
  while (candidates < rankedCount && rankedScores[candidates] >= rankedScores[0] - margin &&
         rankedScores[candidates] > -MateThreshold)
    ++candidates;
  const int pick = static_cast<int>(((asked.pickSeed * 0x9E3779B97F4A7C15ull) >> 33) % static_cast<uint64_t>(candidates));
  if (pick == 0) return;
  MoveRootMoveToFront(list, pick);
  score = rankedScores[pick];
}

// The root list and its lines of a search: made from the position, given back at the end.
void MakeRootLines(board::Move* list, int count) {
  for (int i = 0; i < count; ++i) {
    rootPaths[i] = NewPathMove();
    board::WriteMoveText(list[i], rootPaths[i]->text);
    rootPaths[i]->move = list[i];
  }
}

void ReleaseRootLines(board::Move* list, int count) {
  board::ReleaseMoveList(list);
  for (int i = 0; i < count; ++i) {
    FreePath(rootPaths[i]);
    rootPaths[i] = nullptr;
  }
}

}  // namespace

int MateTail(const PathMove* pv, int16_t value, board::Move* tail) {
  if (value > -board::MateThreshold && value < board::MateThreshold) return 0;
  if (!hash::transposition.ttSettings.transpo) return 0;
  const int mateLength = board::MateBase - (value > 0 ? value : -value);
  const hash::TtCounters savedTable = hash::ttCounters;
  const board::MoveCounters savedMoves = board::moveCounters;
  const bool rootMade = board::history.gamePly != board::history.startPly;
  int made = 0;
  int shown = 0;
  for (const PathMove* node = pv; node != nullptr && node->move.from != 0; node = node->next, ++shown) {
    if (shown == 0 && rootMade) continue;
    board::MakeMove(node->move);
    ++made;
  }
  int length = 0;
  while (shown + length < mateLength && length < MaxTail && board::history.gamePly < board::SearchPlyLimit) {
    const hash::TtAnswer answer = hash::ProbeTable();
    if (!answer.found || answer.move.from == 0 || !hash::StoredMoveIsPlausible(answer.move) ||
        !board::IsLegalMove(answer.move))
      break;
    tail[length++] = answer.move;
    board::MakeMove(answer.move);
    ++made;
  }
  for (; made > 0; --made) board::UnmakeMove();
  hash::ttCounters = savedTable;
  board::moveCounters = savedMoves;
  return length;
}

int SelDepth(int depth) {
  const int reached = state.deepestPly - board::history.startPly;
  return reached > depth ? reached : depth;
}

void HelperSearch(int index, const HelperStart& start, HelperTotals& totals) {
  board::position = start.position;
  board::history = start.history;
  eval::censusFlags = start.census;
#ifndef NDEBUG
  board::sumAccount = start.sums;
#endif
  state = State{};
  state.threadIndex = index;
  state.checkMask = start.checkMask;
  state.nodeBudget = start.nodeBudget;
  asked = Request{};
  asked.analysis = start.analysis;
  ResetSearchCounters();
  searchStartSeconds = ClockSeconds();
  ClearHistory();
  board::Move* list = nullptr;
  int count = 0;
  board::GenerateMoves(list, count);
  if (start.onlyMoveCount > 0) count = KeepOnly(list, count, start.onlyMoves, start.onlyMoveCount);
  if (count > 0) {
    SortMoveList(list, count);
    BringTableMoveToFront(list, count);
    MakeRootLines(list, count);
    board::DeferMoveTexts();
    int16_t score = start.score;
    // Every other helper runs one iteration ahead, so the threads spread over two depths.
    for (int d = 1 + index % 2; d <= start.depthLimit; ++d) {
      ++counters.interiorCount;
      ++counters.nodeCount;
      SearchIteration(d, list, count, score);
      if (state.stopSearch) break;
      AddRootHistory(list[0], d);
      if (!asked.analysis && score <= -MateThreshold) break;
    }
    board::WritePendingMoveTexts();
    ReleaseRootLines(list, count);
  }
  totals.counters = counters;
  totals.tt = hash::ttCounters;
  totals.generatorCalls = board::moveCounters.generatorCalls;
  totals.movesGenerated = board::moveCounters.movesGenerated;
  totals.allocatedMoveLists = board::moveCounters.allocatedMoveLists;
  totals.allocatedPathMoves = pools.allocatedPathMoves;
}

void EndPondering(int32_t targetMs, int32_t budgetMs) {
  // The hard limit counts from the hit; the target counts the pondering too (clockStartMs stays
  // the search's start), so a search that has already pondered past its target goes on only a
  // little, a quarter of the target, and saves the clock for later moves.
  const int64_t now = ClockMs();
  state.pondering = false;
  state.searchBudget = budgetMs;
  state.targetMs = targetMs;
  int64_t allowed = budgetMs;
  if (targetMs >= 0 && now - state.clockStartMs >= targetMs && targetMs / 4 < allowed) allowed = targetMs / 4;
  state.searchDeadline = now + allowed;
}

int KeepOnly(board::Move* list, int count, const board::Move* only, int onlyCount) {
  const auto wanted = [&](const board::Move& m) {
    for (int j = 0; j < onlyCount; ++j)
      if (only[j].from == m.from && only[j].to == m.to && only[j].promotion == m.promotion) return true;
    return false;
  };
  int kept = 0;
  for (int i = 0; i < count; ++i) kept += wanted(list[i]);
  if (kept == 0) return count;
  kept = 0;
  for (int i = 0; i < count; ++i)
    if (wanted(list[i])) list[kept++] = list[i];
  return kept;
}

uint64_t NodesSearched() { return static_cast<uint64_t>(counters.nodeCount) + HelperNodes(); }

Status StatusNow() {
  Status status;
  status.centiseconds = CentisecondsSinceStart();
  status.nodes = NodesSearched();
  status.depth = state.iteration;
  status.movesTotal = state.rootMoveCount;
  status.movesLeft = state.rootMoveCount - state.rootMoveIndex - 1;
  if (status.movesLeft < 0) status.movesLeft = 0;
  status.move = state.rootMove;
  return status;
}

void ClaimMate(uint8_t winner) {
  board::Print("%s {%s mates}\n", winner == board::White ? "1-0" : "0-1", winner == board::White ? "White" : "Black");
}

void ClaimDraw(const char* reason) { board::Print("1/2-1/2 {%s}\n", reason); }

void CheckStopConditions() {
  if (state.stopSearch) return;
  if (state.threadIndex != 0) {
    if (HelperMustStop(state.threadIndex, counters.nodeCount)) state.stopSearch = true;
    return;
  }
  if (ClockMs() >= state.searchDeadline || (state.inputWatcher != nullptr && state.inputWatcher()))
    state.stopSearch = true;
  if (asked.nodeLimit != 0 && state.iteration > 2 && counters.nodeCount >= asked.nodeLimit) state.stopSearch = true;
}

int64_t ClockMs() {
  using namespace std::chrono;
  // A monotonic clock: setting the system clock during a game moves no deadline.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool Think(const Request& request, board::Move& move, int16_t& score) {
  assert(board::IsPositionConsistent());
  asked = request;
  const int8_t depth = request.depth;
  state.searchBudget = request.budgetMs;
  state.pondering = request.ponder;
  state.targetMs = request.ponder ? -1 : request.targetMs;
  state.clockStartMs = ClockMs();
  lastRootReportMs = state.clockStartMs;
  state.searchDeadline = request.ponder ? NoDeadline : state.clockStartMs + request.budgetMs;
  state.expectedReply = board::Move{};
  rankedCount = 0;
  state.stopSearch = state.stopNextSearch;
  state.stopNextSearch = false;
  state.stopQuietly = false;
  ResetSearchCounters();
  searchStartSeconds = ClockSeconds();
  elapsedSeconds = 0;
  for (PathMove*& path : rootPaths) path = nullptr;
  state.iteration = state.rootMoveIndex = state.rootMoveCount = 0;
  state.rootMove = board::Move{};
  ApplyDepthCap();
  move = board::Move{};

  if (depth == 0) {
    eval::BuildEvalTables();
    CaptureSearch(-ScoreInfinity, ScoreInfinity, &rootPaths[0], LeafTableAnswer{});
    FreePath(rootPaths[0]);
    rootPaths[0] = nullptr;
    return false;
  }

  board::history.startPly = board::history.gamePly;
  state.deepestPly = board::history.gamePly;
  int8_t limit = static_cast<int8_t>(depth < state.depthCap ? depth : state.depthCap);
  if (limit > state.depthLimit) limit = state.depthLimit;
  if (board::history.gamePly > MaxStartPly) {
    board::Note("Warning: startPly too big!\n");
    board::history.startPly = MaxStartPly;
  }
  if (hash::transposition.ttSettings.transpo) {
    if (!hash::transposition.ttSettings.timeStamp) hash::AgeTable();
    if (hash::transposition.showHashStats)
      board::Note("[%lu positions remaining in transposition table]\n",
                  static_cast<unsigned long>(hash::FilledEntries()));
  }
  ClearHistory();
  eval::BuildEvalTables();
  board::Move* list = nullptr;
  int count = 0;
  board::GenerateMoves(list, count);
  if (count == 0) {
    AnnounceGameOver();
    return true;
  }
  if (request.onlyMoves != nullptr) count = KeepOnly(list, count, request.onlyMoves, request.onlyMoveCount);
  SortMoveList(list, count);
  BringTableMoveToFront(list, count);
  MakeRootLines(list, count);

  // A level searches alone, its node budget counted often enough for a few hundred nodes.
  const uint32_t checkMask = state.checkMask;
  if (request.nodeLimit != 0 && state.checkMask > 63) state.checkMask = 63;
  if (state.threads > 1 && !state.stopSearch && request.nodeLimit == 0) LaunchHelpers(limit, score);
  int lines = asked.lines > MaxLines ? MaxLines : asked.lines;
  const int shownLines = lines;
  if (asked.pickMargin > 0 && lines < ChoiceLines) lines = ChoiceLines;
  int d = 1;
  Steadiness steadiness;
  board::DeferMoveTexts();
  for (; d <= limit; ++d) {
    ++counters.interiorCount;
    ++counters.nodeCount;
    if (DeadlinePassed()) {
      state.stopSearch = true;
      if (d == 1) score = 0;
      break;
    }
    if (lines > 1)
      SearchIterationLines(d, list, count, lines, shownLines, score);
    else
      SearchIteration(d, list, count, score);
    elapsedSeconds = ClockSeconds() - searchStartSeconds;
    AddRootHistory(list[0], d);
    // Also after an iteration cut short: a lost score is announced whatever stopped the search.
    if (!asked.analysis && !state.pondering && score <= -MateThreshold) {
      if (asked.post) board::Note("--> Best value loses, stop searching\n");
      state.stopSearch = true;
      break;
    }
    if (DeadlinePassed()) state.stopSearch = true;
    if (state.stopSearch) break;
    if (TargetReached(steadiness, list[0], score, count)) {
      ++d;  // this iteration is complete
      break;
    }
  }

  StopHelpers();
  state.checkMask = checkMask;
  PickNearBest(list, score);
  board::WritePendingMoveTexts();
  move = list[0];
  if (rootPaths[0] != nullptr && rootPaths[0]->next != nullptr) state.expectedReply = rootPaths[0]->next->move;
  ReleaseRootLines(list, count);
  counters.nodeCount -= hash::ttCounters.creditedNodes;
  PrintEndOfSearchStatistics(move, score, d - 1);
  return false;
}

}  // namespace search
