// The position: cells, piece lists, king squares, side to move, material and positional sums,
// the step and ray tables, and the operations that build a position from nothing.
#pragma once
#include <cstdint>

#include "board/types.h"

namespace board {

struct PieceSlot {
  Square square;
  PieceCode piece;
};

constexpr int MaxPiecesPerColour = 16;

extern PieceCode board[BoardCells];
extern PieceSlot pieceList[2][MaxPiecesPerColour];
extern uint8_t pieceCount[2];
extern uint8_t listSlot[BoardCells];
extern Square kingSquare[2];
extern uint8_t sideToMove;
extern int32_t material[2];
extern int16_t positionalSum[2];

// Step directions, in the order that fixes the order of generated moves.
constexpr int16_t knightOffsets[8] = {33, 31, -31, -33, 18, -14, 14, -18};
constexpr int16_t diagonalSteps[4] = {17, 15, -15, -17};
constexpr int16_t straightSteps[4] = {16, -16, 1, -1};
constexpr int16_t pawnCaptureSteps[2][2] = {{-15, -17}, {17, 15}};

struct PawnPush {
  Square one;
  Square two;
};

// Eight targets at most, then always a 0, so readers can stop at the first 0.
extern Square knightTargets[BoardCells][9];
extern Square diagonalRays[BoardCells][4][13];
extern Square straightRays[BoardCells][4][14];
extern PawnPush pawnPushes[2][BoardCells];
extern Square pawnCaptures[2][BoardCells][2];

extern char pieceGlyph[256];

void ClearBoard();
void BuildStepTables();
void SetupInitialPosition();
// Gives the position at the current ply these castling rights (bits as castlingRights), the key
// changed to match.
void SetCastlingRights(uint8_t rights);
// The rights the pieces on their home squares allow: a king on e1 with a rook on h1 (short) or
// a1 (long), a king on e8 with a rook on h8 or a8.
uint8_t HomeSquareCastlingRights();
// Makes colour the side to move at the current ply, the key changed to match.
void SetSideToMove(uint8_t colour);
void PlacePiece(PieceCode code, Square square);
void PlacePieceFromText(const char* text);
void InitPieceGlyphs();

inline bool IsColour(PieceCode code, uint8_t colour) {
  return code != 0 && code != OffBoard && (code & 1) == colour;
}

}  // namespace board
