// Setting up a position from FEN text: a facility of the tools and the tests (the engine itself is
// set up by the new-game set-up and edit mode).
#pragma once
#include <cstddef>

namespace board {

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Gives the board part of a new game: draws the key tables when none have been drawn yet, then
// ClearBoard, BuildStepTables and InitPieceGlyphs. Prints nothing.
void PrepareEmptyBoard();

// Sets up the position of a FEN: placement, side to move, castling, en passant, and optionally the
// halfmove clock (kept for the hundred-ply rule, as a last irreversible ply before ply 0) and the
// fullmove number (read and checked, not kept: the history starts at ply 0).
// Pieces are placed White first, then Black; per colour knights, bishops, rooks, queens, king,
// pawns, each type from the colour's own back rank forwards and from the a-file to the h-file, so
// the start position gets the same piece lists as SetupInitialPosition.
// On a malformed or impossible position returns false, writes one line of explanation (no newline)
// into error (when errorSize > 0); the board is then either as it was or empty. Never prints.
// The piece values are the ones board::weights holds; placed (when given) tells whether pieces
// were put on the board, even if the position was then refused.
bool SetupFromFen(const char* fen, char* error, size_t errorSize, bool* placed = nullptr);

}  // namespace board
