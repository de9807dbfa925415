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

// A set of playing squares, bit 8 * (rank - 1) + file - 1 for a square (board/square_maps.h).
using SquareMap = uint64_t;

// The position on the board: cells (OffBoard around the playing squares once ClearBoard has run),
// the piece lists with each occupied square's slot in them, king squares, side to move, and the
// material and positional sums kept up to date by every move.
struct Position {
  PieceCode board[BoardCells]{};
  PieceSlot pieceList[2][MaxPiecesPerColour]{};
  uint8_t pieceCount[2]{};
  uint8_t listSlot[BoardCells]{};
  Square kingSquare[2]{};
  uint8_t sideToMove = White;
  int32_t material[2]{};
  int16_t positionalSum[2]{};
  // The squares of the pieces of each code and of each colour, kept with the piece lists.
  SquareMap pieceMap[King + White + 1]{};
  SquareMap colourMap[2]{};
};
extern thread_local constinit Position position;

// Step directions, in the order that fixes the order of generated moves.
constexpr int16_t knightOffsets[8] = {33, 31, -31, -33, 18, -14, 14, -18};
constexpr int16_t diagonalSteps[4] = {17, 15, -15, -17};
constexpr int16_t straightSteps[4] = {16, -16, 1, -1};
constexpr int16_t pawnCaptureSteps[2][2] = {{-15, -17}, {17, 15}};

struct PawnPush {
  Square one;
  Square two;
};

// The step tables BuildStepTables fills and the glyphs InitPieceGlyphs sets. Knight targets: eight
// at most, then always a 0, so readers can stop at the first 0; rays end with zeros likewise.
struct StepTables {
  Square knightTargets[BoardCells][9]{};
  Square diagonalRays[BoardCells][4][13]{};
  Square straightRays[BoardCells][4][14]{};
  PawnPush pawnPushes[2][BoardCells]{};
  Square pawnCaptures[2][BoardCells][2]{};
  char pieceGlyph[256]{};
};
extern StepTables tables;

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
// Puts the piece on the square and adds it to the lists, material and key. The positional sums
// and the evaluation's scaled tables are left to the caller (the search recomputes the sums; the
// set-up rescales the tables once its pieces stand).
void PlacePiece(PieceCode code, Square square);
// An edit-mode piece word ("WKe1", "Bd7" for a pawn): placed, or reported with an ERROR line and
// false.
bool PlacePieceFromText(const char* text);
void InitPieceGlyphs();

inline bool IsColour(PieceCode code, uint8_t colour) {
  return code != 0 && code != OffBoard && (code & 1) == colour;
}

}  // namespace board
