#include "search/think.h"

#include <chrono>
#include <cstdio>

#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/notation.h"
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

namespace search {

bool stopSearch = false;
bool stopNextSearch = false;
bool stopQuietly = false;
int32_t searchBudget = 0;
int32_t depthCap = 80;
int8_t depthLimit = 127;
bool mateFound = false;
int lastShownDepth = 0;
int64_t searchDeadline = NoDeadline;
bool (*inputWatcher)() = nullptr;
uint32_t checkMask = CheckInterval - 1;
uint32_t checkCounter = 0;

namespace {

constexpr int MaxStartPly = 455;

Request asked;  // the running search's request

double searchStartSeconds = 0;
double elapsedSeconds = 0;  // measured at the end of every iteration
// One line per root move: a head node for the move itself, then the reply line found for it.
PathMove* rootPaths[board::MoveBufferSize];

double ClockSeconds() { return static_cast<double>(ClockMs()) / 1000.0; }

int CentisecondsSinceStart() { return static_cast<int>(100.0 * (ClockSeconds() - searchStartSeconds)); }

bool DeadlinePassed() { return ClockMs() >= searchDeadline; }

// The checks between root moves: the deadline, then the input.
void CheckBetweenRootMoves() {
  if (DeadlinePassed()) stopSearch = true;
  if (!stopSearch && inputWatcher != nullptr && inputWatcher()) stopSearch = true;
}

int ShownDepth(int d) {
  if (d >= 1 && d <= 31) lastShownDepth = d;
  return lastShownDepth;
}

void PrintThinkingLine(int d, int16_t value) {
  if (asked.report != nullptr) {
    const int64_t ms = static_cast<int64_t>(1000.0 * (ClockSeconds() - searchStartSeconds));
    asked.report(ThinkingLine{d, value, ms, static_cast<uint64_t>(nodeCount), rootPaths[0]});
    return;
  }
  if (!asked.post) return;
  std::printf("%2d ", ShownDepth(d));
  std::printf("%d ", value);
  std::printf("%d ", CentisecondsSinceStart());
  std::printf("%lu ", static_cast<unsigned long>(nodeCount));
  PrintPath(rootPaths[0]);
  if (asked.markMates && mateFound) std::printf(" (%s)", "--> Shortest mate found!");
  std::printf("\n");
  if (!asked.ics) return;
  std::printf("tellics whisper kibitz %2d ", ShownDepth(d));
  std::printf("tellics whisper kibitz %d ", value);
  std::printf("tellics whisper kibitz %d ", CentisecondsSinceStart());
  std::printf("tellics whisper kibitz %lu ", static_cast<unsigned long>(nodeCount));
  PrintPath(rootPaths[0]);
  std::printf("\n");
  lastShownDepth = 0;
}

void ResetSearchCounters() {
  board::movesGenerated = 0;
  board::generatorCalls = 0;
  mateFound = false;
  quiesCount = leafCount = interiorCount = nodeCount = 0;
  hash::ttSettings.creditedNodes = 0;
  hash::ttSettings.ttWrites = hash::ttSettings.ttReads = hash::ttSettings.ttHits = 0;
  hash::ttSettings.ttCollisions = hash::ttSettings.ttIllegalMoves = 0;
}

void ApplyDepthCap() {
  const int side = board::sideToMove;
  if (eval::bareKing[side] || eval::kingAndPawnsOnly[side]) depthCap = 10;
}

// A mated or stalemated root: announce it; the next search stops at once.
void AnnounceGameOver() {
  if (board::IsAttacked(board::kingSquare[board::sideToMove], board::Opponent(board::sideToMove))) {
    std::printf("[Orvanti] Mate\n");
    std::printf("%s\n", MateText);
  } else {
    std::printf("[Orvanti] Stalemate\n");
    std::printf("%s\n", DrawText);
  }
  stopNextSearch = true;
}

void BringTableMoveToFront(board::Move* list, int count) {
  if (!hash::ttSettings.transpo) return;
  const hash::TtAnswer answer = hash::ProbeTable();
  if (!answer.found) return;
  if (!hash::StoredMoveIsPlausible(answer.move)) {
    hash::ReportImplausibleMove(answer.move, true);
    return;
  }
  if (hash::ttSettings.ttMove) MoveToFront(list, count, answer.move);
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
  const int16_t pawn = static_cast<int16_t>(eval::pieceValue[board::White | board::Pawn]);
  const int8_t childDepth = static_cast<int8_t>(d - 1);
  for (int i = 0; i < count; ++i) {
    board::MakeMove(list[i]);
    if (i == 0) {
      const int16_t alpha = d == 1 ? -ScoreInfinity : static_cast<int16_t>(score - pawn);
      const int16_t beta = d == 1 ? ScoreInfinity : static_cast<int16_t>(score + pawn);
      const int16_t v = SearchRoot(childDepth, alpha, beta, 0);
      if (stopSearch) {
        // The interrupted search's value means nothing; the line shows the score so far, unless
        // the position is about to change, where the interface would take it for the new one.
        if (d == 1) score = 0;
        if (!stopQuietly) PrintThinkingLine(d, score);
      } else if (v >= beta || v <= alpha) {
        PrintThinkingLine(d, v);
        const int16_t again = v >= beta ? SearchRoot(childDepth, v, ScoreInfinity, 0)
                                        : SearchRoot(childDepth, -ScoreInfinity, v, 0);
        // A re-search cut short by a stop keeps the bound the first search gave.
        score = stopSearch ? v : again;
      } else {
        score = v;
        PrintThinkingLine(d, v);
      }
    } else {
      const int16_t v = SearchRoot(childDepth, score, static_cast<int16_t>(score + 1), i);
      if (v > score && !stopSearch) {
        const int16_t again = SearchRoot(childDepth, v, ScoreInfinity, i);
        score = stopSearch ? v : again;  // the move did beat the score: it leads with its bound
        MoveRootMoveToFront(list, i);
      }
    }
    board::UnmakeMove();
    CheckBetweenRootMoves();
    if (stopSearch) return;
    if (score == MateBase - d) {
      if (asked.analysis) {
        mateFound = true;
      } else {
        if (asked.post) std::printf("--> Shortest mate found, stop searching\n");
        stopSearch = true;
        return;
      }
    }
  }
}

void AddRootHistory(const board::Move& front, int d) {
  if (front.kind & board::Capture) return;
  uint16_t& entry = historyTable[board::sideToMove][front.from][front.to];
  entry = static_cast<uint16_t>(entry + (1u << (d % 32)));
}

void PrintEndOfSearchStatistics(const board::Move& move, int16_t score, int storedDepth) {
  const unsigned long nps =
      (nodeCount == 0 || elapsedSeconds <= 0) ? 0 : static_cast<unsigned long>(nodeCount / elapsedSeconds);
  if (hash::showHashStats)
    std::printf("%lu nodes (int:%lu, leaf:%lu, quies:%lu), %lu n/s\n", static_cast<unsigned long>(nodeCount),
                static_cast<unsigned long>(interiorCount), static_cast<unsigned long>(leafCount),
                static_cast<unsigned long>(quiesCount), nps);
  hash::TtSettings& tt = hash::ttSettings;
  if (tt.transpo) {
    ++tt.ttWrites;
    hash::StoreEntry(move, score, storedDepth, hash::flagExact, tt.creditedNodes + nodeCount);
    if (hash::showHashStats) {
      const uint32_t filled = hash::FilledEntries();
      std::printf("%lu filled (%5.2f%%), %lu reads, %lu hits (%5.2f%%) %lu writes\n",
                  static_cast<unsigned long>(filled), hash::FillPercentage(),
                  static_cast<unsigned long>(tt.ttReads), static_cast<unsigned long>(tt.ttHits),
                  tt.ttReads == 0 ? 0.0 : tt.ttHits * 100.0 / tt.ttReads, static_cast<unsigned long>(tt.ttWrites));
      std::printf("%lu collisions, %lu expected\n", static_cast<unsigned long>(tt.ttCollisions),
                  static_cast<unsigned long>(hash::ExpectedCollisions(filled + tt.ttCollisions)));
    }
    if (tt.ttIllegalMoves > 0) std::printf("Error (illegal moves): %d\n", static_cast<int>(tt.ttIllegalMoves));
  }
  if (hash::showHashStats)
    std::printf("%lu moves in %lu times (%5.2f)\n", static_cast<unsigned long>(board::movesGenerated),
                static_cast<unsigned long>(board::generatorCalls),
                board::generatorCalls == 0 ? 0.0
                                           : static_cast<double>(board::movesGenerated) / board::generatorCalls);
}

}  // namespace

void CheckStopConditions() {
  if (stopSearch) return;
  if (ClockMs() >= searchDeadline || (inputWatcher != nullptr && inputWatcher())) stopSearch = true;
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
  searchBudget = request.budgetMs;
  searchDeadline = ClockMs() + request.budgetMs;
  stopSearch = stopNextSearch;
  stopNextSearch = false;
  stopQuietly = false;
  ResetSearchCounters();
  searchStartSeconds = ClockSeconds();
  elapsedSeconds = 0;
  for (PathMove*& path : rootPaths) path = nullptr;
  ApplyDepthCap();
  move = board::Move{};

  if (depth == 0) {
    eval::BuildEvalTables();
    CaptureSearch(-ScoreInfinity, ScoreInfinity, &rootPaths[0], LeafTableAnswer{});
    FreePath(rootPaths[0]);
    rootPaths[0] = nullptr;
    return false;
  }

  board::startPly = board::gamePly;
  int8_t limit = static_cast<int8_t>(depth < depthCap ? depth : depthCap);
  if (limit > depthLimit) limit = depthLimit;
  if (board::gamePly > MaxStartPly) {
    std::printf("Warning: startPly too big!\n");
    board::startPly = MaxStartPly;
  }
  if (hash::ttSettings.transpo) {
    if (!hash::ttSettings.timeStamp) hash::AgeTable();
    if (hash::showHashStats)
      std::printf("[%lu positions remaining in transposition table]\n",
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
  SortMoveList(list, count);
  BringTableMoveToFront(list, count);
  for (int i = 0; i < count; ++i) {
    rootPaths[i] = NewPathMove();
    board::WriteMoveText(list[i], rootPaths[i]->text);
    rootPaths[i]->move = list[i];
  }

  int d = 1;
  for (; d <= limit; ++d) {
    ++interiorCount;
    ++nodeCount;
    if (DeadlinePassed()) {
      stopSearch = true;
      if (d == 1) score = 0;
      break;
    }
    SearchIteration(d, list, count, score);
    elapsedSeconds = ClockSeconds() - searchStartSeconds;
    AddRootHistory(list[0], d);
    // Also after an iteration cut short: a lost score is announced whatever stopped the search.
    if (!asked.analysis && score <= -MateThreshold) {
      if (asked.post) std::printf("--> Best value loses, stop searching\n");
      stopSearch = true;
      break;
    }
    if (DeadlinePassed()) stopSearch = true;
    if (stopSearch) break;
  }

  move = list[0];
  board::ReleaseMoveList(list);
  for (int i = 0; i < count; ++i) {
    FreePath(rootPaths[i]);
    rootPaths[i] = nullptr;
  }
  nodeCount -= hash::ttSettings.creditedNodes;
  PrintEndOfSearchStatistics(move, score, d - 1);
  return false;
}

void ResetSearchState() {
  stopSearch = false;
  stopNextSearch = false;
  stopQuietly = false;
  searchBudget = 0;
  asked = Request{};
  depthCap = 80;
  depthLimit = 127;
  mateFound = false;
  lastShownDepth = 0;
  searchDeadline = NoDeadline;
  inputWatcher = nullptr;
  checkMask = CheckInterval - 1;
  checkCounter = 0;
}

}  // namespace search
