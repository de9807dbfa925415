#include "driver/command_loop.h"

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/output.h"
#include "board/position_check.h"
#include "board/process_exit.h"
#include "config/new_game.h"
#include "config/settings.h"
#include "driver/edit_mode.h"
#include "driver/engine_turn.h"
#include "driver/move_text.h"
#include "driver/options.h"
#include "driver/state.h"
#include "driver/uci.h"
#include "eval/values.h"
#include "hash/table_size.h"
#include "hash/ttable.h"
#include "search/strength.h"
#include "search/think.h"
#include "search/threads.h"

namespace driver {

namespace {

constexpr int32_t FixedTimeMargin = 50;  // milliseconds kept back from "st"

char word[LineBufferSize];

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The first blank-delimited word of the line.
void TakeFirstWord(const char* line, char* out) {
  while (*line != '\0' && IsBlank(*line)) ++line;
  int n = 0;
  while (line[n] != '\0' && !IsBlank(line[n]) && n < LineBufferSize - 1) {
    out[n] = line[n];
    ++n;
  }
  out[n] = '\0';
}

// Points past the first word of the line.
const char* AfterFirstWord(const char* line) {
  while (*line != '\0' && IsBlank(*line)) ++line;
  while (*line != '\0' && !IsBlank(*line)) ++line;
  return line;
}

// Reads a decimal number as "%d" does (blanks, sign, digits); values beyond 32 bits are clamped.
bool ReadNumber(const char*& p, int32_t& out) {
  while (*p != '\0' && IsBlank(*p)) ++p;
  const char* q = p;
  const bool negative = *q == '-';
  if (*q == '+' || *q == '-') ++q;
  if (!std::isdigit(static_cast<unsigned char>(*q))) return false;
  int64_t value = 0;
  while (std::isdigit(static_cast<unsigned char>(*q))) {
    if (value <= INT32_MAX) value = value * 10 + (*q - '0');
    ++q;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  out = static_cast<int32_t>(value);
  p = q;
  return true;
}

bool ReadNumberArgument(const char* line, int32_t& out) {
  const char* p = AfterFirstWord(line);
  return ReadNumber(p, out);
}

// The second word of the line, or false when there is none.
bool ReadWordArgument(const char* line, char* out) {
  TakeFirstWord(AfterFirstWord(line), out);
  return out[0] != '\0';
}

int32_t ClampToInt32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void PrintTellics(const char* text) {
  if (game.icsMode) board::Print("tellics say %s\n", text);
}

// The new-game set-up and the values a new game starts with.
// The new-game set-up with the start values of the game itself (its counters and position).
void SetUpGame() {
  config::NewGameSetup(ReapplyInterfaceValues);
  game.suppressEmptyMoveError = true;
  game.moveCount = 0;
  game.boardReady = true;
}

}  // namespace

void UseCoordinateMode() {
  board::notation.coordinateNotation = true;
  board::output.commentNotes = true;
  game.postThinking = false;
}

void NewGame() {
  SetUpGame();
  game.excludedCount = 0;
  game.forceMode = false;
  game.maxSearchDepth = 80;
  game.moveTimeBudget = 0;
  game.budgetGiven = false;
  game.fixedMoveTime = false;
  game.budgetFromClock = false;
}

namespace {

// The set-up that a first move, "go" or "analyze" runs when no position exists yet: the start
// position, keeping what the interface has already set (force mode, post, depth and time limits,
// level, time, easy/hard and ICS mode), with Black to move after "a2a3".
void EnsureGameSetUp() {
  if (game.boardReady) return;
  SetUpGame();
  game.initDone = true;
  if (game.startWithBlack) board::SetSideToMove(board::Black);
}

void CommandQuit() {
  board::Note("\norvanti terminating!\n");
  PrintTellics("orvanti terminating!");
  board::ExitEngine(0);
}

// The engine plays the side to move (a position set up before stays; Black is to move after
// "a2a3" because that word made it so at once).
void CommandGo() {
  EnsureGameSetUp();
  game.setUpWaits = false;
  game.computerSide = board::position.sideToMove;
  game.forceMode = false;
  if (game.moveCount > 0) {
    game.moveCount /= 2;
    if (!game.fixedMoveTime)
      game.moveTimeBudget = ClampToInt32(int64_t{game.moveTimeBudget} + 2 * int64_t{game.levelMoves} - 6 * int64_t{game.moveCount});
  }
}

void CommandNew() {
  game.initDone = true;
  game.positionRefused = false;
  game.startWithBlack = false;
  game.setUpWaits = false;
  NewGame();
  // In analyze mode the analysis goes on in the new game, so force mode stays.
  game.forceMode = game.analyzeMode;
  game.analysisDue = game.analyzeMode;
  game.computerSide = board::Black;
  game.moveCount = 0;
  PrintTellics("Thanks for playing me!");
}

// "a2a3" as the first word also begins XBoard's set-up of a Black-to-move position (new, force,
// a2a3, edit ...), which relies on the move being made, since edit keeps the side to move; and it
// is a real first move 1.a3 just as well. So it is played as a move wherever it can be: before any
// position exists (the start position is set up for it) or with a White pawn on a2 and White to
// move. Only otherwise does the word just make Black the side to move.
bool A2a3IsAMove() {
  if (!game.boardReady) return true;
  constexpr board::Square a2 = board::SquareAt(1, 2);
  return board::position.sideToMove == board::White && board::position.board[a2] == (board::White | board::Pawn);
}

// "a2a3" as the first word where it is no move: Black is to move in the position that follows, at
// once when one is set up and nothing has been played yet.
void CommandStartWithBlack() {
  game.startWithBlack = true;
  if (game.boardReady && board::history.gamePly == 0) board::SetSideToMove(board::Black);
}

void CommandSd(const char* line) {
  int32_t depth;
  if (!ReadNumberArgument(line, depth)) return;
  game.maxSearchDepth = static_cast<int8_t>(depth);
  game.moveTimeBudget = search::DepthOnlyBudget;
  game.budgetGiven = true;
  game.budgetFromClock = false;
  board::Note("\ndepth set to %d\n", depth);
}

void CommandProtover() {
  board::Print("feature colors=1\n");
  board::Print("feature myname=\"OrVanti %s by %s\"\n", versionText, authorText);
  board::Print("feature time=1\n");
  board::Print("feature pause=0\n");
  board::Print("feature sigint=0\n");
  board::Print("feature sigterm=0\n");
  board::Print("feature reuse=0\n");
  board::Print("feature draw=1\n");
  board::Print("feature random=0\n");
  board::Print("feature variants=\"normal\"\n");
  // Coordinate mode also offers the protocol's setboard, ping and usermove.
  const bool coord = board::notation.coordinateNotation;
  board::Print("feature setboard=%d\n", coord ? 1 : 0);
  board::Print("feature ping=%d\n", coord ? 1 : 0);
  board::Print("feature ics=1\n");
  board::Print("feature memory=1\n");
  board::Print("feature name=1\n");
  board::Print("feature analyze=1\n");
  if (coord) {
    board::Print("feature usermove=1\n");
    board::Print("feature smp=1\n");
    board::Print("feature exclude=1\n");
    PrintXboardOptions();
  }
  board::Print("feature done=1\n");
}

void CommandVariant(const char* line) {
  char name[LineBufferSize];
  if (!ReadWordArgument(line, name)) return;
  if (std::strcmp(name, "normal") != 0) board::Note("unknown variant\n");
}

void CommandMemory(const char* line) {
  if (!hash::transposition.memoryCommandAllowed) return;
  int32_t megabytes;
  if (!ReadNumberArgument(line, megabytes)) return;
  const uint8_t bits = hash::TableBitsForMemory(megabytes);
  if (bits != 0) hash::RequestTableBits(bits);
}

// "cores N": the search threads of the next search, the main one included; more than the engine
// has are its most.
void CommandCores(const char* line) {
  int32_t cores;
  if (!ReadNumberArgument(line, cores) || cores < 1) {
    char argument[LineBufferSize];
    if (ReadWordArgument(line, argument))
      board::Print("Error (bad value): cores %s\n", argument);
    else
      board::Print("Error (bad value): cores\n");
    return;
  }
  search::state.threads = cores < search::MaxThreads ? cores : search::MaxThreads;
}

void CommandTold(const char* line) {
  board::Print("tellics kibitz %s\n", std::strlen(line) > 5 ? line + 5 : "");
  board::Print("tellics draw\n");
}

void CommandDraw() {
  if (policy.drawOfferPending || game.lastScore <= -300) {
    board::Note("\n");
    board::Print("offer draw\n");
    PrintTellics("offer draw");
    return;
  }
  // A declined draw never says "offer": interfaces read any line with "offer" and "draw" as a
  // draw offer of the engine.
  board::Note("\ndraw declined!\n");
  board::Note("OrVanti is still optimistic about it's chances\n");
  board::Note("to win!\n");
  PrintTellics("draw declined!");
  PrintTellics("still optimistic about my chances");
}

// Digits as an unsigned number, clamped; false when there is none.
bool ReadDigits(const char*& p, int64_t& out) {
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  out = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    if (out < INT32_MAX) out = out * 10 + (*p - '0');
  return true;
}

// Seconds with an optional fraction ("0.3", "5", ".05"), as "level" and "st" give them; in milliseconds.
bool ReadSeconds(const char*& p, int64_t& milliseconds) {
  while (*p != '\0' && IsBlank(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  int64_t seconds = 0;
  const bool whole = ReadDigits(p, seconds);
  int64_t fraction = 0;
  bool fractional = false;
  if (*p == '.') {
    ++p;
    for (int scale = 100; std::isdigit(static_cast<unsigned char>(*p)); ++p, scale /= 10) {
      fraction += (*p - '0') * scale;
      fractional = true;
    }
  }
  if (!whole && !fractional) return false;
  const int64_t total = seconds * 1000 + fraction;
  milliseconds = negative ? -total : total;
  return true;
}

// A fixed time per move, in seconds with an optional fraction ("st 0.3"): "time" no longer changes
// it until the next "level" or "new". The move comes a little before the time is up, since
// interfaces forfeit a move that takes all of it; below a quarter second the margin is a fifth.
void CommandSt(const char* line) {
  const char* p = AfterFirstWord(line);
  int64_t ms;
  if (!ReadSeconds(p, ms)) return;
  const int64_t margin = ms >= 5 * FixedTimeMargin ? FixedTimeMargin : (ms > 0 ? ms / 5 : 0);
  game.moveTimeBudget = ClampToInt32(ms - margin);
  game.budgetGiven = true;
  game.fixedMoveTime = true;
  game.budgetFromClock = false;
}

void CommandUndo(const char* line) {
  char count[LineBufferSize];
  if (!ReadWordArgument(line, count)) count[0] = '\0';
  TakeBack(count);
  game.analysisDue = game.analyzeMode;
}

void CommandPing(const char* line) {
  int32_t number;
  if (!ReadNumberArgument(line, number)) return;
  board::Print("pong %d\n", number);
}

void CommandName(const char* line) {
  char name[LineBufferSize];
  if (!ReadWordArgument(line, name)) return;
  board::Note("opponent's name is %s\n", name);
  if (game.icsMode) board::Print("tellics say Orvanti is playing %s\n", name);
}

// One analysis of the position on the board; it runs until its limits or until a command that
// ends it arrives (analysisDue then asks for the next one).
void Analyse() {
  EnsureGameSetUp();
  game.moveTimeBudget = 10000000;
  game.maxSearchDepth = 96;
  game.forceMode = true;
  game.analyzeMode = true;
  game.analysisDue = false;
  if (RefuseUnfitPosition()) return;
  eval::ScaleSourceTables();
  game.computerSide = board::position.sideToMove;
  HandDownSides();
  board::Move move;
  WatchInputDuringSearch();
  if (search::Think(SearchRequest(game.maxSearchDepth), move, game.lastScore)) EndThinking();  // the move is not played
}

void CommandTime(const char* line) {
  const char* p = AfterFirstWord(line);
  ReadNumber(p, game.clockTime);
  game.budgetGiven = true;
  if (!game.fixedMoveTime) {
    game.moveTimeBudget = TimeRuleBudget(game.clockTime);
    game.budgetFromClock = true;
  }
}

// The base of "level": minutes, or minutes:seconds; in centiseconds.
bool ReadLevelBase(const char*& p, int32_t& centiseconds) {
  int32_t minutes;
  if (!ReadNumber(p, minutes)) return false;
  int64_t total = int64_t{minutes} * 6000;
  int64_t seconds = 0;
  if (*p == ':') {
    ++p;
    if (ReadDigits(p, seconds)) total += (minutes < 0 ? -seconds : seconds) * 100;
  }
  centiseconds = ClampToInt32(total);
  return true;
}

// "level MOVES BASE INCREMENT"; a field that cannot be read keeps its value and ends the
// reading. A positive base gives the time rule's budget with the clock at that base until the
// first "time"; "level" also ends a fixed time per move.
void CommandLevel(const char* line) {
  const char* p = AfterFirstWord(line);
  game.fixedMoveTime = false;
  if (!ReadNumber(p, game.levelMoves) || !ReadLevelBase(p, game.clockTime)) return;
  int64_t increment;
  if (ReadSeconds(p, increment)) game.levelIncrement = ClampToInt32(increment);
  if (game.clockTime > 0) {
    game.budgetGiven = true;
    game.budgetFromClock = true;
    game.moveTimeBudget = TimeRuleBudget(game.clockTime);
  }
}

bool IsOneOf(const char* w, std::initializer_list<const char*> words) {
  for (const char* candidate : words)
    if (std::strcmp(w, candidate) == 0) return true;
  return false;
}

// A word taken as the opponent's move: refused while the last set-up position stands refused,
// otherwise played or reported by the parser (the word buffer has room for its normalisation).
void PlayOpponentMove(char* move) {
  if (game.positionRefused && move[0] != '\0') {
    board::Print("Illegal move: %s\n", move);
    return;
  }
  // A move before any new game or edit first sets up the start position; unless the interface
  // has sent "force", the engine then plays Black, as after "new".
  if (move[0] != '\0' && !game.boardReady) {
    EnsureGameSetUp();
    if (!game.forceSent) {
      game.forceMode = false;
      game.computerSide = board::Black;
    }
  }
  const int plies = board::history.gamePly;
  ParseAndPlayMove(move);
  if (board::history.gamePly != plies) game.setUpWaits = false;  // a move played: the game goes on
  game.analysisDue = game.analyzeMode;
}

void CommandUsermove(const char* line) {
  ReadWordArgument(line, word);
  PlayOpponentMove(word);
}

// The FEN's first field holds no piece: only digits and slashes.
bool FenBoardIsEmpty(const char* fen) {
  while (*fen != '\0' && IsBlank(*fen)) ++fen;
  if (*fen == '\0') return false;
  for (; *fen != '\0' && !IsBlank(*fen); ++fen)
    if (*fen != '/' && !(*fen >= '1' && *fen <= '8')) return false;
  return true;
}

// Sets up the position of a FEN as edit mode sets up its pieces (tables re-initialised, position
// marked as edited), keeping the FEN's side to move, castling rights, en-passant square and
// half-move clock. A position the engine cannot play is refused, and every move with it, until
// the next new, edit or setboard.
void CommandSetboard(const char* line) {
  game.positionEdited = true;
  game.excludedCount = 0;
  config::InitGameTables();
  game.boardReady = true;
  char reason[128];
  game.positionRefused = !config::SetUpFromFen(AfterFirstWord(line), reason, sizeof reason) ||
                         board::PositionProblem() != nullptr;
  // An empty board is what some interfaces send when they stop analysing: refused, but silently
  // (a search asked for later says why there is none).
  if (game.positionRefused && !FenBoardIsEmpty(AfterFirstWord(line))) board::Print("tellusererror Illegal position\n");
  game.setUpWaits = true;
  game.analysisDue = game.analyzeMode;
}

// "option NAME=VALUE" (-coord; a button without "=VALUE"): the options announced with "feature
// option". An unknown name is a bad option, a value that does not fit a bad value.
void CommandOption(const char* line) {
  const char* p = AfterFirstWord(line);
  while (*p != '\0' && IsBlank(*p)) ++p;
  const char* equals = std::strchr(p, '=');
  std::string name(p, equals != nullptr ? equals : p + std::strlen(p));
  std::string value(equals != nullptr ? equals + 1 : "");
  while (!name.empty() && IsBlank(name.back())) name.pop_back();
  while (!value.empty() && IsBlank(value.back())) value.pop_back();
  const Option* option = FindOption(name);
  if (option == nullptr || option->xboardCommand || option->misreadByXboard || name != option->name) {
    board::Print("Error (bad option): %s\n", std::string(name + "=" + value).c_str());
    return;
  }
  int32_t number = 0;
  std::string refusal;
  if (!ReadOptionValue(*option, value, number, refusal)) {
    board::Print("Error (bad value): %s\n", refusal.c_str());
    return;
  }
  if (const char* error = SetOption(*option, number)) board::Print("Error (bad value): %s\n", error);
}

// The answer to "." during an analysis: "stat01: TIME NODES DEPTH MOVESLEFT MOVESTOTAL MOVE", the
// time in centiseconds, the move in coordinates.
void PrintStatus() {
  const search::Status status = search::StatusNow();
  board::MoveText move;
  board::WriteCoordinateText(status.move, move);
  board::Print("stat01: %d %llu %d %d %d %s\n", status.centiseconds, static_cast<unsigned long long>(status.nodes),
               status.depth, status.movesLeft, status.movesTotal, status.move.from == 0 ? "" : move);
}

// The root moves a search may play (exclusions left out); scratch for SearchRequest.
board::Move searchedMoves[board::MoveBufferSize];

bool ExclusionsApply() {
  const board::HashKey& key = board::history.hashKeys[board::history.gamePly];
  return game.excludedCount > 0 && game.excludedAt.lo == key.lo && game.excludedAt.hi == key.hi;
}

bool IsExcluded(const board::Move& m) {
  for (int i = 0; i < game.excludedCount; ++i)
    if (board::SameMove(game.excludedMoves[i], m)) return true;
  return false;
}

// "exclude MOVE|all", "include MOVE|all" (-coord): the root moves of the position on the board
// that searches leave out; a new position has them all again. An analysis starts anew.
void CommandExclude(const char* line, bool exclude) {
  const board::HashKey key = board::history.hashKeys[board::history.gamePly];
  if (!ExclusionsApply()) game.excludedCount = 0;
  game.excludedAt = key;
  char word[LineBufferSize];
  if (!ReadWordArgument(line, word)) word[0] = '\0';
  if (std::strcmp(word, "all") == 0) {
    game.excludedCount = 0;
    if (exclude) {
      board::Move* list = nullptr;
      int count = 0;
      board::GenerateMoves(list, count);
      for (int i = 0; i < count; ++i) game.excludedMoves[i] = list[i];
      game.excludedCount = count;
      board::ReleaseMoveList(list);
    }
  } else {
    board::Move move;
    if (!FindCoordinateMove(word, move)) {
      board::Print("Error (illegal move): %s %s\n", exclude ? "exclude" : "include", word);
      return;
    }
    if (exclude && !IsExcluded(move) && game.excludedCount < board::MoveBufferSize) {
      game.excludedMoves[game.excludedCount++] = move;
    } else if (!exclude) {
      int kept = 0;
      for (int i = 0; i < game.excludedCount; ++i)
        if (!board::SameMove(game.excludedMoves[i], move)) game.excludedMoves[kept++] = game.excludedMoves[i];
      game.excludedCount = kept;
    }
  }
  game.analysisDue = game.analyzeMode;
}

// Runs the command the word names; false when the word is no command (here and now).
bool ExecuteCommand(const char* w, const char* line) {
  auto is = [w](const char* name) { return std::strcmp(w, name) == 0; };
  if (is("quit")) CommandQuit();
  else if (is("exit") && game.analyzeMode) game.analyzeMode = game.analysisDue = false;
  else if (is(".") && game.analyzeMode) PrintStatus();  // the analysis has ended: its last figures
  else if (is("go")) CommandGo();
  else if (is("new")) CommandNew();
  else if (is("sd")) CommandSd(line);
  else if (is("protover")) CommandProtover();
  else if (is("variant")) CommandVariant(line);
  else if (is("memory")) CommandMemory(line);
  else if (is("cores")) CommandCores(line);
  else if (is("ics")) game.icsMode = !(std::strlen(line) > 4 && line[4] == '-');
  else if (is("told")) CommandTold(line);
  else if (IsOneOf(w, {"whispered", "heardkibitz", "heardshout", "heardsshout", "rating"})) {}
  else if (is("edit")) {
    EditMode();
    game.excludedCount = 0;
    game.setUpWaits = true;
    game.analysisDue = game.analyzeMode;
  }
  else if (is("white")) game.computerSide = config::settings.useBookthinker ? board::White : board::Black;
  else if (is("black")) {
    game.computerSide = config::settings.useBookthinker ? board::Black : board::White;
    ++game.moveCount;
  }
  else if (is("a2a3") && game.moveCount == 0 && !A2a3IsAMove()) CommandStartWithBlack();
  else if (is("force")) {
    game.computerSide = board::Black;
    game.forceMode = true;
    game.forceSent = true;
  }
  else if (is("draw")) CommandDraw();
  else if (is("result")) game.computerSide = board::Black;
  else if (is("st")) CommandSt(line);
  else if (is("undo")) CommandUndo(line);
  else if (is("remove")) {
    TakeBack("2");
    game.analysisDue = game.analyzeMode;
  }
  else if (is("ping")) CommandPing(line);
  else if (is("name")) CommandName(line);
  else if (is("analyze")) Analyse();
  else if (is("time")) CommandTime(line);
  else if (is("level")) CommandLevel(line);
  else if (is("hard") && board::notation.coordinateNotation) game.ponder = true;
  else if (is("easy") && board::notation.coordinateNotation) game.ponder = false;
  else if (is("option") && board::notation.coordinateNotation) CommandOption(line);
  else if (IsOneOf(w, {"exclude", "include"}) && board::notation.coordinateNotation) CommandExclude(line, is("exclude"));
  else if (IsOneOf(w, {"easy", "hard", "accepted"})) {}
  else if (is("?")) {
    // Outside a search the protocol ignores it (coordinate mode): a "?" that crosses the engine's
    // move must not cut its next search to one ply. The default mode keeps it for the next search.
    if (!board::notation.coordinateNotation) search::state.stopNextSearch = true;
    search::state.stopSearch = true;
  }
  else if (IsOneOf(w, {"computer", "otim"})) {}
  else if (is("post")) {
    game.postThinking = true;
    board::Note("Thinking output (pv lines) is on\n");
  }
  else if (is("nopost")) {
    game.postThinking = false;
    board::Note("Thinking output (pv lines) is off\n");
  }
  else if (IsOneOf(w, {"rejected", "random"})) {}
  else if (is("xboard")) {
    game.xboardMode = true;
    board::Print("feature done=0\n");
  } else if (is("usermove") && board::notation.coordinateNotation)
    CommandUsermove(line);
  else if (is("setboard") && board::notation.coordinateNotation)
    CommandSetboard(line);
  else return false;
  return true;
}

// A line holding none of these characters is read as a move.
bool LooksLikeMove(const char* line) { return std::strpbrk(line, "ijklmopstuvwxyz90") == nullptr; }

// Lines of the queue already looked at during the running search.
int examinedLines = 0;

bool IsMoveLine(const char* w, const char* line) {
  if (w[0] == '\0' || !LooksLikeMove(line)) return false;
  return !IsOneOf(w, {"?", "hard"}) && !(std::strcmp(w, "a2a3") == 0 && game.moveCount == 0 && !A2a3IsAMove());
}

bool EndsAnalysis(const char* w, const char* line) {
  if (board::notation.coordinateNotation && IsOneOf(w, {"usermove", "setboard", "exclude", "include"})) return true;
  return IsOneOf(w, {"exit", "undo", "remove", "new", "edit"}) || IsMoveLine(w, line);
}

// The look at the input while pondering, from the front of the queue: the clock's and other
// lines that change nothing of the game are carried out at once, the expected reply is a hit
// (taken from the queue, the search goes on for the engine's move), anything else ends the
// ponder search and waits to be carried out after it ("?" is taken: nothing is due to move).
bool WatchPonderInput() {
  PollInput();
  char w[LineBufferSize];
  char move[LineBufferSize];
  while (QueuedLines() > 0) {
    const char* line = LineAt(0);
    TakeFirstWord(line, w);
    if (std::strcmp(w, "quit") == 0) CommandQuit();
    if (IsOneOf(w, {"time", "otim", "ping", ".", "post", "nopost", "hard", "computer", "name", "rating",
                    "accepted", "rejected", "random"})) {
      if (std::strcmp(w, ".") == 0)
        PrintStatus();
      else
        ExecuteCommand(w, line);
      DropLine(0);
      continue;
    }
    if (std::strcmp(w, "usermove") == 0) {
      if (!ReadWordArgument(line, move)) move[0] = '\0';
    } else {
      std::snprintf(move, sizeof move, "%s", IsMoveLine(w, line) ? w : "");
    }
    board::MoveText guess;
    board::WriteCoordinateText(game.ponderMove, guess);  // the guess stays there while pondering
    if (move[0] != '\0' && std::strcmp(move, guess) == 0) {
      DropLine(0);
      ++game.moveCount;
      game.ponderState = PonderState::Hit;
      StartClockOnPonderHit();
      examinedLines = 0;  // what follows arrived during the engine's own search
      return false;
    }
    if (std::strcmp(w, "?") == 0) DropLine(0);
    search::state.stopQuietly = true;
    return true;
  }
  search::state.stopQuietly = InputEnded();
  return search::state.stopQuietly;
}

// The search's look at the input: true when it must stop now.
bool WatchInput() {
  if (game.ponderState == PonderState::Pondering) return WatchPonderInput();
  PollInput();
  char w[LineBufferSize];
  for (int i = examinedLines; i < QueuedLines(); ++i) {
    TakeFirstWord(LineAt(i), w);
    if (std::strcmp(w, "quit") == 0) CommandQuit();
    if (!game.analyzeMode) {
      if (std::strcmp(w, "?") != 0) continue;
      DropLine(i);  // it has done its work: it must not stop the next search too
      examinedLines = i;
      return true;
    }
    // A status request is answered at once, wherever it stands: it changes nothing.
    if (std::strcmp(w, ".") == 0) {
      PrintStatus();
      DropLine(i);
      --i;
      continue;
    }
    if (i == 0 && std::strcmp(w, "ping") == 0) {
      CommandPing(LineAt(0));
      DropLine(0);
      --i;
      continue;
    }
    if (EndsAnalysis(w, LineAt(i))) {
      examinedLines = i;
      search::state.stopQuietly = true;
      return true;
    }
  }
  examinedLines = QueuedLines();
  search::state.stopQuietly = game.analyzeMode && InputEnded();
  return search::state.stopQuietly;
}

}  // namespace

void WaitWhilePondering() {
  // A ponder search that ended by itself waits for the opponent's move or another line.
  while (game.ponderState == PonderState::Pondering && !search::state.stopQuietly) {
    if (WatchPonderInput() || game.ponderState != PonderState::Pondering) break;
    WaitForLine(50);
  }
}

void WatchInputDuringSearch() {
  // Lines queued before a search for a move wait for their turn as before; an analysis looks at
  // all of them.
  examinedLines = game.analyzeMode ? 0 : QueuedLines();
  search::state.inputWatcher = WatchInput;
}

void HandDownSides() {
  board::notation.textSides = {game.computerSide, game.forceMode};
  eval::values.engineColour = game.computerSide;
}

search::Request SearchRequest(int8_t depth) {
  search::Request request;
  // Exclusions that leave no move are put off until a move is included again.
  if (board::notation.coordinateNotation && ExclusionsApply()) {
    board::Move* list = nullptr;
    int count = 0;
    board::GenerateMoves(list, count);
    int kept = 0;
    for (int i = 0; i < count; ++i)
      if (!IsExcluded(list[i])) searchedMoves[kept++] = list[i];
    board::ReleaseMoveList(list);
    if (kept > 0 && kept < count) {
      request.onlyMoves = searchedMoves;
      request.onlyMoveCount = kept;
    }
  }
  request.depth = depth;
  request.budgetMs = game.moveTimeBudget;
  request.analysis = game.analyzeMode;
  request.post = game.postThinking;
  request.ics = game.icsMode;
  request.markMates = game.positionEdited;
  request.claimResults = board::notation.coordinateNotation && !game.analyzeMode;
  request.lines = game.lines;
  if (game.limitStrength && !game.analyzeMode) {
    const search::Level level = search::LevelFor(game.elo);
    request.nodeLimit = level.nodeLimit;
    request.pickMargin = level.margin;
    // A new draw for every search: the moment it starts, and a count for searches in one tick.
    static uint64_t draws = 0;
    request.pickSeed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ ++draws;
  }
  return request;
}

void EndThinking() {
  game.computerSide = board::Black;
  game.forceMode = true;
}

int32_t TimeRuleBudget(int64_t clockCentiseconds) {
  // The divisor in 64 bits: time_adjust may be any value below 100, however negative.
  return ClampToInt32(int64_t{game.levelIncrement} + clockCentiseconds / (int64_t{100} - config::settings.timeAdjust) * 10);
}

void ExecuteLine(char* line) {
  if (std::strcmp(line, "\n") == 0) return;
  HandDownSides();
  if (!game.xboardMode && !board::notation.coordinateNotation) board::Print("\n> ");
  TakeFirstWord(line, word);
  if (ExecuteCommand(word, line)) return;
  if (LooksLikeMove(line)) {
    PlayOpponentMove(word);
  } else if (game.moveCount != 0) {
    board::Print("Error (unknown command): %s\n", word);
  }
}

void CommandLoop() {
  game.forceMode = true;
  if (game.uciMode) {
    UciLoop();
    return;
  }
  char line[LineBufferSize];
  for (bool firstLine = true;; firstLine = false) {
    if (game.computerSide == board::position.sideToMove && !game.forceMode && !game.setUpWaits) {
      if (EngineTurn()) return;
      while (game.ponderMove.from != 0)
        if (PonderTurn()) return;
      continue;
    }
    // In analyze mode a changed position is analysed again once no command is waiting, and
    // never after the input has ended.
    if (game.analyzeMode && game.analysisDue) {
      if (QueuedLines() == 0) PollInput();
      if (QueuedLines() == 0 && !InputEnded()) {
        // A mate or stalemate announced by the last analysis asks the next search to stop at
        // once; a new position deserves its analysis.
        search::state.stopNextSearch = false;
        Analyse();
        continue;
      }
    }
    if (!ReadInputLine(line)) return;
    if (firstLine && IsUciLine(line)) {
      game.uciMode = true;
      ExecuteUciLine(line);
      UciLoop();
      return;
    }
    ExecuteLine(line);
  }
}

}  // namespace driver
