// Playing and taking back moves, and the game history shared by the game and the search line.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "board/keys.h"
#include "board/notation.h"
#include "board/types.h"

namespace board {

constexpr int HistoryPlies = 1000;
// Plies of the history kept free for the search line: the game itself stops accepting moves
// at GamePlyLimit, so a search from any game position always has room.
constexpr int SearchReserve = 200;
constexpr int GamePlyLimit = HistoryPlies - SearchReserve;
// The search makes no move from a ply at or beyond this one, so the history never overflows.
constexpr int SearchPlyLimit = HistoryPlies - 2;

// The game and the search line, ply by ply.
struct History {
  uint16_t gamePly = 0;
  uint16_t storedPlies = 0;
  uint16_t firstDeferred = HistoryPlies;  // see deferTexts below
  HashKey hashKeys[HistoryPlies]{};
  uint8_t castlingRights[HistoryPlies]{};  // 1 White short, 2 White long, 4 Black short, 8 Black long
  Square enPassantSquare[HistoryPlies] = {NoEnPassant};
  // Ply of the last capture or pawn move; negative before the first one when a set-up position
  // brings a half-move clock (ply 0 then lies that many plies after it).
  int16_t lastIrreversible[HistoryPlies]{};
  Move moveHistory[HistoryPlies]{};
  MoveText moveText[HistoryPlies]{};
  // While a search defers the texts, a move made stores no text: it only lowers firstDeferred to
  // its ply. Every ply of the stored line from there was stored anew while deferred, and no other
  // ply of it; WritePendingMoveTexts replays them and writes their texts as MakeMove would have,
  // with the sides as they were when the deferral began. HistoryPlies: none.
  bool deferTexts = false;
  TextSides deferredSides{};
  char deferredMark[2] = {'-', '-'};  // captureMark as WriteMoveText sets it, by side to move
  char captureMark = '-';
  // Ply of the running search's root (the search driver sets it; mate distances count from it).
  uint16_t startPly = 0;
};
extern thread_local constinit History history;

// The to-square of the move that led to the current ply (0 at ply 0): the recapture square of the
// move ordering. Read from the stored line, so no move writes it separately; the ply is read
// first and the move's square selected without a branch.
inline Square LastMoveTo() {
  const uint16_t ply = history.gamePly;
  const Square to = history.moveHistory[ply > 0 ? ply - 1 : 0].to;
  return ply > 0 ? to : Square{0};
}

// Both check the position they leave in builds with assertions (IsPositionConsistent); a move
// refused at the end of the history, or a take-back at ply 0, leaves it untouched and unchecked.
void MakeMove(const Move& m);
void UnmakeMove();
// The same for a caller that holds the last move made (it must be that move): the squares are
// then known before the history is read, so the take-back's stores need not wait for it.
void UnmakeMove(const Move& made);
// The search line's texts are read only after the search (taking moves back prints them), so a
// search defers them between these two calls.
void DeferMoveTexts();
void WritePendingMoveTexts();
int IsRepetitionOrFifty();
// The low word of the key MakeMove(m) would give, for a prefetch of the child's table slot: the
// mover, the piece taken on the to-square and the en-passant files that lapse and begin.
// Castling rights, promotions and the pawn taken en passant are left out, so the word is wrong
// for those moves (a wasted prefetch, nothing else). The part shared by all moves of the
// position (the key, the side's flip, the lapsing en-passant file) is LikelyKeyLoBase, so a
// caller guessing for a whole list reads it once.
inline uint32_t LikelyKeyLoBase() {
  const uint16_t ply = history.gamePly;
  uint32_t lo = history.hashKeys[ply].lo ^ keyTables.movedHash.lo;
  if (const Square previous = history.enPassantSquare[ply]; previous != NoEnPassant)
    lo ^= keyTables.enPassantHashTable[FileOf(previous)].lo;
  return lo;
}

inline uint32_t LikelyKeyLoAfter(const Move& m, uint32_t base) {
  const HashKey* moverKeys = keyRowsByCode.rows[position.board[m.from]];
  if (moverKeys == nullptr) return 0;
  uint32_t lo = base ^ moverKeys[m.from].lo ^ moverKeys[m.to].lo;
  if (const HashKey* victimKeys = keyRowsByCode.rows[position.board[m.to]]) lo ^= victimKeys[m.to].lo;
  if (m.kind & DoublePush) lo ^= keyTables.enPassantHashTable[FileOf(m.from)].lo;
  return lo;
}

inline uint32_t LikelyKeyLoAfter(const Move& m) { return LikelyKeyLoAfter(m, LikelyKeyLoBase()); }

// The source of m on the board as it stands (the move not yet made), as SourceOf gives it; sets
// captureMark as WriteMoveText does.
inline TextSource ReadTextSource(const Move& m) {
  history.captureMark = CaptureMarkFor(position.sideToMove, notation.textSides);
  return SourceOf(position.board[m.from], position.sideToMove, notation.textSides);
}

}  // namespace board
