// The search driver: iterative deepening within the time budget, thinking lines, statistics.
#pragma once
#include <cstdint>

#include "board/types.h"

namespace search {

// The game-end announcements, shared by the search (a mated or stalemated root) and the engine's
// turn (its own mate, a claimed draw).
constexpr const char* MateText = "computer mates";
constexpr const char* DrawText = "game is a draw";
// Appended to a thinking line of an analysis that has found the shortest mate (set-up positions).
constexpr const char* ShortestMateMark = "--> Shortest mate found!";

// The protocol's result claims, given in coordinate mode instead of the texts above:
// "1-0 {White mates}" or "0-1 {Black mates}", and "1/2-1/2 {REASON}".
void ClaimMate(uint8_t winner);
void ClaimDraw(const char* reason);

// The budget of a search that only its depth ends ("sd"): over nine hours.
constexpr int32_t DepthOnlyBudget = 33554432;

struct PathMove;

// One thinking line as the search reports it to a front end that prints its own form.
struct ThinkingLine {
  int depth = 0;  // the iteration
  int16_t score = 0;
  int64_t milliseconds = 0;  // since the search started
  uint64_t nodes = 0;
  const PathMove* pv = nullptr;  // the principal variation; a node with move.from == 0 ends it
  int rank = 0;  // with several lines: 1 for the best, 2 for the next ...; 0 with one line
  int bound = 0;  // 1: the score is a lower bound (the search failed high), -1: an upper bound
  int selDepth = 0;  // the deepest ply from the root the main thread's search has reached
  // A mate score whose line ends short of the mate: the moves the table holds after the line
  // (each checked legal), so that the line shows the mate where the table allows.
  const board::Move* tail = nullptr;
  int tailLength = 0;
};

// Where an iteration stands, for a front end that shows it about once a second.
struct RootMoveReport {
  int depth = 0;
  board::Move move{};  // the root move about to be searched
  int number = 0;      // its place in the root list, from 1
  uint64_t nodes = 0;
  int64_t milliseconds = 0;  // since the search started
};

// Lines a search may show at once (MultiPV).
constexpr int MaxLines = 64;

// What the driver asks of a search.
struct Request {
  int8_t depth = 0;
  int32_t budgetMs = 0;    // time the search may take
  bool analysis = false;   // analyze mode: neither a shortest mate nor a lost score stops it
  bool post = false;       // thinking lines are printed
  bool ics = false;        // ... each with its whisper twin
  bool markMates = false;  // a shortest mate found in analysis carries the note (set-up positions)
  bool claimResults = false;  // a mated or stalemated root is claimed in the protocol's result form
  // The time manager's target in milliseconds (-1: none, the budget alone ends the search): no
  // iteration starts that is not expected to end within it, stretched up to the budget when the
  // best move changed or the score fell, shortened when the best move stays; with one legal move
  // the search ends after the first iteration. Only a timed search for a move sets it.
  int32_t targetMs = -1;
  // Pondering: no clock runs until EndPondering, and neither a mate nor a lost score ends the
  // search before it.
  bool ponder = false;
  // When set, every thinking line goes here instead of being printed (post and ics then
  // concern the search's own lines only).
  void (*report)(const ThinkingLine&) = nullptr;
  // When set, only these root moves are searched (UCI searchmoves, the xboard protocol's
  // exclude and include); when none of them is legal, every move is.
  const board::Move* onlyMoves = nullptr;
  int onlyMoveCount = 0;
  // When set, called before a root move is searched once a second has passed since the search
  // began or since the last call.
  void (*rootMoveReport)(const RootMoveReport&) = nullptr;
  // The best this many root moves, each with its own line and exact score, ranked at the end of
  // every iteration (1 to MaxLines; 1: the one line of the search as ever).
  int lines = 1;
  // A level for people (search/strength.h): after the second iteration the search ends once it
  // has taken this many nodes (0: no limit) ...
  uint32_t nodeLimit = 0;
  // ... and, with a margin (hundredths of a pawn; 0: none), the move played is drawn by pickSeed
  // among the best root moves whose scores lie within the margin of the best.
  int pickMargin = 0;
  uint64_t pickSeed = 0;
};

// A mate line's continuation: moves a line may show beyond its own nodes, taken from the table.
constexpr int MaxTail = 64;
// From the end of pv (a line from the root; the board at the root or with pv's first move made),
// the table's move of each position, checked legal, while the mate of a mate score is not yet
// shown; the moves go to tail (MaxTail of them) and their number is given. Every move is taken
// back and the table's and the generator's counters are left as they were, so a search's
// statistics stay its own.
int MateTail(const PathMove* pv, int16_t value, board::Move* tail);
// The deepest ply from the root this thread's running (or last) search has reached, at least depth.
int SelDepth(int depth);

// Keeps the moves of list that are among only[0..onlyCount) (from, to and promotion alike), in
// their order, and gives their number; when none is, the list stays whole.
int KeepOnly(board::Move* list, int count, const board::Move* only, int onlyCount);

constexpr int64_t NoDeadline = INT64_MAX;
// Looked at every CheckInterval nodes of the tree and between root moves: the deadline, and the
// input watcher the driver hands down (it reads input that arrives while the engine thinks and
// answers true when the search must stop now). Neither changes the tree a search builds unless
// it stops it.
constexpr uint32_t CheckInterval = 1024;

// The search driver's state between and during searches; every search thread has its own.
struct State {
  bool stopSearch = false;      // raised to end the running search
  bool stopNextSearch = false;  // "?" outside a search: the next search stops at once
  bool stopQuietly = false;     // the stop came with a new position: no line for the old one
  int32_t searchBudget = 0;     // the running search's budget in milliseconds
  int32_t depthCap = 80;        // upper limit of the iteration depth; only ever lowered
  int8_t depthLimit = 127;      // no search iterates deeper, whatever it is asked (127: no limit; fuzzing)
  bool mateFound = false;       // analysis found a shortest mate in this search
  int lastShownDepth = 0;       // depth column shown for iterations beyond 31
  int64_t searchDeadline = NoDeadline;  // clock milliseconds; each search sets its own
  bool (*inputWatcher)() = nullptr;
  uint32_t checkMask = CheckInterval - 1;  // fuzzing checks more often
  uint32_t checkCounter = 0;               // nodes counted for the checks
  bool pondering = false;                  // the running search ponders: no clock yet
  int32_t targetMs = -1;                   // the time manager's target (-1: none)
  int64_t clockStartMs = 0;                // the search's start, pondering included: the target counts from it
  board::Move expectedReply{};             // the reply the last search's line expects (may be empty)
  // Where the running search stands, for a status request: the iteration, the root move being
  // searched (its index in the root list) and the size of that list.
  int iteration = 0;
  int rootMoveIndex = 0;
  int rootMoveCount = 0;
  board::Move rootMove{};
  // When set, every search stops at its next check once checkCounter has reached it; a fuzz
  // target zeroes the counter and sets this at each input, bounding the search work of the input.
  uint32_t nodeBudget = 0;
  // Search threads the next search uses, this one included (1 to MaxThreads of search/threads.h).
  int threads = 1;
  // 0 on the main search thread, which reads the input and prints; 1 and up on the helpers.
  int threadIndex = 0;
  int deepestPly = 0;  // the highest game ply a node of the running search has stood on
};
extern thread_local constinit State state;

// The ponder hit: the running search goes on as a timed search for a move, with the budget as its
// hard limit from now and the time manager's target (-1: none) counted from the search's start.
void EndPondering(int32_t targetMs, int32_t budgetMs);

// A status report of the running search.
struct Status {
  int centiseconds = 0;  // since the search started
  uint64_t nodes = 0;
  int depth = 0;        // the running iteration
  int movesLeft = 0;    // root moves still to search in it
  int movesTotal = 0;   // root moves
  board::Move move{};   // the root move being searched
};
Status StatusNow();
// Every node of the running (or last) search so far, the helper threads' included.
uint64_t NodesSearched();

// Counts a node and, at every interval, raises stopSearch when the node budget is spent, the
// deadline has passed or the input watcher asks for it.
void CheckStopConditions();
inline void CountNodeForChecks() {
  if ((++state.checkCounter & state.checkMask) != 0) return;
  if (state.nodeBudget != 0 && state.checkCounter >= state.nodeBudget) state.stopSearch = true;
  CheckStopConditions();
}

// Monotonic clock in milliseconds (64-bit: no wrap-around).
int64_t ClockMs();

// Searches the position on the board as asked; move.from == 0 means no move. score holds the
// running score (the previous one on entry). True when the side to move has no legal move: mate
// or stalemate has been announced, and the next search is asked to stop at once.
bool Think(const Request& request, board::Move& move, int16_t& score);

}  // namespace search
