#include "driver/command_loop.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "board/board.h"
#include "board/fen.h"
#include "board/notation.h"
#include "board/position_check.h"
#include "board/process_exit.h"
#include "config/new_game.h"
#include "driver/edit_mode.h"
#include "driver/engine_turn.h"
#include "driver/move_text.h"
#include "driver/state.h"
#include "eval/values.h"
#include "hash/table_size.h"
#include "hash/ttable.h"
#include "search/think.h"

namespace driver {

std::FILE* inputStream = stdin;

namespace {

constexpr const char* versionText = "1.29wb QX";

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
  if (icsMode) std::printf("tellics say %s\n", text);
}

void EnsureGameSetUp() {
  if (boardReady) return;
  config::NewGameSetup();
  initDone = true;
}

void CommandQuit() {
  std::printf("\norvanti terminating!\n");
  PrintTellics("orvanti terminating!");
  board::ExitEngine(0);
}

void CommandGo() {
  if (!initDone) {
    config::NewGameSetup();
    initDone = true;
  }
  if (startWithBlack) board::sideToMove = board::Black;
  computerSide = board::sideToMove;
  forceMode = false;
  if (moveCount > 0) {
    moveCount /= 2;
    moveTimeBudget = ClampToInt32(int64_t{moveTimeBudget} + 2 * int64_t{levelMoves} - 6 * int64_t{moveCount});
  }
}

void CommandNew() {
  initDone = true;
  positionRefused = false;
  config::NewGameSetup();
  forceMode = false;
  computerSide = board::Black;
  moveCount = 0;
  PrintTellics("Thanks for playing me!");
}

void CommandSd(const char* line) {
  int32_t depth;
  if (!ReadNumberArgument(line, depth)) return;
  maxSearchDepth = static_cast<int8_t>(depth);
  moveTimeBudget = 33554432;
  std::printf("\ndepth set to %d\n", depth);
}

void CommandProtover() {
  std::printf("feature colors=1\n");
  std::printf("feature myname=\"OrVanti %s by T.Pellaroy\"\n", versionText);
  std::printf("feature time=1\n");
  std::printf("feature pause=0\n");
  std::printf("feature sigint=0\n");
  std::printf("feature sigterm=0\n");
  std::printf("feature reuse=0\n");
  std::printf("feature draw=1\n");
  std::printf("feature random=0\n");
  std::printf("feature variants=\"normal\"\n");
  // Coordinate mode also offers the protocol's setboard, ping and usermove.
  const bool coord = board::coordinateNotation;
  std::printf("feature setboard=%d\n", coord ? 1 : 0);
  std::printf("feature ping=%d\n", coord ? 1 : 0);
  std::printf("feature ics=1\n");
  std::printf("feature memory=1\n");
  std::printf("feature name=1\n");
  std::printf("feature analyze=1\n");
  if (coord) std::printf("feature usermove=1\n");
  std::printf("feature done=1\n");
}

void CommandVariant(const char* line) {
  char name[LineBufferSize];
  if (!ReadWordArgument(line, name)) return;
  if (std::strcmp(name, "normal") != 0) std::printf("unknown variant\n");
}

void CommandMemory(const char* line) {
  if (!hash::memoryCommandAllowed) return;
  int32_t megabytes;
  if (!ReadNumberArgument(line, megabytes)) return;
  const uint8_t bits = hash::TableBitsForMemory(megabytes);
  if (bits != 0) hash::RequestTableBits(bits);
}

void CommandTold(const char* line) {
  std::printf("tellics kibitz %s\n", std::strlen(line) > 5 ? line + 5 : "");
  std::printf("tellics draw\n");
}

void CommandDraw() {
  if (drawOfferPending || lastScore <= -300) {
    std::printf("\noffer draw\n");
    PrintTellics("offer draw");
    return;
  }
  // A declined draw never says "offer": interfaces read any line with "offer" and "draw" as a
  // draw offer of the engine.
  std::printf("\ndraw declined!\n");
  std::printf("OrVanti is still optimistic about it's chances\n");
  std::printf("to win!\n");
  PrintTellics("draw declined!");
  PrintTellics("still optimistic about my chances");
}

void CommandSt(const char* line) {
  int32_t seconds;
  if (!ReadNumberArgument(line, seconds)) return;
  moveTimeBudget = ClampToInt32(int64_t{seconds} * 1000);
}

void CommandUndo(const char* line) {
  char count[LineBufferSize];
  if (!ReadWordArgument(line, count)) count[0] = '\0';
  TakeBack(count);
}

void CommandPing(const char* line) {
  int32_t number;
  if (!ReadNumberArgument(line, number)) return;
  std::printf("pong %d\n", number);
}

void CommandName(const char* line) {
  char name[LineBufferSize];
  if (!ReadWordArgument(line, name)) return;
  std::printf("opponent's name is %s\n", name);
  if (icsMode) std::printf("tellics say Orvanti is playing %s\n", name);
}

void CommandAnalyze() {
  EnsureGameSetUp();
  moveTimeBudget = 10000000;
  maxSearchDepth = 96;
  forceMode = true;
  analyzeMode = true;
  if (startWithBlack) board::sideToMove = board::Black;
  if (RefuseUnfitPosition()) return;
  eval::ScaleSourceTables();
  board::Move move;
  search::Think(maxSearchDepth, move, lastScore);  // the move is not played
}

void CommandTime(const char* line) {
  const char* p = AfterFirstWord(line);
  ReadNumber(p, clockTime);
  // The divisor in 64 bits: time_adjust may be any value below 100, however negative.
  moveTimeBudget = ClampToInt32(int64_t{levelIncrement} * 1000 + clockTime / (int64_t{100} - timeAdjust) * 10);
}

void CommandLevel(const char* line) {
  const char* p = AfterFirstWord(line);
  if (ReadNumber(p, levelMoves) && ReadNumber(p, clockTime)) ReadNumber(p, levelIncrement);
}

bool IsOneOf(const char* w, std::initializer_list<const char*> words) {
  for (const char* candidate : words)
    if (std::strcmp(w, candidate) == 0) return true;
  return false;
}

// A word taken as the opponent's move: refused while the last set-up position stands refused,
// otherwise played or reported by the parser (the word buffer has room for its normalisation).
void PlayOpponentMove(char* move) {
  if (positionRefused && move[0] != '\0') {
    std::printf("Illegal move: %s\n", move);
    return;
  }
  // A move before any new game or edit first sets up the start position.
  if (move[0] != '\0') EnsureGameSetUp();
  ParseAndPlayMove(move);
}

void CommandUsermove(const char* line) {
  ReadWordArgument(line, word);
  PlayOpponentMove(word);
}

// Sets up the position of a FEN as edit mode sets up its pieces (tables re-initialised, position
// marked as edited), keeping the FEN's side to move, castling rights, en-passant square and
// half-move clock. A position the engine cannot play is refused, and every move with it, until
// the next new, edit or setboard.
void CommandSetboard(const char* line) {
  positionEdited = true;
  config::InitGameTables();
  boardReady = true;
  char reason[128];
  positionRefused = !board::SetupFromFen(AfterFirstWord(line), reason, sizeof reason) ||
                    board::PositionProblem() != nullptr;
  if (positionRefused) std::printf("tellusererror Illegal position\n");
}

// Runs the command the word names; false when the word is no command (here and now).
bool ExecuteCommand(const char* w, const char* line) {
  auto is = [w](const char* name) { return std::strcmp(w, name) == 0; };
  if (is("quit")) CommandQuit();
  else if (is("exit") && analyzeMode) analyzeMode = false;
  else if (is("go")) CommandGo();
  else if (is("new")) CommandNew();
  else if (is("sd")) CommandSd(line);
  else if (is("protover")) CommandProtover();
  else if (is("variant")) CommandVariant(line);
  else if (is("memory")) CommandMemory(line);
  else if (is("ics")) icsMode = !(std::strlen(line) > 4 && line[4] == '-');
  else if (is("told")) CommandTold(line);
  else if (IsOneOf(w, {"whispered", "heardkibitz", "heardshout", "heardsshout", "rating"})) {}
  else if (is("edit")) EditMode();
  else if (is("white")) computerSide = useBookthinker ? board::White : board::Black;
  else if (is("black")) {
    computerSide = useBookthinker ? board::Black : board::White;
    ++moveCount;
  }
  else if (is("a2a3") && moveCount == 0) startWithBlack = true;
  else if (is("force")) {
    computerSide = board::Black;
    forceMode = true;
  }
  else if (is("draw")) CommandDraw();
  else if (is("result")) computerSide = board::Black;
  else if (is("st")) CommandSt(line);
  else if (is("undo")) CommandUndo(line);
  else if (is("remove")) TakeBack("2");
  else if (is("ping")) CommandPing(line);
  else if (is("name")) CommandName(line);
  else if (is("analyze")) CommandAnalyze();
  else if (is("time")) CommandTime(line);
  else if (is("level")) CommandLevel(line);
  else if (IsOneOf(w, {"easy", "hard", "accepted"})) {}
  else if (is("?")) {
    stopNextSearch = true;
    search::stopSearch = true;
  }
  else if (IsOneOf(w, {"computer", "otim"})) {}
  else if (is("post")) {
    postThinking = true;
    std::printf("Thinking output (pv lines) is on\n");
  }
  else if (is("nopost")) {
    postThinking = false;
    std::printf("Thinking output (pv lines) is off\n");
  }
  else if (IsOneOf(w, {"rejected", "random"})) {}
  else if (is("xboard")) {
    xboardMode = true;
    std::printf("feature done=0\n");
  }
  else if (is("usermove") && board::coordinateNotation) CommandUsermove(line);
  else if (is("setboard") && board::coordinateNotation) CommandSetboard(line);
  else return false;
  return true;
}

// A line holding none of these characters is read as a move.
bool LooksLikeMove(const char* line) { return std::strpbrk(line, "ijklmopstuvwxyz90") == nullptr; }

}  // namespace

bool ReadInputLine(char* line) { return std::fgets(line, LineBufferSize, inputStream) != nullptr; }

void ExecuteLine(char* line) {
  if (std::strcmp(line, "\n") == 0) return;
  if (!xboardMode && !board::coordinateNotation) std::printf("\n> ");
  TakeFirstWord(line, word);
  if (ExecuteCommand(word, line)) return;
  if (LooksLikeMove(line)) {
    PlayOpponentMove(word);
  } else if (moveCount != 0) {
    std::printf("Error (unknown command): %s\n", word);
  }
}

void CommandLoop() {
  forceMode = true;
  char line[LineBufferSize];
  for (;;) {
    if (computerSide == board::sideToMove && !forceMode) {
      if (EngineTurn()) return;
      continue;
    }
    if (!ReadInputLine(line)) return;
    ExecuteLine(line);
  }
}

}  // namespace driver
