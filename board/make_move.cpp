// Playing and taking back moves incrementally, and the draw test by repetition and by the
// hundred-ply rule. Both run at every search node: plain stores and exclusive-ors only.
#include "board/make_move.h"

#include "board/board.h"
#include "board/keys.h"
#include "board/notation.h"
#include "board/position_check.h"
#include "board/square_maps.h"
#include "board/weights.h"

namespace board {

namespace {

constexpr uint16_t PendingBit = 1u << 15;

constexpr Square a1 = LongRookHome(White);
constexpr Square h1 = ShortRookHome(White);
constexpr Square a8 = LongRookHome(Black);
constexpr Square h8 = ShortRookHome(Black);

// Type index 0..5 (pawn .. king) by a code's lowest type bit, as GetEvalTable and GetHashTable
// choose their tables; -1 for a code without a type bit.
constexpr int TypeIndexOf(int code) {
  for (int type = 0; type < 6; ++type)
    if (code & (Pawn << type)) return type;
  return -1;
}

constexpr HashKey (*pieceKeyTables[6])[SquareLimit] = {keyTables.pawnHashTable,   keyTables.knightHashTable,
                                                       keyTables.bishopHashTable, keyTables.rookHashTable,
                                                       keyTables.queenHashTable,  keyTables.kingHashTable};

// The evaluation and key tables of every code with a type bit, so that a piece's tables take one
// load; nullptr for the other codes.
struct PieceTables {
  const int16_t* eval[256];
  const HashKey* keys[256];
};

constexpr PieceTables MakePieceTables() {
  PieceTables t{};
  for (int code = 0; code < 256; ++code) {
    const int type = TypeIndexOf(code);
    t.eval[code] = type >= 0 ? weights.evalTables[type][code & 1] : nullptr;
    t.keys[code] = type >= 0 ? pieceKeyTables[type][code & 1] : nullptr;
  }
  return t;
}

constexpr PieceTables pieceTables = MakePieceTables();

// GetEvalTable and GetHashTable without a call for the code of a piece; any other code goes to
// them, and they report it.
inline const int16_t* EvalTable(PieceCode code) {
  const int16_t* table = pieceTables.eval[code];
  return table != nullptr ? table : GetEvalTable(code);
}

inline const HashKey* KeyTable(PieceCode code) {
  const HashKey* table = pieceTables.keys[code];
  return table != nullptr ? table : GetHashTable(code);
}

inline void XorKey(HashKey& key, const HashKey& word) {
  key.lo ^= word.lo;
  key.hi ^= word.hi;
}

inline void AddPositional(uint8_t colour, int delta) {
  position.positionalSum[colour] = static_cast<int16_t>(position.positionalSum[colour] + delta);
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
  const uint8_t slot = position.listSlot[s];
  ToggleOnMaps(position.pieceList[colour][slot].piece, squareMaps.bit[s]);
  const uint8_t last = --position.pieceCount[colour];
  position.pieceList[colour][slot] = position.pieceList[colour][last];
  position.listSlot[position.pieceList[colour][slot].square] = slot;
}

// Puts a restored piece at the end of its colour's list.
inline void AppendToList(uint8_t colour, Square s, PieceCode piece) {
  const uint8_t slot = position.pieceCount[colour];
  ToggleOnMaps(piece, squareMaps.bit[s]);
  position.pieceList[colour][slot] = {s, piece};
  position.listSlot[s] = slot;
  position.pieceCount[colour] = static_cast<uint8_t>(slot + 1);
}

// Moves a castling rook's cell, list entry and slot from one square to another.
inline void ShiftRook(uint8_t colour, Square from, Square to) {
  ToggleOnMaps(position.board[from], squareMaps.bit[from] | squareMaps.bit[to]);
  position.board[to] = position.board[from];
  position.board[from] = 0;
  position.pieceList[colour][position.listSlot[from]].square = to;
  position.listSlot[to] = position.listSlot[from];
  position.listSlot[from] = 0;
}


}  // namespace

void MakeMove(const Move& move) {
  // The history has HistoryPlies entries and the move writes entry gamePly + 1. Callers keep the
  // game plus the search line below that; this guard only makes sure nothing is written beyond
  // the arrays: the move is then not made at all.
  if (history.gamePly + 1 >= HistoryPlies) return;
  // A copy, and the new key and rights in locals: the byte stores below (cells, slots) may alias
  // anything, and would make the compiler read them back from memory after each one.
  const Move m = move;

  history.lastMoveTo = m.to;
  if (history.storedPlies > history.gamePly && SameMove(history.moveHistory[history.gamePly], m)) {
    // Replaying the stored line: its text and continuation stay.
    ++history.gamePly;
  } else {
    if (history.deferTexts) {
      const uint8_t side = position.sideToMove;
      history.captureMark = history.deferredMark[side];
      history.pendingText[history.gamePly] = static_cast<uint16_t>(position.board[m.from] | side << 8 | PendingBit);
    } else {
      WriteMoveText(m, history.moveText[history.gamePly]);  // also sets captureMark
    }
    history.moveHistory[history.gamePly] = m;
    ++history.gamePly;
    history.storedPlies = history.gamePly;
  }

  const uint16_t n = history.gamePly;
  const uint8_t b = position.sideToMove;
  const uint8_t o = Opponent(b);
  const PieceCode p = position.board[m.from];
  HashKey key = history.hashKeys[n - 1];
  uint8_t rights = history.castlingRights[n - 1];
  history.lastIrreversible[n] = history.lastIrreversible[n - 1];

  if ((p & Pawn) || m.captured != 0) history.lastIrreversible[n] = static_cast<int16_t>(n);

  const int16_t* moverTable = EvalTable(p);
  AddPositional(b, moverTable[m.to] - moverTable[m.from]);

  const HashKey* moverKeys = KeyTable(p);
  XorKey(key, moverKeys[m.from]);
  XorKey(key, moverKeys[m.to]);

  if (rights != 0) {
    if (m.from == h1 || m.to == h1)
      DropRight(rights, ShortCastleRight(White), key, keyTables.castlingHashTable[White][0]);
    if (m.from == a1 || m.to == a1)
      DropRight(rights, LongCastleRight(White), key, keyTables.castlingHashTable[White][1]);
    if (m.from == h8 || m.to == h8)
      DropRight(rights, ShortCastleRight(Black), key, keyTables.castlingHashTable[Black][0]);
    if (m.from == a8 || m.to == a8)
      DropRight(rights, LongCastleRight(Black), key, keyTables.castlingHashTable[Black][1]);
  }

  if (p & King) {
    position.kingSquare[b] = m.to;
    DropRight(rights, ShortCastleRight(b), key, keyTables.castlingHashTable[b][0]);
    DropRight(rights, LongCastleRight(b), key, keyTables.castlingHashTable[b][1]);
  }

  if (m.kind & EnPassant) {
    const Square v = tables.pawnPushes[o][m.to].one;
    position.material[o] -= weights.pieceValue[position.board[v]];
    RemoveFromList(o, v);
    position.board[v] = 0;
    const PieceCode victim = static_cast<PieceCode>(o | Pawn);
    AddPositional(o, -EvalTable(victim)[v]);
    XorKey(key, KeyTable(victim)[v]);
  } else if (m.kind & Capture) {
    const PieceCode victim = position.board[m.to];
    position.material[o] -= weights.pieceValue[victim];
    RemoveFromList(o, m.to);
    // Only an edited position lets a king be taken; the side then has no king square, so no
    // attack test or evasion works from the square of the piece that took it.
    if (victim & King) position.kingSquare[o] = 0;
    AddPositional(o, -(EvalTable(victim)[m.to] + weights.captureTerm));
    BookPositional(o, -weights.captureTerm);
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
    const int bonus = static_cast<int16_t>(isShort ? weights.castleBonus : weights.castleBonus / 2);
    AddPositional(b, bonus - rookTable[home] + rookTable[target]);
    BookPositional(b, bonus);
    XorKey(key, rookKeys[target]);
    XorKey(key, rookKeys[home]);
  }

  if (m.kind & Promotion) {
    position.material[b] -= weights.pieceValue[p];
    ToggleOnMaps(p, squareMaps.bit[m.from]);
    ToggleOnMaps(m.promotion, squareMaps.bit[m.from]);
    position.board[m.from] = m.promotion;
    position.material[b] += weights.pieceValue[m.promotion];
    position.pieceList[b][position.listSlot[m.from]].piece = m.promotion;
    const PieceCode pawn = static_cast<PieceCode>(b | Pawn);
    AddPositional(b, EvalTable(m.promotion)[m.to] - EvalTable(pawn)[m.to]);
    XorKey(key, KeyTable(m.promotion)[m.to]);
    XorKey(key, KeyTable(pawn)[m.to]);
  }

  ToggleOnMaps(position.board[m.from], squareMaps.bit[m.from] | squareMaps.bit[m.to]);
  position.board[m.to] = position.board[m.from];
  position.board[m.from] = 0;
  position.pieceList[b][position.listSlot[m.from]].square = m.to;
  position.listSlot[m.to] = position.listSlot[m.from];
  position.listSlot[m.from] = 0;

  if (m.kind & DoublePush) {
    history.enPassantSquare[n] = tables.pawnPushes[b][m.from].one;
    XorKey(key, keyTables.enPassantHashTable[FileOf(m.from)]);
  } else {
    history.enPassantSquare[n] = NoEnPassant;
  }
  if (history.enPassantSquare[n - 1] != NoEnPassant)
    XorKey(key, keyTables.enPassantHashTable[FileOf(history.enPassantSquare[n - 1])]);

  XorKey(key, keyTables.movedHash);
  history.hashKeys[n] = key;
  history.castlingRights[n] = rights;
  position.sideToMove = o;
  assert(IsPositionConsistent());
}

void UnmakeMove() {
  if (history.gamePly == 0) return;  // nothing to take back
  --history.gamePly;
  const uint16_t q = history.gamePly;
  const Move m = history.moveHistory[q];
  history.lastMoveTo = q > 0 ? history.moveHistory[q - 1].to : 0;
  // The mover is the colour of the piece on the target square, not simply the other side: "go"
  // and "analyze" with startWithBlack hand the move to Black without touching the history, so
  // Black may have made two moves in a row.
  position.sideToMove = position.board[m.to] & 1;
  const uint8_t b = position.sideToMove;
  const uint8_t o = Opponent(b);

  ToggleOnMaps(position.board[m.to], squareMaps.bit[m.from] | squareMaps.bit[m.to]);
  position.pieceList[b][position.listSlot[m.to]].square = m.from;
  position.listSlot[m.from] = position.listSlot[m.to];
  position.board[m.from] = position.board[m.to];
  position.listSlot[m.to] = 0;
  position.board[m.to] = 0;

  if (position.board[m.from] & King) position.kingSquare[b] = m.from;

  if (m.kind & Promotion) {
    const PieceCode promoted = position.board[m.from];
    const PieceCode pawn = static_cast<PieceCode>(b | Pawn);
    position.material[b] += weights.pieceValue[pawn] - weights.pieceValue[promoted];
    ToggleOnMaps(promoted, squareMaps.bit[m.from]);
    ToggleOnMaps(pawn, squareMaps.bit[m.from]);
    position.board[m.from] = pawn;
    position.pieceList[b][position.listSlot[m.from]].piece = pawn;
    AddPositional(b, -(EvalTable(promoted)[m.to] - EvalTable(pawn)[m.to]));
  }

  if (m.kind & (CastleShort | CastleLong)) {
    const int16_t* rookTable = EvalTable(static_cast<PieceCode>(b | Rook));
    const bool isShort = (m.kind & CastleShort) != 0;
    const Square home = isShort ? ShortRookHome(b) : LongRookHome(b);
    const Square target = isShort ? ShortRookTarget(b) : LongRookTarget(b);
    ShiftRook(b, target, home);
    const int bonus = static_cast<int16_t>(isShort ? weights.castleBonus : weights.castleBonus / 2);
    AddPositional(b, -(bonus - rookTable[home] + rookTable[target]));
    BookPositional(b, -bonus);
  }

  if (m.kind & EnPassant) {
    const Square v = tables.pawnPushes[o][m.to].one;
    position.material[o] += weights.pieceValue[m.captured];
    AppendToList(o, v, m.captured);
    position.board[v] = m.captured;
    AddPositional(o, EvalTable(static_cast<PieceCode>(o | Pawn))[v]);
  } else if (m.kind & Capture) {
    position.material[o] += weights.pieceValue[m.captured];
    AppendToList(o, m.to, m.captured);
    position.board[m.to] = m.captured;
    if (m.captured & King) position.kingSquare[o] = m.to;
    AddPositional(o, EvalTable(m.captured)[m.to] + weights.captureTerm);
    BookPositional(o, weights.captureTerm);
  }

  const int16_t* moverTable = EvalTable(position.board[m.from]);
  AddPositional(b, moverTable[m.from] - moverTable[m.to]);
  assert(IsPositionConsistent());
}

void DeferMoveTexts() {
  history.deferTexts = true;
  history.deferredFrom = history.gamePly;
  history.deferredSides = notation.textSides;
  for (int side = Black; side <= White; ++side)
    history.deferredMark[side] = notation.textSides.computerSide == side && !notation.textSides.forceMode ? 'x' : '-';
}

void WritePendingMoveTexts() {
  history.deferTexts = false;
  for (int ply = history.deferredFrom; ply < HistoryPlies; ++ply) {
    const uint16_t pending = history.pendingText[ply];
    if (!(pending & PendingBit)) continue;
    const TextSource source =
        SourceOf(static_cast<PieceCode>(pending & 255), static_cast<uint8_t>(pending >> 8 & 1), history.deferredSides);
    WriteMoveTextFrom(history.moveHistory[ply], source, history.moveText[ply]);
    history.pendingText[ply] = 0;
  }
}

int IsRepetitionOrFifty() {
  const int p = history.gamePly;
  const int m = history.lastIrreversible[p];
  if (p - m >= 100) return 1;
  const HashKey& current = history.hashKeys[p];
  const int first = m > 0 ? m : 0;  // the history starts at ply 0 whatever the half-move clock
  for (int i = p - 2; i >= first; i -= 2)
    if (history.hashKeys[i].lo == current.lo && history.hashKeys[i].hi == current.hi) return 1;
  return 0;
}

}  // namespace board
