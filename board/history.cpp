// Storage of the game history (per ply) declared in make_move.h.
#include "board/make_move.h"

namespace board {

uint16_t gamePly = 0;
uint16_t storedPlies = 0;
HashKey hashKeys[HistoryPlies];
uint8_t castlingRights[HistoryPlies];
Square enPassantSquare[HistoryPlies] = {1};
int16_t lastIrreversible[HistoryPlies];
Move moveHistory[HistoryPlies];
MoveText moveText[HistoryPlies];
Square lastMoveTo = 0;
char captureMark = '-';
uint16_t startPly = 0;

}  // namespace board
