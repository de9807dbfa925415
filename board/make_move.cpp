// Playing and taking back moves incrementally, and the draw test by repetition and by the
// hundred-ply rule. Both run at every search node: plain stores and exclusive-ors only.
#include "board/make_move.h"

#include <cstring>

#include "board/board.h"
#include "board/keys.h"
#include "board/notation.h"
#include "board/position_check.h"
#include "board/square_maps.h"
#include "board/weights.h"

namespace board {

namespace {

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

inline void XorKey(HashKey& key, const HashKey& word) {
  key.lo ^= word.lo;
  key.hi ^= word.hi;
}

inline void AddPositional(uint8_t colour, int delta) {
  position.positionalSum[colour] = static_cast<int16_t>(position.positionalSum[colour] + delta);
}

// The tables a move reads by piece code and by square, in one object so that one base address
// reaches them all: the evaluation table and key row of every code with a type bit (nullptr for
// the other codes), the castling rights a move keeps by its mover and by its squares, and the
// square sets' bits.
struct PieceTables {
  const int16_t* eval[256];
  const HashKey* keys[256];
  uint8_t keptByMover[256];
  uint8_t keptBySquare[BoardCells];
  SquareMap bit[BoardCells];  // squareMaps.bit
};

constexpr PieceTables MakePieceTables() {
  PieceTables t{};
  for (int code = 0; code < 256; ++code) {
    const int type = TypeIndexOf(code);
    t.eval[code] = type >= 0 ? weights.evalTables[type][code & 1] : nullptr;
    t.keys[code] = keyRowsByCode.rows[code];
    // A king's move drops both rights of its colour.
    t.keptByMover[code] = (code & King) ? static_cast<uint8_t>(~(ShortCastleRight(code & 1) | LongCastleRight(code & 1)))
                                        : static_cast<uint8_t>(0xff);
  }
  // A move from or to a rook's home square drops that square's right.
  for (int s = 0; s < BoardCells; ++s) t.keptBySquare[s] = 0xff;
  t.keptBySquare[h1] = static_cast<uint8_t>(0xff & ~ShortCastleRight(White));
  t.keptBySquare[a1] = static_cast<uint8_t>(0xff & ~LongCastleRight(White));
  t.keptBySquare[h8] = static_cast<uint8_t>(0xff & ~ShortCastleRight(Black));
  t.keptBySquare[a8] = static_cast<uint8_t>(0xff & ~LongCastleRight(Black));
  for (int s = 0; s < BoardCells; ++s) t.bit[s] = squareMaps.bit[s];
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


// Takes the piece on s (piece, as the cell holds it) out of its colour's list: the last live
// entry fills its slot.
inline void RemoveFromList(uint8_t colour, Square s, PieceCode piece) {
  const uint8_t slot = position.listSlot[s];
  ToggleOnMaps(piece, pieceTables.bit[s]);
  const uint8_t last = --position.pieceCount[colour];
  position.pieceList[colour][slot] = position.pieceList[colour][last];
  position.listSlot[position.pieceList[colour][slot].square] = slot;
}

// Puts a restored piece at the end of its colour's list.
inline void AppendToList(uint8_t colour, Square s, PieceCode piece) {
  const uint8_t slot = position.pieceCount[colour];
  ToggleOnMaps(piece, pieceTables.bit[s]);
  position.pieceList[colour][slot] = {s, piece};
  position.listSlot[s] = slot;
  position.pieceCount[colour] = static_cast<uint8_t>(slot + 1);
}

// Moves a castling rook's cell, list entry and slot from one square to another.
inline void ShiftRook(uint8_t colour, Square from, Square to) {
  ToggleOnMaps(position.board[from], pieceTables.bit[from] | pieceTables.bit[to]);
  position.board[to] = position.board[from];
  position.board[from] = 0;
  position.pieceList[colour][position.listSlot[from]].square = to;
  position.listSlot[to] = position.listSlot[from];
  position.listSlot[from] = 0;
}



// SameMove as two word comparisons, the squares first (where replayed and new moves mostly
// differ); the padding byte is cut off.
inline bool SameBits(const Move& a, const Move& b) {
  static_assert(sizeof(Move) == 8);
  uint32_t squaresA, squaresB, restA, restB;
  std::memcpy(&squaresA, &a, 4);
  std::memcpy(&squaresB, &b, 4);
  if (squaresA != squaresB) return false;
  std::memcpy(&restA, reinterpret_cast<const char*>(&a) + 4, 4);
  std::memcpy(&restB, reinterpret_cast<const char*>(&b) + 4, 4);
  return ((restA ^ restB) & 0x00ff'ffffu) == 0;
}

// Takes the piece on the to-square off the board (not en passant) and returns its key. Known:
// the caller has seen that the victim's code has its tables.
template <bool Known = false>
inline HashKey TakeVictim(const Move& m, uint8_t o) {
  const PieceCode victim = position.board[m.to];
  AddPositional(o, -((Known ? pieceTables.eval[victim] : EvalTable(victim))[m.to] + weights.captureTerm));
  BookPositional(o, -weights.captureTerm);
  // Only an edited position lets a king be taken; the side then has no king square, so no
  // attack test or evasion works from the square of the piece that took it.
  if (victim & King) position.kingSquare[o] = 0;
  position.material[o] -= weights.pieceValue[victim];
  RemoveFromList(o, m.to, victim);
  return (Known ? pieceTables.keys[victim] : KeyTable(victim))[m.to];
}

// Puts the piece taken back on the to-square (not en passant). Known as for TakeVictim.
template <bool Known = false>
inline void RestoreVictim(const Move& m, uint8_t o) {
  position.material[o] += weights.pieceValue[m.captured];
  AppendToList(o, m.to, m.captured);
  position.board[m.to] = m.captured;
  if (m.captured & King) position.kingSquare[o] = m.to;
  AddPositional(o, (Known ? pieceTables.eval[m.captured] : EvalTable(m.captured))[m.to] + weights.captureTerm);
  BookPositional(o, weights.captureTerm);
}

// What MakeMove does besides moving the piece and taking a piece on its to-square, out of line so
// the common moves keep their locals in registers: the pawn taken en passant, the castling rook
// moved, the promoted pawn replaced on its square. Returns the change of the position key.
[[gnu::noinline]] HashKey MakeSpecialPart(const Move& m, uint8_t b, PieceCode p) {
  const uint8_t o = Opponent(b);
  HashKey key{};
  if (m.kind & EnPassant) {
    const Square v = tables.pawnPushes[o][m.to].one;
    const PieceCode victim = static_cast<PieceCode>(o | Pawn);
    const PieceCode taken = position.board[v];
    position.material[o] -= weights.pieceValue[taken];
    RemoveFromList(o, v, taken);
    position.board[v] = 0;
    AddPositional(o, -EvalTable(victim)[v]);
    XorKey(key, KeyTable(victim)[v]);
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
    ToggleOnMaps(p, pieceTables.bit[m.from]);
    ToggleOnMaps(m.promotion, pieceTables.bit[m.from]);
    position.board[m.from] = m.promotion;
    position.material[b] += weights.pieceValue[m.promotion];
    position.pieceList[b][position.listSlot[m.from]].piece = m.promotion;
    const PieceCode pawn = static_cast<PieceCode>(b | Pawn);
    AddPositional(b, EvalTable(m.promotion)[m.to] - EvalTable(pawn)[m.to]);
    XorKey(key, KeyTable(m.promotion)[m.to]);
    XorKey(key, KeyTable(pawn)[m.to]);
  }
  return key;
}

// UnmakeMove's part of the same, after the piece and its positional step are back.
[[gnu::noinline]] void UnmakeSpecialPart(const Move& m, uint8_t b) {
  const uint8_t o = Opponent(b);
  if (m.kind & Promotion) {
    const PieceCode promoted = position.board[m.from];
    const PieceCode pawn = static_cast<PieceCode>(b | Pawn);
    position.material[b] += weights.pieceValue[pawn] - weights.pieceValue[promoted];
    ToggleOnMaps(promoted, pieceTables.bit[m.from]);
    ToggleOnMaps(pawn, pieceTables.bit[m.from]);
    position.board[m.from] = pawn;
    position.pieceList[b][position.listSlot[m.from]].piece = pawn;
    // UnmakeMove gave back the promoted piece's term on the to-square, and took the one on the
    // from-square: a pawn's stands there instead (the sums wrap at 16 bits, so order does not matter).
    AddPositional(b, EvalTable(pawn)[m.from] - EvalTable(promoted)[m.from]);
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
  }
}

[[gnu::noinline]] void MakeGeneralMove(const Move& move);
[[gnu::noinline]] void UnmakeGeneralMove(uint16_t q);

// The ways of MakeMoveAs and UnmakeMoveAs: any move (General); while the texts are deferred, a
// quiet move of a piece (Quiet) or a capture of a piece by a piece, neither en passant nor a
// promotion (PlainCapture). Neither of the last two makes a call, and the quiet move's way is
// inlined into MakeMove, so its locals stay in registers the caller does not expect kept.
enum class Way { Quiet, PlainCapture, General };

// The piece moved (the one on the from-square) goes to the to-square; the other side moves next.
inline void ShiftPiece(const Move& m, PieceCode moved, uint8_t b) {
  const uint8_t slot = position.listSlot[m.from];
  ToggleOnMaps(moved, pieceTables.bit[m.from] | pieceTables.bit[m.to]);
  position.pieceList[b][slot].square = m.to;
  position.board[m.to] = moved;
  position.board[m.from] = 0;
  position.listSlot[m.to] = slot;
  position.sideToMove = Opponent(b);
}

template <Way W>
inline void MakeMoveAs(const Move& move) {
  constexpr bool General = W == Way::General;
  // A copy, and the history written before the cells and slots: their byte stores may alias
  // anything, and would make the compiler read values back from memory after each one.
  const Move m = move;
  const uint8_t b = position.sideToMove;
  const PieceCode p = position.board[m.from];
  // A quiet move's piece, and a plain capture's victim and piece, move first, so that their values
  // are dead before the history's are read (which are read from memory after the byte stores
  // anyway); only the change of the key they make is kept for later.
  [[maybe_unused]] HashKey moveKey{};
  if constexpr (!General) {
    const int16_t* moverTable = pieceTables.eval[p];
    const HashKey* moverKeys = pieceTables.keys[p];
    // The key row is read before the sum's store, which the compiler cannot tell apart from it.
    moveKey = moverKeys[m.from];
    XorKey(moveKey, moverKeys[m.to]);
    AddPositional(b, moverTable[m.to] - moverTable[m.from]);
    if (p & King) position.kingSquare[b] = m.to;
    if constexpr (W == Way::PlainCapture) XorKey(moveKey, TakeVictim<true>(m, Opponent(b)));
    ShiftPiece(m, p, b);
  }

  // The ply is read only now: read before, it waited through the piece's move on the stack.
  const uint16_t n = static_cast<uint16_t>(history.gamePly + 1);
  if (!SameBits(history.moveHistory[n - 1], move) || history.storedPlies < n) {
    if (!General || history.deferTexts) {
      // The text is written when the deferral ends; only the lowest such ply is kept.
      if (n - 1 < history.firstDeferred) history.firstDeferred = static_cast<uint16_t>(n - 1);
    } else {
      WriteMoveText(m, history.moveText[n - 1]);  // also sets captureMark
    }
    std::memcpy(&history.moveHistory[n - 1], &move, sizeof(Move));
    // This entry and the two of the new ply below are stored only when they change: deep in a
    // tree (at perft's leaves above all) the ply's entries mostly hold the values already, and a
    // load and a settled branch cost less than a store.
    if (history.storedPlies != n) history.storedPlies = n;
  }
  // else: replaying the stored line, whose texts and continuation stay.
  history.gamePly = n;

  HashKey key = history.hashKeys[n - 1];
  [[maybe_unused]] const int16_t* moverTable = pieceTables.eval[p];
  if constexpr (General) {
    // Both tables, with one test for a code that is no piece (GetEvalTable and GetHashTable then
    // report it, in that order as always).
    const HashKey* moverKeys = pieceTables.keys[p];
    if (moverTable == nullptr) {
      moverTable = GetEvalTable(p);
      moverKeys = GetHashTable(p);
    }
    XorKey(key, moverKeys[m.from]);
    XorKey(key, moverKeys[m.to]);
  } else {
    XorKey(key, moveKey);
  }
  XorKey(key, keyTables.movedHash);
  // Rights lost by a move from or to a rook's home square, or by the king's move.
  // Without rights left (most of a game) nothing is looked up.
  uint8_t rights = history.castlingRights[n - 1];
  if (rights != 0) {
    const uint8_t left = rights & pieceTables.keptBySquare[m.from] & pieceTables.keptBySquare[m.to] & pieceTables.keptByMover[p];
    if (left != rights) XorKey(key, keyTables.rightsHash[rights ^ left]);  // the dropped rights' keys
    rights = left;
  }
  if (history.castlingRights[n] != rights) history.castlingRights[n] = rights;
  if (const Square previous = history.enPassantSquare[n - 1]; previous != NoEnPassant)
    XorKey(key, keyTables.enPassantHashTable[FileOf(previous)]);
  if (W != Way::PlainCapture && (m.kind & DoublePush)) {
    history.enPassantSquare[n] = tables.pawnPushes[b][m.from].one;
    XorKey(key, keyTables.enPassantHashTable[FileOf(m.from)]);
  } else {
    if (history.enPassantSquare[n] != NoEnPassant) history.enPassantSquare[n] = NoEnPassant;
  }
  // A quiet move takes nothing (its captured field is empty): only a pawn's move is irreversible.
  // A plain capture always is.
  if constexpr (W == Way::PlainCapture) {
    history.lastIrreversible[n] = static_cast<int16_t>(n);
  } else {
    const int16_t lastIrreversible = history.lastIrreversible[n - 1];
    const bool irreversible = W != Way::Quiet ? ((p & Pawn) | m.captured) != 0 : (p & Pawn) != 0;
    history.lastIrreversible[n] = irreversible ? static_cast<int16_t>(n) : lastIrreversible;
  }

  if constexpr (General) {
    AddPositional(b, moverTable[m.to] - moverTable[m.from]);
    if (p & King) position.kingSquare[b] = m.to;
    if ((m.kind & (Capture | EnPassant)) == Capture) XorKey(key, TakeVictim(m, Opponent(b)));
    if (m.kind & (EnPassant | CastleShort | CastleLong | Promotion)) XorKey(key, MakeSpecialPart(m, b, p));
  }
  history.hashKeys[n] = key;

  // The piece on the from-square (the new one after a promotion) goes to the to-square.
  if constexpr (General) ShiftPiece(m, position.board[m.from], b);
}

// UnmakeMove in the ways of MakeMoveAs.
template <Way W>
inline void UnmakeMoveAs(uint16_t q, const Move& m) {
  constexpr bool General = W == Way::General;
  history.gamePly = q;
  // The mover is the colour of the piece on the target square, not simply the other side: "go"
  // and "analyze" with startWithBlack hand the move to Black without touching the history, so
  // Black may have made two moves in a row. The quiet way is taken only when the two agree, so
  // it reads the colour from the side to move: the stores it indexes by colour then need not wait
  // for the cell, which the move has just written.
  const PieceCode moved = position.board[m.to];
  const uint8_t b = W == Way::Quiet ? Opponent(position.sideToMove) : moved & 1;
  const uint8_t slot = position.listSlot[m.to];
  // A quiet move's positional step goes first, so that its table is dead before the stores.
  if constexpr (W == Way::Quiet) {
    const int16_t* moverTable = pieceTables.eval[moved];
    AddPositional(b, moverTable[m.from] - moverTable[m.to]);
  }
  position.sideToMove = b;

  ToggleOnMaps(moved, pieceTables.bit[m.from] | pieceTables.bit[m.to]);
  position.pieceList[b][slot].square = m.from;
  position.listSlot[m.from] = slot;
  position.board[m.from] = moved;
  if (W != Way::PlainCapture) position.board[m.to] = 0;  // a victim comes back there

  if (moved & King) position.kingSquare[b] = m.from;
  if constexpr (W != Way::Quiet) {
    const int16_t* moverTable = pieceTables.eval[moved];
    if (General && moverTable == nullptr) moverTable = GetEvalTable(moved);
    AddPositional(b, moverTable[m.from] - moverTable[m.to]);
  }
  if constexpr (General) {
    if (m.kind & (EnPassant | CastleShort | CastleLong | Promotion)) UnmakeSpecialPart(m, b);
    if ((m.kind & (Capture | EnPassant)) == Capture) RestoreVictim(m, Opponent(b));
  } else if constexpr (W == Way::PlainCapture) {
    // The victim's side as the colour of its code, which its square sets take anyway (no move
    // takes a piece of its own side).
    RestoreVictim<true>(m, m.captured & 1);
  }
}


void MakeGeneralMove(const Move& move) { MakeMoveAs<Way::General>(move); }
void UnmakeGeneralMove(uint16_t q) {
  const Move m = history.moveHistory[q];
  UnmakeMoveAs<Way::General>(q, m);
}

// The moves besides the quiet ones of MakeMove's own way: a plain capture of a piece by a piece,
// made while the texts are deferred, takes its own way, any other move the general one.
[[gnu::noinline]] void MakeOtherMove(const Move& move) {
  if (move.kind == Capture && history.deferTexts && pieceTables.eval[position.board[move.from]] != nullptr &&
      pieceTables.eval[position.board[move.to]] != nullptr)
    MakeMoveAs<Way::PlainCapture>(move);
  else
    MakeGeneralMove(move);
}

[[gnu::noinline]] void UnmakeOtherMove(uint16_t q) {
  const Move m = history.moveHistory[q];
  if (m.kind == Capture && pieceTables.eval[position.board[m.to]] != nullptr && pieceTables.eval[m.captured] != nullptr)
    UnmakeMoveAs<Way::PlainCapture>(q, m);
  else
    UnmakeGeneralMove(q);
}


}  // namespace

// MakeMove and UnmakeMove stay out of line for WritePendingMoveTexts below, which calls them:
// inlined or split there, the compiler no longer keeps the quiet way inside MakeMove.
[[gnu::noinline]] void MakeMove(const Move& move) {
  // The history has HistoryPlies entries and the move writes entry gamePly + 1. Callers keep the
  // game plus the search line below that; this guard only makes sure nothing is written beyond
  // the arrays: the move is then not made at all.
  if (history.gamePly + 1 >= HistoryPlies) return;
  // A quiet move (a double step included) of a piece, made while the texts are deferred (the
  // common case of a search and of perft), takes the short way.
  if ((move.kind & ~DoublePush) == 0 && history.deferTexts && pieceTables.eval[position.board[move.from]] != nullptr)
    MakeMoveAs<Way::Quiet>(move);
  else
    MakeOtherMove(move);
  assert(IsPositionConsistent());
}

namespace {

// Takes back m, the move stored at ply q: a quiet move of a piece of the side not to move takes
// the short way, any other the ways UnmakeOtherMove chooses.
inline void TakeBack(uint16_t q, const Move& m) {
  const PieceCode moved = position.board[m.to];
  if ((m.kind & ~DoublePush) == 0 && pieceTables.eval[moved] != nullptr && (moved & 1) != position.sideToMove)
    UnmakeMoveAs<Way::Quiet>(q, m);
  else
    UnmakeOtherMove(q);
  assert(IsPositionConsistent());
}

}  // namespace

[[gnu::noinline]] void UnmakeMove() {
  if (history.gamePly == 0) return;  // nothing to take back
  const uint16_t q = static_cast<uint16_t>(history.gamePly - 1);
  TakeBack(q, history.moveHistory[q]);
}

void UnmakeMove(const Move& made) {
  if (history.gamePly == 0) return;  // nothing to take back
  const uint16_t q = static_cast<uint16_t>(history.gamePly - 1);
  assert(SameBits(history.moveHistory[q], made));
  TakeBack(q, made);
}

void DeferMoveTexts() {
  history.deferTexts = true;
  history.firstDeferred = HistoryPlies;
  history.deferredSides = notation.textSides;
  for (int side = Black; side <= White; ++side)
    history.deferredMark[side] = CaptureMarkFor(static_cast<uint8_t>(side), notation.textSides);
}

// The plies from firstDeferred to the end of the stored line were made anew while the texts were
// deferred (a later store at a lower ply cuts the line there, so none of them is older), and each
// was made from the position the line gives before it. So they are replayed from the lowest of
// them and the current ply: each text from the mover on the board and its colour, as MakeMove
// would have written it. The position is copied back afterwards (a replayed capture
// taken back would reorder the victim's list); the history's entries are rewritten with the same
// values and the ply is set back.
void WritePendingMoveTexts() {
  history.deferTexts = false;
  const uint16_t first = history.firstDeferred;
  history.firstDeferred = HistoryPlies;
  const uint16_t end = history.storedPlies;
  if (first >= end) return;
  const uint16_t current = history.gamePly;
  const Position saved = position;
  while (history.gamePly > first) UnmakeMove();
  while (history.gamePly < end) {
    const uint16_t ply = history.gamePly;
    const Move m = history.moveHistory[ply];
    // Deferred moves are generated for the side to move, so the mover's colour is the side that
    // was to move; where the line was handed to the other side ("go" with startWithBlack), hand
    // it over again.
    const PieceCode mover = position.board[m.from];
    const uint8_t side = mover & 1;
    SetSideToMove(side);
    if (ply >= first) {
      WriteMoveTextFrom(m, SourceOf(mover, side, history.deferredSides), history.moveText[ply]);
      // The mark is computed when a text is built, so a deferred text sets it now.
      history.captureMark = history.deferredMark[side];
    }
    MakeMove(m);  // the stored move again: the line and its texts stay
    if (history.gamePly == ply) break;  // refused at the end of the history (the line never gets there)
  }
  while (history.gamePly > current) UnmakeMove();
  position = saved;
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
