// The engine's one move notation: seven characters framed by blanks, " e2-e4 ".
#pragma once

#include "board/board.h"
#include "board/types.h"

namespace board {

// The engine's colour and force mode as the driver last handed them down: the engine's own
// captures carry "x" and its castling reads "0-0", the opponent's moves read in coordinates.
struct TextSides {
  uint8_t computerSide = Black;
  bool forceMode = true;
};

// The move texts' style as the driver hands it down.
struct Notation {
  TextSides textSides{};
  bool coordinateNotation = false;  // -coord: the standard coordinate form below
};
extern Notation notation;

// Writes the text of m (on the board as it stands, the move not yet made) into out (8 bytes).
// Captures carry "x" only when the engine is to move outside force mode; the engine's own
// castling reads "  0-0  " / " 0-0-0 ", the opponent's in coordinates; a promotion ends with the
// lower-case letter of the new piece (" e7-e8q").
void WriteMoveText(const Move& m, char* out);

// What a move's text takes besides the move itself, so that it can be written after the move is
// made: the mover's glyph, and whether the engine is to move, plays Black and marks captures "x".
constexpr uint8_t EngineMoves = 1, EngineIsBlack = 2, CaptureMarkX = 4;
struct TextSource {
  char glyph = ' ';
  uint8_t sides = 0;
};
// Whether a move of side carries the "x" mark: the engine's own outside force mode.
inline bool MarksCaptures(uint8_t side, const TextSides& sides) {
  return sides.computerSide == side && !sides.forceMode;
}
// The mark a move of side gets with these sides: "x" for the engine's own outside force mode.
// Without branches, as SourceOf: the side to move changes from ply to ply.
inline char CaptureMarkFor(uint8_t side, const TextSides& sides) {
  return static_cast<char>('-' + unsigned{MarksCaptures(side, sides)} * ('x' - '-'));
}
// The source of a move by mover (the code on its from-square) with sideToMove to move. Inline
// and without branches: the searchers read one (ReadTextSource, board/make_move.h) for every line
// that beats the best so far, and pawns and pieces alternate there.
inline TextSource SourceOf(PieceCode mover, uint8_t sideToMove, const TextSides& sides) {
  const unsigned engineMoves = sides.computerSide == sideToMove;
  const char glyph = tables.pieceGlyph[(mover | 1) & 255];
  TextSource source;
  source.glyph = (mover & Pawn) ? ' ' : glyph;
  source.sides = static_cast<uint8_t>(engineMoves * EngineMoves | unsigned{sides.computerSide == Black} * EngineIsBlack |
                                      unsigned{MarksCaptures(sideToMove, sides)} * CaptureMarkX);
  return source;
}
// The text WriteMoveText gives for m with that source; touches nothing else.
void WriteMoveTextFrom(const Move& m, TextSource source, char* out);

// The protocol's standard coordinate form, chosen by -coord for the engine's own output (move
// lines, principal variations): "e2e4", a promotion with its lower-case letter "e7e8n", castling
// as the king's two-square move "e1g1". Needs only the move, not the board.
void WriteCoordinateText(const Move& m, char* out);

// "x" when the engine is to move and force mode is off, else "-" (also stored in captureMark).
char ComputeCaptureMark();

}  // namespace board
