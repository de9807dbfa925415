#include "board/board.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "board/make_move.h"
#include "board/position_check.h"
#include "eval/values.h"
#include "hash/random.h"

namespace board {

PieceCode board[BoardCells];
PieceSlot pieceList[2][MaxPiecesPerColour];
uint8_t pieceCount[2];
uint8_t listSlot[BoardCells];
Square kingSquare[2];
uint8_t sideToMove = White;
int32_t material[2];
int16_t positionalSum[2];

Square knightTargets[BoardCells][9];
Square diagonalRays[BoardCells][4][13];
Square straightRays[BoardCells][4][14];
PawnPush pawnPushes[2][BoardCells];
Square pawnCaptures[2][BoardCells][2];

char pieceGlyph[256];

void ClearBoard() {
  std::memset(board, OffBoard, sizeof board);
  for (int rank = 1; rank <= 8; ++rank)
    for (int file = 1; file <= 8; ++file) board[SquareAt(file, rank)] = 0;
  sideToMove = White;
  pieceCount[0] = pieceCount[1] = 0;
  for (int s = SquareAt(1, 1); s <= SquareAt(8, 8); ++s) listSlot[s] = 0;
  kingSquare[0] = kingSquare[1] = 0;
  storedPlies = 0;
  gamePly = 0;
  enPassantSquare[0] = NoEnPassant;
  castlingRights[0] = 0;
  material[0] = material[1] = 0;
  hashKeys[0] = HashKey{};
  lastIrreversible[0] = 0;
  positionalSum[0] = positionalSum[1] = 0;
  ClearSumAccount();
  lastMoveTo = 0;
}

namespace {

// Fills one ray: s + step, s + 2 step, ... while on the board, then zeros.
template <int Capacity>
void FillRay(Square (&ray)[Capacity], Square s, int step) {
  int n = 0;
  for (int t = s + step; IsPlayingSquare(t); t += step) ray[n++] = static_cast<Square>(t);
}

void FillStepTablesOf(Square s) {
  int n = 0;
  for (int offset : knightOffsets)
    if (IsPlayingSquare(s + offset)) knightTargets[s][n++] = static_cast<Square>(s + offset);
  for (int d = 0; d < 4; ++d) {
    FillRay(diagonalRays[s][d], s, diagonalSteps[d]);
    FillRay(straightRays[s][d], s, straightSteps[d]);
  }
  const int rank = RankOf(s);
  pawnPushes[White][s] = {static_cast<Square>(s + 16), static_cast<Square>(rank == 2 ? s + 32 : 0)};
  pawnPushes[Black][s] = {static_cast<Square>(s - 16), static_cast<Square>(rank == 7 ? s - 32 : 0)};
  for (int colour = 0; colour < 2; ++colour) {
    const bool capturesFromHere = colour == White ? rank <= 7 : rank >= 2;
    for (int i = 0; i < 2; ++i) {
      const int t = s + pawnCaptureSteps[colour][i];
      pawnCaptures[colour][s][i] = capturesFromHere && IsPlayingSquare(t) ? static_cast<Square>(t) : 0;
    }
  }
}

}  // namespace

void BuildStepTables() {
  std::memset(knightTargets, 0, sizeof knightTargets);
  std::memset(diagonalRays, 0, sizeof diagonalRays);
  std::memset(straightRays, 0, sizeof straightRays);
  std::memset(pawnPushes, 0, sizeof pawnPushes);
  std::memset(pawnCaptures, 0, sizeof pawnCaptures);
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) FillStepTablesOf(SquareAt(file, rank));
}

void SetupInitialPosition() {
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
  HashKey& key = hashKeys[gamePly];
  const uint8_t changed = castlingRights[gamePly] ^ rights;
  for (int colour : {White, Black})
    for (int side = 0; side < 2; ++side)
      if (changed & (side == 0 ? ShortCastleRight(colour) : LongCastleRight(colour))) {
        key.lo ^= hash::castlingHashTable[colour][side].lo;
        key.hi ^= hash::castlingHashTable[colour][side].hi;
      }
  castlingRights[gamePly] = rights;
}

uint8_t HomeSquareCastlingRights() {
  uint8_t rights = 0;
  for (int colour : {White, Black}) {
    if (board[KingHome(colour)] != (colour | King)) continue;
    if (board[ShortRookHome(colour)] == (colour | Rook)) rights |= ShortCastleRight(colour);
    if (board[LongRookHome(colour)] == (colour | Rook)) rights |= LongCastleRight(colour);
  }
  return rights;
}

void SetSideToMove(uint8_t colour) {
  if (sideToMove == colour) return;
  sideToMove = colour;
  hashKeys[gamePly].lo ^= hash::movedHash.lo;
  hashKeys[gamePly].hi ^= hash::movedHash.hi;
}

void PlacePiece(PieceCode code, Square square) {
  board[square] = code;
  const int c = code & 1;
  const uint8_t slot = pieceCount[c];
  pieceList[c][slot] = {square, code};
  listSlot[square] = slot;
  pieceCount[c] = static_cast<uint8_t>(slot + 1);
  if (code & King) kingSquare[c] = square;
  material[c] += eval::pieceValue[code & 127];
#ifndef NDEBUG
  // The positional sum takes no entry for the piece until the sums are recomputed.
  if (const int type = eval::TypeIndex(code); type >= 0) BookPositional(c, -eval::evalTables[type][c][square]);
#endif
  eval::ScaleSourceTables();
  const HashKey* keys = hash::GetHashTable(code);
  hashKeys[gamePly].lo ^= keys[square].lo;
  hashKeys[gamePly].hi ^= keys[square].hi;
}

namespace {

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

void PlacePieceFromText(const char* text) {
  const char colourLetter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  if (colourLetter != 'w' && colourLetter != 'b') {
    std::printf("ERROR: Unknown color in piece '%s'\n", text);
    return;
  }
  const PieceCode colour = colourLetter == 'w' ? White : Black;
  PieceCode type = Pawn;
  const char* squareText = text + 1;
  if (std::strlen(text) != 3) {
    type = PieceTypeFromLetter(text[1]);
    if (type == 0) {
      std::printf("ERROR: unknown piece in piece '%s'\n", text);
      return;
    }
    squareText = text + 2;
  }
  // 16-bit arithmetic as the board index: (file letter) + 16 * (rank character) - 848.
  const int fileChar = squareText[0] == '\0' ? 0 : std::tolower(static_cast<unsigned char>(squareText[0]));
  const int rankChar = squareText[0] == '\0' ? 0 : static_cast<unsigned char>(squareText[1]);
  const Square square = static_cast<Square>(fileChar + 16 * rankChar - 848);
  const int rank = (square >> 4) - 1;
  const int file = square & 15;
  if (rank < 1 || rank > 8 || file < 1 || file > 8 || board[square] != 0) {
    std::printf("ERROR: wrong square in piece '%s'\n", text);
    return;
  }
  // The piece lists hold sixteen pieces per colour; a seventeenth is refused.
  if (pieceCount[colour] >= MaxPiecesPerColour) {
    std::printf("ERROR: too many pieces of one colour, piece '%s' not placed\n", text);
    return;
  }
  PlacePiece(static_cast<PieceCode>(colour | type), square);
}

void InitPieceGlyphs() {
  std::memset(pieceGlyph, '#', sizeof pieceGlyph);
  for (int code : {2, 3, 4, 5, 8, 9, 16, 17, 32, 33, 64, 65}) pieceGlyph[code] = ' ';
}

}  // namespace board
