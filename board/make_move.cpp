// Playing and taking back moves incrementally, and the draw test by repetition and by the
// hundred-ply rule. Both run at every search node: plain stores and exclusive-ors only.
#include "board/make_move.h"

#include "board/board.h"
#include "board/notation.h"
#include "board/position_check.h"
#include "eval/values.h"
#include "hash/random.h"

namespace board {

namespace {

constexpr Square a1 = LongRookHome(White);
constexpr Square h1 = ShortRookHome(White);
constexpr Square a8 = LongRookHome(Black);
constexpr Square h8 = ShortRookHome(Black);

// Type index 0..5 (pawn .. king) by a code's lowest type bit, as GetEvalTable and GetHashTable
// choose their tables; -1 for a code without a type bit.
struct TypeIndexTable {
  int8_t of[256];
};

constexpr TypeIndexTable MakeTypeIndexTable() {
  TypeIndexTable table{};
  for (int code = 0; code < 256; ++code) {
    table.of[code] = -1;
    for (int type = 5; type >= 0; --type)
      if (code & (Pawn << type)) table.of[code] = static_cast<int8_t>(type);
  }
  return table;
}

constexpr TypeIndexTable typeIndex = MakeTypeIndexTable();

constexpr HashKey (*pieceKeyTables[6])[SquareLimit] = {hash::pawnHashTable, hash::knightHashTable,
                                                        hash::bishopHashTable, hash::rookHashTable,
                                                        hash::queenHashTable, hash::kingHashTable};

// GetEvalTable and GetHashTable without a call for the code of a piece; any other code goes to
// them, and they report it.
inline const int16_t* EvalTable(PieceCode code) {
  const int type = typeIndex.of[code];
  return type >= 0 ? eval::evalTables[type][code & 1] : eval::GetEvalTable(code);
}

inline const HashKey* KeyTable(PieceCode code) {
  const int type = typeIndex.of[code];
  return type >= 0 ? pieceKeyTables[type][code & 1] : hash::GetHashTable(code);
}

inline void XorKey(HashKey& key, const HashKey& word) {
  key.lo ^= word.lo;
  key.hi ^= word.hi;
}

inline void AddPositional(uint8_t colour, int delta) {
  positionalSum[colour] = static_cast<int16_t>(positionalSum[colour] + delta);
}

// Clears a castling right still held and takes its key out of the position key.
inline void DropRight(uint8_t& rights, uint8_t bit, HashKey& key, const HashKey& rightKey) {
  if (rights & bit) {
    rights = static_cast<uint8_t>(rights & ~bit);
    XorKey(key, rightKey);
  }
}

// Takes the piece on s out of its colour's list: the last live entry fills its slot.
inline void RemoveFromList(uint8_t colour, Square s) {
  const uint8_t slot = listSlot[s];
  const uint8_t last = --pieceCount[colour];
  pieceList[colour][slot] = pieceList[colour][last];
  listSlot[pieceList[colour][slot].square] = slot;
}

// Puts a restored piece at the end of its colour's list.
inline void AppendToList(uint8_t colour, Square s, PieceCode piece) {
  const uint8_t slot = pieceCount[colour];
  pieceList[colour][slot] = {s, piece};
  listSlot[s] = slot;
  pieceCount[colour] = static_cast<uint8_t>(slot + 1);
}

// Moves a castling rook's cell, list entry and slot from one square to another.
inline void ShiftRook(uint8_t colour, Square from, Square to) {
  board[to] = board[from];
  board[from] = 0;
  pieceList[colour][listSlot[from]].square = to;
  listSlot[to] = listSlot[from];
  listSlot[from] = 0;
}


}  // namespace

void MakeMove(const Move& move) {
  // The history has HistoryPlies entries and the move writes entry gamePly + 1. Callers keep the
  // game plus the search line below that; this guard only makes sure nothing is written beyond
  // the arrays: the move is then not made at all.
  if (gamePly + 1 >= HistoryPlies) return;
  // A copy, and the new key and rights in locals: the byte stores below (cells, slots) may alias
  // anything, and would make the compiler read them back from memory after each one.
  const Move m = move;

  lastMoveTo = m.to;
  if (storedPlies > gamePly && SameMove(moveHistory[gamePly], m)) {
    // Replaying the stored line: its text and continuation stay.
    ++gamePly;
  } else {
    WriteMoveText(m, moveText[gamePly]);  // also sets captureMark
    moveHistory[gamePly] = m;
    ++gamePly;
    storedPlies = gamePly;
  }

  const uint16_t n = gamePly;
  const uint8_t b = sideToMove;
  const uint8_t o = Opponent(b);
  const PieceCode p = board[m.from];
  HashKey key = hashKeys[n - 1];
  uint8_t rights = castlingRights[n - 1];
  lastIrreversible[n] = lastIrreversible[n - 1];

  if ((p & Pawn) || m.captured != 0) lastIrreversible[n] = static_cast<int16_t>(n);

  const int16_t* moverTable = EvalTable(p);
  AddPositional(b, moverTable[m.to] - moverTable[m.from]);

  const HashKey* moverKeys = KeyTable(p);
  XorKey(key, moverKeys[m.from]);
  XorKey(key, moverKeys[m.to]);

  if (rights != 0) {
    if (m.from == h1 || m.to == h1) DropRight(rights, ShortCastleRight(White), key, hash::castlingHashTable[White][0]);
    if (m.from == a1 || m.to == a1) DropRight(rights, LongCastleRight(White), key, hash::castlingHashTable[White][1]);
    if (m.from == h8 || m.to == h8) DropRight(rights, ShortCastleRight(Black), key, hash::castlingHashTable[Black][0]);
    if (m.from == a8 || m.to == a8) DropRight(rights, LongCastleRight(Black), key, hash::castlingHashTable[Black][1]);
  }

  if (p & King) {
    kingSquare[b] = m.to;
    DropRight(rights, ShortCastleRight(b), key, hash::castlingHashTable[b][0]);
    DropRight(rights, LongCastleRight(b), key, hash::castlingHashTable[b][1]);
  }

  if (m.kind & EnPassant) {
    const Square v = pawnPushes[o][m.to].one;
    material[o] -= eval::pieceValue[board[v]];
    RemoveFromList(o, v);
    board[v] = 0;
    const PieceCode victim = static_cast<PieceCode>(o | Pawn);
    AddPositional(o, -EvalTable(victim)[v]);
    XorKey(key, KeyTable(victim)[v]);
  } else if (m.kind & Capture) {
    const PieceCode victim = board[m.to];
    material[o] -= eval::pieceValue[victim];
    RemoveFromList(o, m.to);
    // Only an edited position lets a king be taken; the side then has no king square, so no
    // attack test or evasion works from the square of the piece that took it.
    if (victim & King) kingSquare[o] = 0;
    AddPositional(o, -(EvalTable(victim)[m.to] + eval::captureTerm));
    BookPositional(o, -eval::captureTerm);
    XorKey(key, KeyTable(victim)[m.to]);
  }

  if (m.kind & (CastleShort | CastleLong)) {
    const PieceCode rook = static_cast<PieceCode>(b | Rook);
    const int16_t* rookTable = EvalTable(rook);
    const HashKey* rookKeys = KeyTable(rook);
    const bool isShort = (m.kind & CastleShort) != 0;
    const Square home = isShort ? ShortRookHome(b) : LongRookHome(b);
    const Square target = isShort ? ShortRookTarget(b) : LongRookTarget(b);
    ShiftRook(b, home, target);
    // Only the low 16 bits reach the 16-bit sum; cut first, so any castling_incentive adds up safely.
    const int bonus = static_cast<int16_t>(isShort ? eval::castleBonus : eval::castleBonus / 2);
    AddPositional(b, bonus - rookTable[home] + rookTable[target]);
    BookPositional(b, bonus);
    XorKey(key, rookKeys[target]);
    XorKey(key, rookKeys[home]);
  }

  if (m.kind & Promotion) {
    material[b] -= eval::pieceValue[p];
    board[m.from] = m.promotion;
    material[b] += eval::pieceValue[m.promotion];
    pieceList[b][listSlot[m.from]].piece = m.promotion;
    const PieceCode pawn = static_cast<PieceCode>(b | Pawn);
    AddPositional(b, EvalTable(m.promotion)[m.to] - EvalTable(pawn)[m.to]);
    XorKey(key, KeyTable(m.promotion)[m.to]);
    XorKey(key, KeyTable(pawn)[m.to]);
  }

  board[m.to] = board[m.from];
  board[m.from] = 0;
  pieceList[b][listSlot[m.from]].square = m.to;
  listSlot[m.to] = listSlot[m.from];
  listSlot[m.from] = 0;

  if (m.kind & DoublePush) {
    enPassantSquare[n] = pawnPushes[b][m.from].one;
    XorKey(key, hash::enPassantHashTable[FileOf(m.from)]);
  } else {
    enPassantSquare[n] = NoEnPassant;
  }
  if (enPassantSquare[n - 1] != NoEnPassant) XorKey(key, hash::enPassantHashTable[FileOf(enPassantSquare[n - 1])]);

  XorKey(key, hash::movedHash);
  hashKeys[n] = key;
  castlingRights[n] = rights;
  sideToMove = o;
  assert(IsPositionConsistent());
}

void UnmakeMove() {
  if (gamePly == 0) return;  // nothing to take back
  --gamePly;
  const uint16_t q = gamePly;
  const Move m = moveHistory[q];
  lastMoveTo = q > 0 ? moveHistory[q - 1].to : 0;
  // The mover is the colour of the piece on the target square, not simply the other side: "go"
  // and "analyze" with startWithBlack hand the move to Black without touching the history, so
  // Black may have made two moves in a row.
  sideToMove = board[m.to] & 1;
  const uint8_t b = sideToMove;
  const uint8_t o = Opponent(b);

  pieceList[b][listSlot[m.to]].square = m.from;
  listSlot[m.from] = listSlot[m.to];
  board[m.from] = board[m.to];
  listSlot[m.to] = 0;
  board[m.to] = 0;

  if (board[m.from] & King) kingSquare[b] = m.from;

  if (m.kind & Promotion) {
    const PieceCode promoted = board[m.from];
    const PieceCode pawn = static_cast<PieceCode>(b | Pawn);
    material[b] += eval::pieceValue[pawn] - eval::pieceValue[promoted];
    board[m.from] = pawn;
    pieceList[b][listSlot[m.from]].piece = pawn;
    AddPositional(b, -(EvalTable(promoted)[m.to] - EvalTable(pawn)[m.to]));
  }

  if (m.kind & (CastleShort | CastleLong)) {
    const int16_t* rookTable = EvalTable(static_cast<PieceCode>(b | Rook));
    const bool isShort = (m.kind & CastleShort) != 0;
    const Square home = isShort ? ShortRookHome(b) : LongRookHome(b);
    const Square target = isShort ? ShortRookTarget(b) : LongRookTarget(b);
    ShiftRook(b, target, home);
    const int bonus = static_cast<int16_t>(isShort ? eval::castleBonus : eval::castleBonus / 2);
    AddPositional(b, -(bonus - rookTable[home] + rookTable[target]));
    BookPositional(b, -bonus);
  }

  if (m.kind & EnPassant) {
    const Square v = pawnPushes[o][m.to].one;
    material[o] += eval::pieceValue[m.captured];
    AppendToList(o, v, m.captured);
    board[v] = m.captured;
    AddPositional(o, EvalTable(static_cast<PieceCode>(o | Pawn))[v]);
  } else if (m.kind & Capture) {
    material[o] += eval::pieceValue[m.captured];
    AppendToList(o, m.to, m.captured);
    board[m.to] = m.captured;
    if (m.captured & King) kingSquare[o] = m.to;
    AddPositional(o, EvalTable(m.captured)[m.to] + eval::captureTerm);
    BookPositional(o, eval::captureTerm);
  }

  const int16_t* moverTable = EvalTable(board[m.from]);
  AddPositional(b, moverTable[m.from] - moverTable[m.to]);
  assert(IsPositionConsistent());
}

int IsRepetitionOrFifty() {
  const int p = gamePly;
  const int m = lastIrreversible[p];
  if (p - m >= 100) return 1;
  const HashKey& current = hashKeys[p];
  const int first = m > 0 ? m : 0;  // the history starts at ply 0 whatever the half-move clock
  for (int i = p - 2; i >= first; i -= 2)
    if (hashKeys[i].lo == current.lo && hashKeys[i].hi == current.hi) return 1;
  return 0;
}

}  // namespace board
