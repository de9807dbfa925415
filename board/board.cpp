/*
 * Builds a position from nothing and fills the step tables that pawn, knight and ray lookups read.
 * Pieces from the initial set-up and from edit-mode text both go through PlacePiece, which keeps
 * cells, lists, maps, material and key in agreement. The key and castling rights live in history
 * at the current ply, so the setters change that entry. ClearBoard has to run before any piece is
 * placed, because placing only adds to what is there. In the step tables 0 means "no square".
 */
#include "board/board.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "board/keys.h"
#include "board/make_move.h"
#include "board/output.h"
#include "board/position_check.h"
#include "board/square_maps.h"
#include "board/weights.h"

namespace board {

// Each thread has its own position, while tables is one object for all threads and so must be
// filled before others read it.
thread_local constinit Position position;
StepTables tables;

void ClearBoard() {
  // Everything starts as border; the loop below then opens the 64 playing cells.
  std::memset(position.board, OffBoard, sizeof position.board);
  for (int rank = 1; rank <= 8; ++rank)
    for (int file = 1; file <= 8; ++file) position.board[SquareAt(file, rank)] = 0;
  position.sideToMove = White;
  position.pieceCount[0] = position.pieceCount[1] = 0;
  for (int s = SquareAt(1, 1); s <= SquareAt(8, 8); ++s) position.listSlot[s] = 0;
  // Square 0 stands for "no king".
  position.kingSquare[0] = position.kingSquare[1] = 0;
  std::memset(position.pieceMap, 0, sizeof position.pieceMap);
  position.colourMap[0] = position.colourMap[1] = 0;
  // Later plies keep their old contents: with storedPlies at 0, MakeMove treats the first move as
  // new even if it equals the stale entry, and it derives each ply from the one before.
  history.storedPlies = 0;
  history.gamePly = 0;
  history.enPassantSquare[0] = NoEnPassant;
  history.castlingRights[0] = 0;
  position.material[0] = position.material[1] = 0;
  // An empty board with White to move has key zero; pieces, rights and Black's turn are then
  // exclusive-ored in.
  history.hashKeys[0] = HashKey{};
  history.lastIrreversible[0] = 0;
  position.positionalSum[0] = position.positionalSum[1] = 0;
  ClearSumAccount();
}

namespace {

// Fills one ray: s + step, s + 2 step, ... while on the board, then zeros.
template <int Capacity>
void FillRay(Square (&ray)[Capacity], Square s, int step) {
  // Only the targets are written; the closing zeros come from the clearing in BuildStepTables. A
  // ray has at most seven targets, so zeros always remain.
  int n = 0;
  for (int t = s + step; IsPlayingSquare(t); t += step) ray[n++] = static_cast<Square>(t);
}

void FillStepTablesOf(Square s) {
  int n = 0;
  for (int offset : knightOffsets)
    if (IsPlayingSquare(s + offset)) tables.knightTargets[s][n++] = static_cast<Square>(s + offset);
  for (int d = 0; d < 4; ++d) {
    FillRay(tables.diagonalRays[s][d], s, diagonalSteps[d]);
    FillRay(tables.straightRays[s][d], s, straightSteps[d]);
  }
  const int rank = RankOf(s);
  // The single step is stored without a board test, so from the last rank it points off the board.
  // MakeMove also reads these entries for en passant: the square passed over by a double push, and
  // the victim's square, one step of the victim's colour from the capture square.
  tables.pawnPushes[White][s] = {static_cast<Square>(s + 16), static_cast<Square>(rank == 2 ? s + 32 : 0)};
  tables.pawnPushes[Black][s] = {static_cast<Square>(s - 16), static_cast<Square>(rank == 7 ? s - 32 : 0)};
  for (int colour = 0; colour < 2; ++colour) {
    const bool capturesFromHere = colour == White ? rank <= 7 : rank >= 2;
    for (int i = 0; i < 2; ++i) {
      const int t = s + pawnCaptureSteps[colour][i];
      // The two entries are independent, so a reader must test both: White on h2 (56) gets 0 for
      // 73, but g3 for 71.
      tables.pawnCaptures[colour][s][i] = capturesFromHere && IsPlayingSquare(t) ? static_cast<Square>(t) : 0;
    }
  }
}

}  // namespace

void BuildStepTables() {
  // Clearing comes first because the fill writes only existing targets for knights and rays.
  std::memset(tables.knightTargets, 0, sizeof tables.knightTargets);
  std::memset(tables.diagonalRays, 0, sizeof tables.diagonalRays);
  std::memset(tables.straightRays, 0, sizeof tables.straightRays);
  std::memset(tables.pawnPushes, 0, sizeof tables.pawnPushes);
  std::memset(tables.pawnCaptures, 0, sizeof tables.pawnCaptures);
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) FillStepTablesOf(SquareAt(file, rank));
}

void SetupInitialPosition() {
  // This order fixes the piece lists: slots 0 to 7 hold the pieces as listed, king last, and 8 to
  // 15 the pawns from the a-file on.
  constexpr PieceCode backRank[8] = {Knight, Knight, Bishop, Bishop, Rook, Rook, Queen, King};
  constexpr int backFiles[8] = {2, 7, 3, 6, 1, 8, 4, 5};
  for (int colour : {White, Black}) {
    const int home = colour == White ? 1 : 8;
    const int pawnRank = colour == White ? 2 : 7;
    for (int i = 0; i < 8; ++i)
      PlacePiece(static_cast<PieceCode>(colour | backRank[i]), SquareAt(backFiles[i], home));
    for (int file = 1; file <= 8; ++file)
      PlacePiece(static_cast<PieceCode>(colour | Pawn), SquareAt(file, pawnRank));
  }
  SetCastlingRights(15);
}

