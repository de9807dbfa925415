#include "driver/uci.h"

#include <poll.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/output.h"
#include "board/position_check.h"
#include "board/process_exit.h"
#include "driver/clock.h"
#include "driver/command_loop.h"
#include "driver/engine_turn.h"
#include "driver/input.h"
#include "driver/move_text.h"
#include "driver/options.h"
#include "driver/state.h"
#include "driver/version.h"
#include "eval/evaluate.h"
#include "hash/table_size.h"
#include "hash/ttable.h"
#include "hash/ttstats.h"
#include "search/alpha_beta.h"
#include "search/pools.h"
#include "search/think.h"
#include "search/threads.h"

namespace driver {

namespace {

using Words = std::vector<std::string>;

constexpr size_t MaxLineLength = 65536;  // a longer line is read to its end and refused
constexpr int8_t DefaultDepth = 80;      // the depth limit of "new"
constexpr int8_t MaxDepth = 96;

// What the front end keeps between lines: the last position set up without fault (a bad
// "position" goes back to it) and the running search's own limits and last thinking line.
struct Session {
  std::string goodFen = board::StartFen;
  Words goodMoves;
  bool infiniteSearch = false;
  uint64_t nodeLimit = 0;  // 0: none
  bool quitAfterSearch = false;
  bool searchStopped = false;  // the input or the node limit has ended the running search
  // A best move found after the last thinking line gets a line of its own.
  board::Move reportedMove{};
  int reportedDepth = 0;
  int64_t searchStartMs = 0;
  bool pondering = false;  // "go ponder" until "ponderhit" or "stop"
  ClockShare ponderShare;  // the clock's share that a ponder hit starts
};
Session session;

void PrintInfo(const std::string& text) { board::Print("info string %s\n", text.c_str()); }
void PrintError(const std::string& text) { PrintInfo("error: " + text); }
void AnswerIsReady() { board::Print("readyok\n"); }

// Without a move (no legal move): "0000"; with the reply the line expects, "ponder REPLY".
void PrintBestMove(const board::Move& move, const board::Move& reply = board::Move{}) {
  board::MoveText text;
  if (move.from == 0)
    std::strcpy(text, "0000");
  else
    board::WriteCoordinateText(move, text);
  if (move.from == 0 || reply.from == 0) {
    board::Print("bestmove %s\n", text);
    return;
  }
  board::MoveText replyText;
  board::WriteCoordinateText(reply, replyText);
  board::Print("bestmove %s ponder %s\n", text, replyText);
}

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

Words SplitWords(const char* line) {
  Words words;
  for (const char* p = line; *p != '\0';) {
    while (*p != '\0' && IsBlank(*p)) ++p;
    const char* start = p;
    while (*p != '\0' && !IsBlank(*p)) ++p;
    if (p > start) words.emplace_back(start, p);
  }
  return words;
}

std::string Join(const Words& words, size_t first, size_t last) {
  std::string joined;
  for (size_t i = first; i < last && i < words.size(); ++i) {
    if (!joined.empty()) joined += ' ';
    joined += words[i];
  }
  return joined;
}

// A whole decimal number within [low, high], nothing else in the word.
bool ReadNumber(const std::string& word, int64_t low, int64_t high, int64_t& out) {
  if (word.empty() || word.size() > 18) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(word.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  out = value;
  return true;
}

// The engine's output caught while one lives; Relay() then prints every non-empty line that was
// written as an info string. The set-up reports (settings file, table, endgame notice) have no
// UCI form of their own, and a UCI interface must see nothing else.
class CaughtOutput {
 public:
  CaughtOutput() : saved_(board::output.sink), file_(std::tmpfile()) {
    board::FlushOutput();
    if (file_ != nullptr) board::output.sink = file_;
  }
  ~CaughtOutput() {
    Restore();
    if (file_ != nullptr) std::fclose(file_);
  }
  CaughtOutput(const CaughtOutput&) = delete;
  CaughtOutput& operator=(const CaughtOutput&) = delete;

  void Relay() {
    Restore();
    if (file_ == nullptr) return;
    std::rewind(file_);
    std::string line;
    for (int c = std::fgetc(file_);; c = std::fgetc(file_)) {
      if (c == EOF || c == '\n') {
        if (line.find_first_not_of(" \t\r") != std::string::npos) PrintInfo(line);
        line.clear();
        if (c == EOF) break;
      } else {
        line += static_cast<char>(c);
      }
    }
  }

 private:
  void Restore() { board::output.sink = saved_; }
  std::FILE* saved_;
  std::FILE* file_;
};

template <typename Action>
void RelayOutputOf(Action action) {
  CaughtOutput caught;
  action();
  caught.Relay();
}

void PrintHandshake() {
  board::Print("id name orvanti %s\n", ReleaseVersion());
  board::Print("id author %s\n", authorText);
  PrintUciOptions();
  board::Print("uciok\n");
}

// The new-game set-up of "new" (settings file, table, keys, start position); the last good
// position is the start position again.
void NewUciGame() {
  RelayOutputOf(NewGame);
  game.tableResizeDue = false;
  game.positionRefused = false;
  session.goodFen = board::StartFen;
  session.goodMoves.clear();
}

void EnsureUciGame() {
  if (!game.boardReady) NewUciGame();
}

// Sets up the FEN's position and plays the moves; on failure the reason, and the board is
// not to be used.
bool SetUpPosition(const std::string& fen, const Words& moves, std::string& reason) {
  char error[160];
  if (!board::SetupFromFen(fen.c_str(), error, sizeof error)) {
    reason = std::string("bad FEN: ") + error;
    return false;
  }
  if (const char* problem = board::PositionProblem()) {
    reason = std::string("position not playable: ") + problem;
    return false;
  }
  for (const std::string& word : moves) {
    board::Move move;
    if (HistoryIsFull()) {
      reason = "the game history is full, move " + word + " is not played";
      return false;
    }
    if (!FindCoordinateMove(word.c_str(), move)) {
      reason = "illegal move " + word;
      return false;
    }
    board::MakeMove(move);
  }
  return true;
}

// "position startpos|fen FEN [moves M...]"; a fault keeps the last good position.
void CommandPosition(const Words& words) {
  std::string fen;
  size_t next = 2;
  if (words.size() >= 2 && words[1] == "startpos") {
    fen = board::StartFen;
  } else if (words.size() >= 2 && words[1] == "fen") {
    while (next < words.size() && words[next] != "moves") ++next;
    fen = Join(words, 2, next);
  } else {
    PrintError("position needs startpos or fen");
    return;
  }
  if (next < words.size() && words[next] != "moves") {
    PrintError("position: expected moves, not " + words[next]);
    return;
  }
  const Words moves(words.begin() + static_cast<long>(next < words.size() ? next + 1 : words.size()),
                    words.end());
  EnsureUciGame();
  std::string reason;
  if (SetUpPosition(fen, moves, reason)) {
    session.goodFen = fen;
    session.goodMoves = moves;
    return;
  }
  PrintError(reason + "; the last good position stays");
  SetUpPosition(session.goodFen, session.goodMoves, reason);
}

void CommandSetOption(const Words& words) {
  size_t valueAt = 2;
  while (valueAt < words.size() && words[valueAt] != "value") ++valueAt;
  if (words.size() < 3 || words[1] != "name") {
    PrintError("setoption needs name NAME [value VALUE]");
    return;
  }
  const std::string name = Join(words, 2, valueAt);
  const std::string value = Join(words, valueAt + 1, words.size());
  const Option* option = FindOption(name);
  if (option == nullptr) {
    PrintError("unknown option '" + name + "'");
    return;
  }
  int32_t number = 0;
  std::string refusal;
  if (!ReadOptionValue(*option, value, number, refusal)) {
    PrintError(refusal);
    return;
  }
  if (const char* error = SetOption(*option, number)) PrintError(error);
}

// Mate scores as moves to mate (negative: the engine is mated), other scores in centipawns.
std::string ScoreText(int16_t score) {
  if (score >= board::MateThreshold) return "mate " + std::to_string((board::MateBase - score + 1) / 2);
  if (score <= -board::MateThreshold) return "mate " + std::to_string(-((board::MateBase + score) / 2));
  return "cp " + std::to_string(score);
}

void PrintThinkingLine(const search::ThinkingLine& line) {
  if (line.rank <= 1) {
    session.reportedMove = line.pv != nullptr ? line.pv->move : board::Move{};
    session.reportedDepth = line.depth;
  }
  const uint64_t ms = line.milliseconds > 0 ? static_cast<uint64_t>(line.milliseconds) : 0;
  const uint64_t nps = line.nodes * 1000 / (ms > 0 ? ms : 1);
  std::string pv;
  for (const search::PathMove* node = line.pv; node != nullptr && node->move.from != 0; node = node->next) {
    board::MoveText text;
    board::WriteCoordinateText(node->move, text);
    pv += pv.empty() ? " pv " : " ";
    pv += text;
  }
  for (int i = 0; i < line.tailLength; ++i) {
    board::MoveText text;
    board::WriteCoordinateText(line.tail[i], text);
    pv += " ";
    pv += text;
  }
  const std::string rank = line.rank > 0 ? " multipv " + std::to_string(line.rank) : "";
  const char* bound = line.bound > 0 ? " lowerbound" : line.bound < 0 ? " upperbound" : "";
  board::Print("info depth %d seldepth %d%s score %s%s time %llu nodes %llu nps %llu hashfull %d%s\n", line.depth,
               line.selDepth, rank.c_str(), ScoreText(line.score).c_str(),
               bound, static_cast<unsigned long long>(ms), static_cast<unsigned long long>(line.nodes),
               static_cast<unsigned long long>(nps), hash::FilledPermille(), pv.c_str());
}

// About once a second: the root move being searched, its number, the table's fill and the count.
void ReportRootMove(const search::RootMoveReport& report) {
  board::MoveText text;
  board::WriteCoordinateText(report.move, text);
  const uint64_t ms = report.milliseconds > 0 ? static_cast<uint64_t>(report.milliseconds) : 0;
  board::Print("info depth %d currmove %s currmovenumber %d hashfull %d time %llu nodes %llu nps %llu\n",
               report.depth, text, report.number, hash::FilledPermille(), static_cast<unsigned long long>(ms),
               static_cast<unsigned long long>(report.nodes),
               static_cast<unsigned long long>(report.nodes * 1000 / (ms > 0 ? ms : 1)));
}

// The search's thinking lines. The line of an iteration that a stop cut short repeats the last
// score with a line that is partly the new iteration's and partly the old one's, which need not
// be legal as a whole: it is left out.
void ReportThinkingLine(const search::ThinkingLine& line) {
  if (!search::state.stopSearch) PrintThinkingLine(line);
}

// The first word of a queued piece, when the piece starts a line.
std::string FirstWord(const char* piece) {
  const Words words = SplitWords(piece);
  return words.empty() ? std::string() : words[0];
}

// The search's look at the input. "quit" anywhere ends the search, and the process once the best
// move is out; at the front of the queue "isready" is answered at once, "ponderhit" is taken and
// "stop" ends the search. Every other line, and all behind it, waits for the search's end. A node
// limit, and in an infinite search the end of input, end the search too.
bool LookAtInput() {
  PollInput();
  bool lineStart = true;  // lines are read whole between searches: the queue starts with a line
  bool atFront = true;
  for (int i = 0; i < QueuedLines(); ++i) {
    const char* piece = LineAt(i);
    const size_t length = std::strlen(piece);
    const bool startsLine = lineStart;
    lineStart = length > 0 && piece[length - 1] == '\n';
    if (!startsLine || !lineStart) {  // not a whole line (yet)
      atFront = false;
      continue;
    }
    const std::string word = FirstWord(piece);
    if (word == "quit") {
      session.quitAfterSearch = true;
      return true;
    }
    if (!atFront) continue;
    if (word == "isready" || word == "ponderhit" || word == "stop") {
      if (word == "isready") AnswerIsReady();
      if (word == "ponderhit" && session.pondering) {
        // The expected reply came: the clock runs from now, and the search keeps what it found.
        session.pondering = false;
        search::EndPondering(session.ponderShare.targetMs, session.ponderShare.budgetMs);
      }
      DropLine(i--);
      if (word == "stop") return true;
    } else {
      atFront = false;
    }
  }
  if ((session.infiniteSearch || session.pondering) && InputEnded()) return true;
  return session.nodeLimit != 0 && search::NodesSearched() >= session.nodeLimit;
}

bool WatchUciInput() {
  if (LookAtInput()) session.searchStopped = true;
  return session.searchStopped;
}

struct GoLimits {
  int64_t clock[2] = {-1, -1};  // milliseconds, by colour (board::White, board::Black); -1: not given
  int64_t increment[2] = {0, 0};
  int64_t movesToGo = 0;
  int64_t moveTime = -1;
  int64_t depth = 0;
  int64_t nodes = 0;
  bool infinite = false;
  bool ponder = false;
  int64_t mate = 0;   // moves to mate: the search ends once such a mate is proved
  Words searchMoves;  // the root moves to search (none: all)
};

bool IsGoKeyword(const std::string& word) {
  for (const char* keyword : {"wtime", "btime", "winc", "binc", "movestogo", "movetime", "depth", "nodes",
                              "infinite", "ponder", "searchmoves", "mate"})
    if (word == keyword) return true;
  return false;
}

GoLimits ReadGoLimits(const Words& words) {
  GoLimits limits;
  constexpr int64_t Huge = int64_t{1} << 40;
  struct Field {
    const char* name;
    int64_t* value;
    int64_t low;
  };
  const Field fields[] = {
      {"wtime", &limits.clock[board::White], -Huge},
      {"btime", &limits.clock[board::Black], -Huge},
      {"winc", &limits.increment[board::White], -Huge},
      {"binc", &limits.increment[board::Black], -Huge},
      {"movestogo", &limits.movesToGo, 0},
      {"movetime", &limits.moveTime, 0},
      {"depth", &limits.depth, 1},
      {"nodes", &limits.nodes, 1},
      {"mate", &limits.mate, 1},
  };
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "infinite") {
      limits.infinite = true;
      continue;
    }
    if (word == "ponder") {
      limits.ponder = true;
      continue;
    }
    if (word == "searchmoves") {
      while (i + 1 < words.size() && !IsGoKeyword(words[i + 1])) limits.searchMoves.push_back(words[++i]);
      continue;
    }
    const Field* field = nullptr;
    for (const Field& candidate : fields)
      if (word == candidate.name) field = &candidate;
    if (field == nullptr) {
      PrintError("go: unknown word '" + word + "'");
      continue;
    }
    int64_t number = 0;
    const bool valueFollows = i + 1 < words.size() && !IsGoKeyword(words[i + 1]);
    if (valueFollows && ReadNumber(words[i + 1], field->low, Huge, number))
      *field->value = number;
    else
      PrintError(std::string("go: ") + field->name + " needs a whole number" +
                 (valueFollows ? ", not '" + words[i + 1] + "'" : ""));
    if (valueFollows) ++i;  // a bad value is passed over with its keyword
  }
  return limits;
}

int32_t ClampBudget(int64_t ms) {
  if (ms < 1) return 1;
  return ms > search::DepthOnlyBudget ? search::DepthOnlyBudget : static_cast<int32_t>(ms);
}

// The clock rule's budget (Classic), as the xboard side computes it for the same clock.
int32_t ClassicBudget(const GoLimits& limits, uint8_t side) {
  const int64_t overhead = game.moveOverhead;
  if (limits.clock[side] >= 0 || limits.increment[side] > 0) {
    const int64_t clock = limits.clock[side] > 0 ? limits.clock[side] : 0;
    // An empty clock with an increment (some interfaces keep no clock and send 0): the increment
    // is the time there is.
    if (clock == 0 && limits.increment[side] > 0) return ClampBudget(limits.increment[side] - overhead);
    game.levelIncrement = static_cast<int32_t>(limits.increment[side] > 0 ? limits.increment[side] : 0);
    if (limits.movesToGo > 0) game.levelMoves = static_cast<int32_t>(limits.movesToGo);
    const int64_t budget = int64_t{TimeRuleBudget(clock / 10)} - overhead;
    return ClampBudget(budget < clock - overhead ? budget : clock - overhead);
  }
  if (limits.depth > 0 || limits.nodes > 0 || limits.mate > 0) return search::DepthOnlyBudget;
  game.levelIncrement = 0;
  return ClampBudget(int64_t{TimeRuleBudget(DefaultClock)} - overhead);
}

// The budget for a go: a fixed time like "st", only a depth like "sd", without any limit the
// budget of the assumed clock, and with a clock the time manager's target and hard limit
// (Managed), or the xboard side's time rule for the same clock (Classic: increment plus clock
// divided by 100 - time_adjust, never more than the clock that is left, the increment when the
// clock is empty). Move Overhead comes off each.
ClockShare GoShare(const GoLimits& limits, uint8_t side) {
  const int64_t overhead = game.moveOverhead;
  ClockShare share;
  if (limits.infinite) {
    share.budgetMs = search::DepthOnlyBudget;
  } else if (limits.moveTime >= 0) {
    share.budgetMs = ClampBudget(limits.moveTime - overhead);
  } else if ((limits.clock[side] >= 0 || limits.increment[side] > 0) && !game.classicClock) {
    share = ManagedShare(limits.clock[side], limits.increment[side], limits.movesToGo, overhead);
  } else {
    share.budgetMs = ClassicBudget(limits, side);
  }
  return share;
}

// "go": the engine's turn as the xboard side runs it (the same pre-search steps and request),
// with the thinking lines in UCI form; "bestmove" always follows.
void CommandGo(const Words& words) {
  const GoLimits limits = ReadGoLimits(words);
  EnsureUciGame();
  if (game.tableResizeDue) {
    RelayOutputOf(hash::InitTranspositionTable);
    game.tableResizeDue = false;
  }
  if (!HasLegalMove()) {
    PrintBestMove(board::Move{});
    return;
  }
  std::vector<board::Move> onlyMoves;
  for (const std::string& word : limits.searchMoves) {
    board::Move move;
    if (FindCoordinateMove(word.c_str(), move))
      onlyMoves.push_back(move);
    else
      PrintError("go: searchmoves: '" + word + "' is not a legal move here");
  }
  game.computerSide = board::position.sideToMove;  // the engine plays the side to move
  game.forceMode = false;
  // A mate in N moves takes 2N - 1 plies: an iteration that deep proves it, and a shortest mate
  // found ends the search.
  int64_t depth = limits.depth;
  if (limits.mate > 0 && (depth == 0 || 2 * limits.mate - 1 < depth)) depth = 2 * limits.mate - 1;
  game.maxSearchDepth = depth > 0 ? static_cast<int8_t>(depth < MaxDepth ? depth : MaxDepth) : DefaultDepth;
  const ClockShare share = GoShare(limits, game.computerSide);
  game.moveTimeBudget = share.budgetMs;
  HandDownSides();
  if (eval::EndgameSwitchDue(false)) RelayOutputOf(eval::ApplyEndgameSwitch);
  eval::PreSearchEvaluation();  // its draw flags serve resignation and draw offers, which UCI has not

  search::Request request = SearchRequest(game.maxSearchDepth);
  request.post = false;
  request.ics = false;
  request.analysis = limits.infinite;  // neither a mate nor a lost score ends it before "stop"
  if (limits.infinite) {  // an analysis is never held to a level
    request.nodeLimit = 0;
    request.pickMargin = 0;
  }
  request.targetMs = share.targetMs;
  request.ponder = limits.ponder;  // the clock starts at "ponderhit"
  request.report = ReportThinkingLine;
  request.lines = game.lines;
  request.rootMoveReport = ReportRootMove;
  if (!onlyMoves.empty()) {
    request.onlyMoves = onlyMoves.data();
    request.onlyMoveCount = static_cast<int>(onlyMoves.size());
  }
  session.infiniteSearch = limits.infinite;
  session.pondering = limits.ponder;
  session.ponderShare = share;
  session.nodeLimit = static_cast<uint64_t>(limits.nodes);
  search::state.inputWatcher = WatchUciInput;
  board::Move move;
  session.reportedMove = board::Move{};
  session.reportedDepth = 0;
  session.searchStartMs = search::ClockMs();
  session.quitAfterSearch = false;
  session.searchStopped = false;
  search::Think(request, move, game.lastScore);
  if (move.from != 0 && (move.from != session.reportedMove.from || move.to != session.reportedMove.to ||
                         move.promotion != session.reportedMove.promotion)) {
    search::PathMove best{};
    best.move = move;
    best.next = nullptr;
    search::ThinkingLine last{session.reportedDepth > 0 ? session.reportedDepth : 1, game.lastScore,
                              search::ClockMs() - session.searchStartMs, search::counters.nodeCount, &best};
    board::Move tail[search::MaxTail];
    last.selDepth = search::SelDepth(last.depth);
    last.tailLength = search::MateTail(&best, game.lastScore, tail);
    last.tail = tail;
    PrintThinkingLine(last);
  }
  // An infinite search that reached its depth waits for "stop" before it answers, a ponder
  // search for "ponderhit" or "stop".
  while ((limits.infinite || session.pondering) && !session.searchStopped) {
    if (WatchUciInput() || (!limits.infinite && !session.pondering)) break;
    if (inputStream == stdin) {
      pollfd ready{0, POLLIN, 0};
      poll(&ready, 1, 5);
    }
  }
  session.infiniteSearch = false;
  session.pondering = false;
  session.nodeLimit = 0;
  PrintBestMove(move, ExpectedReply(move));
  if (session.quitAfterSearch) board::ExitEngine(0);
}

// Reads one whole line, joining the reader's pieces; an over-long line comes back empty after
// an error line. False at the end of input.
bool ReadWholeLine(std::string& line) {
  line.clear();
  char piece[LineBufferSize];
  bool any = false;
  bool tooLong = false;
  while (ReadInputLine(piece)) {
    any = true;
    const size_t length = std::strlen(piece);
    if (line.size() + length > MaxLineLength)
      tooLong = true;
    else
      line.append(piece, length);
    if (length > 0 && piece[length - 1] == '\n') break;
  }
  if (tooLong) {
    PrintError("line longer than " + std::to_string(MaxLineLength) + " characters ignored");
    line.clear();
  }
  return any;
}

}  // namespace

void ResetUciSession() { session = Session{}; }

bool IsUciLine(const char* line) {
  const Words words = SplitWords(line);
  return words.size() == 1 && words[0] == "uci";
}

void ExecuteUciLine(const char* line) {
  const Words words = SplitWords(line);
  if (words.empty()) return;
  const std::string& command = words[0];
  if (command == "uci")
    PrintHandshake();
  else if (command == "isready")
    AnswerIsReady();
  else if (command == "setoption")
    CommandSetOption(words);
  else if (command == "ucinewgame")
    NewUciGame();
  else if (command == "position")
    CommandPosition(words);
  else if (command == "go")
    CommandGo(words);
  else if (command == "quit")
    board::ExitEngine(0);
  else if (command == "stop" || command == "ponderhit" || command == "debug" || command == "register") {
  } else
    PrintError("unknown command '" + command + "'");
}

void UciLoop() {
  std::string line;
  while (ReadWholeLine(line)) ExecuteUciLine(line.c_str());
}

}  // namespace driver
