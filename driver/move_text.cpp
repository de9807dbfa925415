#include "driver/move_text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/output.h"
#include "driver/command_loop.h"
#include "driver/state.h"

namespace driver {

namespace {

// strchr also finds the string's terminator, so '\0' has to be excluded separately.
bool IsPromotionLetter(char c) { return std::strchr("qQrRnNbB", c) != nullptr && c != '\0'; }

// Inserts "-" after the second character and ends the word after five characters, or after six
// when the fifth typed character is a promotion letter (kept, lower-cased).
void InsertDashAndCut(char* word) {
  // The word is overwritten in place, so its first five characters are saved before the dash
  // shifts them: "e7e8Q" becomes "e7-e8q", and "e2e4" becomes "e2-e4".
  char typed[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < 5 && word[i] != '\0'; ++i) typed[i] = word[i];
  int n = 0;
  for (int i = 0; i < 2 && typed[i] != '\0'; ++i) word[n++] = typed[i];
  word[n++] = '-';
  if (typed[0] != '\0' && typed[1] != '\0')
    for (int i = 2; i < 4 && typed[i] != '\0'; ++i) word[n++] = typed[i];
  // n is 5 only when four characters and the dash have been written, so typed[4] directly follows
  // a complete from-and-to pair.
  if (n == 5 && typed[4] != '\0' && IsPromotionLetter(typed[4]))
    word[n++] = static_cast<char>(std::tolower(static_cast<unsigned char>(typed[4])));
  word[n] = '\0';
}

bool StartsWith(const char* word, const char* prefix) {
  return std::strncmp(word, prefix, std::strlen(prefix)) == 0;
}

// A move for the engine's own colour (typically in force mode) may be castling in any spelling.
void NormaliseOwnMove(char* word) {
  const uint8_t rights = board::history.castlingRights[board::history.gamePly];
  const bool white = board::position.sideToMove == board::White;
  const uint8_t side = white ? board::White : board::Black;
  const bool shortAllowed = rights & board::ShortCastleRight(side);
  const bool longAllowed = rights & board::LongCastleRight(side);
  // "O-O" is also the start of "O-O-O", hence the test that no further dash follows.
  if (shortAllowed && (StartsWith(word, "e1g1") || StartsWith(word, "e8g8") ||
                       ((StartsWith(word, "O-O") && !StartsWith(word, "O-O-")) ||
                        (StartsWith(word, "o-o") && !StartsWith(word, "o-o-"))))) {
    std::strcpy(word, "0-0");
    return;
  }
  if (longAllowed && (StartsWith(word, "e1c1") || StartsWith(word, "e8c8") || StartsWith(word, "O-O-O") ||
                      StartsWith(word, "o-o-o"))) {
    std::strcpy(word, "0-0-0");
    return;
  }
  InsertDashAndCut(word);
}

void Normalise(char* word) {
  // Outside force mode a word that already holds a dash, such as "e2-e4" or "0-0", is left as
  // typed; a second dash would stop it matching.
  if (!game.forceMode && std::strchr(word, '-') != nullptr) return;
  if (game.computerSide != board::position.sideToMove)
    InsertDashAndCut(word);
  else NormaliseOwnMove(word);
}

}  // namespace

bool HistoryIsFull() { return board::history.gamePly >= board::GamePlyLimit; }

bool FindCoordinateMove(const char* word, board::Move& found) {
  board::Move* list = nullptr;
  int count = 0;
  board::GenerateMoves(list, count);
  bool matched = false;
  for (int i = 0; i < count && !matched; ++i) {
    board::MoveText text;
    board::WriteCoordinateText(list[i], text);
    if (std::strcmp(text, word) == 0) {
      // The move is copied out because the list is released before returning; without a match,
      // found keeps its old value.
      found = list[i];
      matched = true;
    }
  }
  if (count > 0) board::ReleaseMoveList(list);
  return matched;
}

bool GameHistoryFull() {
  if (!HistoryIsFull()) return false;
  board::Note("ERROR: the game history is full (%d plies), no further move is played\n", board::GamePlyLimit);
  return true;
}

void ParseAndPlayMove(char* word) {
  if (word[0] == '\0') {
    // The flag excuses one empty word only and is cleared by it.
    if (game.suppressEmptyMoveError) {
      game.suppressEmptyMoveError = false;
      return;
    }
    board::Note("Error: (move required)\n");
    return;
  }
  char typed[LineBufferSize];
  // Normalise overwrites the word, so the refusal below needs this copy.
  std::snprintf(typed, sizeof typed, "%s", word);
  Normalise(word);
  if (GameHistoryFull()) return;
  board::Move* list = nullptr;
  int count = 0;
  board::GenerateMoves(list, count);
  const size_t length = std::strlen(word);
  // A castling word names that castling only ("0-0" also begins the long castling's text).
  const uint8_t castling = std::strcmp(word, "0-0") == 0     ? board::CastleShort
                           : std::strcmp(word, "0-0-0") == 0 ? board::CastleLong
                                                             : 0;
  for (int i = 0; i < count; ++i) {
    board::MoveText text;
    board::WriteMoveText(list[i], text);
    const char* shown = text;
    while (*shown == ' ') ++shown;
    // Other words match as a prefix of the move's text, leading spaces skipped, and the first
    // match in generation order is played.
    if (castling != 0 ? (list[i].kind & castling) != 0 : std::strncmp(shown, word, length) == 0) {
      // The list is released only after this call, since the move is still read from it.
      board::MakeMove(list[i]);
      ++game.moveCount;
      board::ReleaseMoveList(list);
      return;
    }
  }
  if (count > 0) board::ReleaseMoveList(list);
  // The protocol's refusal, with the word as it came, so that the interface takes the move back.
  board::Print("Illegal move: %s\n", typed);
}

void TakeBack(const char* text) {
  game.excludedCount = 0;  // a position reached again has all its moves again
  if (board::history.gamePly == 0) {
    board::Note("ERROR: no moves to take back\n");
    return;
  }
  // A text that holds no number ("undo" followed by a word) takes back one ply, as plain "undo".
  int count = 1;
  if (text[0] != '\0') {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end != text)
      count =
          value > board::history.gamePly ? board::history.gamePly : static_cast<int>(value < 0 ? 0 : value);
  }
  for (; count > 0; --count) {
    const int n = board::history.gamePly;
    const bool white = board::position.sideToMove == board::White;
    if ((white && n % 2 == 0) || (!white && n % 2 == 1))
      board::Note("Undoing move %d.%s", (n - 1) / 2 + 1, (n - 1) % 2 == 1 ? ".." : "");
    else
      board::Note("Undoing move %d.%s", n / 2 + 1, n % 2 == 1 ? ".." : "");
    board::Note("%s\n", board::history.moveText[n - 1]);
    board::UnmakeMove();
  }
}

}  // namespace driver
