#include "driver/edit_mode.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "config/new_game.h"
#include "driver/command_loop.h"
#include "driver/state.h"
#include "eval/values.h"

namespace driver {

namespace {
bool IsPieceLine(const char* line) {
  return line[0] != '\0' && std::strchr("BKNPQR", line[0]) != nullptr && line[1] >= 'a' && line[1] <= 'h' &&
         line[2] >= '1' && line[2] <= '8';
}
}  // namespace

// The side to move stays as it was (Black after "a2a3"); a king and a rook on their home squares
// may castle; en passant is not possible.
void EditMode() {
  const uint8_t side =
      game.boardReady ? board::position.sideToMove : (game.startWithBlack ? board::Black : board::White);
  game.positionEdited = true;
  game.positionRefused = false;
  config::InitGameTables();
  game.boardReady = true;
  bool white = true;
  char line[LineBufferSize];
  while (ReadInputLine(line)) {
    if (line[0] == '.') break;
    if (line[0] == 'c') {
      white = !white;
    } else if (IsPieceLine(line)) {
      const char text[5] = {white ? 'W' : 'B', line[0], line[1], line[2], '\0'};
      if (board::PlacePieceFromText(text)) eval::ScaleSourceTables();
    }
  }
  board::SetCastlingRights(board::HomeSquareCastlingRights());
  board::SetSideToMove(side);
}

}  // namespace driver