void SetCastlingRights(uint8_t rights) {
  HashKey& key = history.hashKeys[history.gamePly];
  // Only rights that differ touch the key, so setting the same rights twice leaves it unchanged.
  const uint8_t changed = history.castlingRights[history.gamePly] ^ rights;
  for (int colour : {White, Black})
    for (int side = 0; side < 2; ++side)
      if (changed & (side == 0 ? ShortCastleRight(colour) : LongCastleRight(colour))) {
        key.lo ^= keyTables.castlingHashTable[colour][side].lo;
        key.hi ^= keyTables.castlingHashTable[colour][side].hi;
      }
  history.castlingRights[history.gamePly] = rights;
}

uint8_t HomeSquareCastlingRights() {
  uint8_t rights = 0;
  for (int colour : {White, Black}) {
    if (position.board[KingHome(colour)] != (colour | King)) continue;
    if (position.board[ShortRookHome(colour)] == (colour | Rook)) rights |= ShortCastleRight(colour);
    if (position.board[LongRookHome(colour)] == (colour | Rook)) rights |= LongCastleRight(colour);
  }
  return rights;
}

void SetSideToMove(uint8_t colour) {
  // Without this test a repeated call would toggle movedHash and spoil the key.
  if (position.sideToMove == colour) return;
  position.sideToMove = colour;
  history.hashKeys[history.gamePly].lo ^= keyTables.movedHash.lo;
  history.hashKeys[history.gamePly].hi ^= keyTables.movedHash.hi;
}

// The square must be empty and the colour's list must have room; neither is checked here.
void PlacePiece(PieceCode code, Square square) {
  position.board[square] = code;
  const int c = code & 1;
  const uint8_t slot = position.pieceCount[c];
  position.pieceList[c][slot] = {square, code};
  position.listSlot[square] = slot;
  position.pieceCount[c] = static_cast<uint8_t>(slot + 1);
  ToggleOnMaps(code, squareMaps.bit[square]);
  if (code & King) position.kingSquare[c] = square;
  position.material[c] += weights.pieceValue[code & 127];
#ifndef NDEBUG
  // The positional sum takes no entry for the piece until the sums are recomputed.
  if (const int type = TypeIndex(code); type >= 0) BookPositional(c, -weights.evalTables[type][c][square]);
#endif
  const HashKey* keys = GetHashTable(code);
  history.hashKeys[history.gamePly].lo ^= keys[square].lo;
  history.hashKeys[history.gamePly].hi ^= keys[square].hi;
}

namespace {

// Returns 0 for a letter that names no piece, which the caller takes as failure.
PieceCode PieceTypeFromLetter(char letter) {
  switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'b': return Bishop;
    case 'k': return King;
    case 'n': return Knight;
    case 'p': return Pawn;
    case 'q': return Queen;
    case 'r': return Rook;
    default: return 0;
  }
}

}  // namespace

bool PlacePieceFromText(const char* text) {
  const char colourLetter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  if (colourLetter != 'w' && colourLetter != 'b') {
    Note("ERROR: Unknown color in piece '%s'\n", text);
    return false;
  }
  const PieceCode colour = colourLetter == 'w' ? White : Black;
  PieceCode type = Pawn;
  const char* squareText = text + 1;
  // Three characters always mean a pawn, so "Bb5" is a black pawn on b5, while a black bishop
  // there is "BBb5".
  if (std::strlen(text) != 3) {
    type = PieceTypeFromLetter(text[1]);
    if (type == 0) {
      Note("ERROR: unknown piece in piece '%s'\n", text);
      return false;
    }
    squareText = text + 2;
  }
  // 16-bit arithmetic as the board index: (file letter) + 16 * (rank character) - 848.
  const int fileChar = squareText[0] == '\0' ? 0 : std::tolower(static_cast<unsigned char>(squareText[0]));
  // The second character is read only when the first is not the terminator, so "WK" is never read
  // past its end.
  const int rankChar = squareText[0] == '\0' ? 0 : static_cast<unsigned char>(squareText[1]);
  // For "e1": 101 + 16 * 49 - 848 = 37, giving rank (37 >> 4) - 1 = 1 and file 37 & 15 = 5. For
  // "i1" the result is 41, file 9, which is refused.
  const Square square = static_cast<Square>(fileChar + 16 * rankChar - 848);
  const int rank = (square >> 4) - 1;
  const int file = square & 15;
  // The range tests come first, so the board is indexed only with a playing square.
  if (rank < 1 || rank > 8 || file < 1 || file > 8 || position.board[square] != 0) {
    Note("ERROR: wrong square in piece '%s'\n", text);
    return false;
  }
  // The piece lists hold sixteen pieces per colour; a seventeenth is refused.
  if (position.pieceCount[colour] >= MaxPiecesPerColour) {
    Note("ERROR: too many pieces of one colour, piece '%s' not placed\n", text);
    return false;
  }
  PlacePiece(static_cast<PieceCode>(colour | type), square);
  return true;
}

void InitPieceGlyphs() {
  std::memset(tables.pieceGlyph, '#', sizeof tables.pieceGlyph);
  // These are the six type bits, each with both colours in bit 0; every other code, the empty
  // cell's 0 included, keeps '#'.
  for (int code : {2, 3, 4, 5, 8, 9, 16, 17, 32, 33, 64, 65}) tables.pieceGlyph[code] = ' ';
}

}  // namespace board
