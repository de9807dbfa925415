// What happens around a search: the endgame switch, the pre-search census, the build of the
// evaluation tables, the recompute of the positional sums and the static evaluation.
#pragma once
#include <cstdint>

#include "board/board.h"

namespace eval {

// What the pre-search censuses have found so far in the process.
struct CensusFlags {
  bool pawnsDoubled = false;   // the pawn value settings have been doubled once
  bool bareKing[2]{};          // the colour had only its king at some census
  bool kingAndPawnsOnly[2]{};  // the colour had pawns and no other piece at some census
};
extern thread_local constinit CensusFlags censusFlags;

// Both material totals at most 5000, the switch not yet made and no analysis running.
bool EndgameSwitchDue(bool analysing);
// Sets endgameReached and prints the one-time notice.
void ApplyEndgameSwitch();

// What the census finds for the game's end: in the endgame, no more than one minor piece left
// (a draw to claim where claims are on); or two pieces that cannot win (a futile position).
struct DrawFlags {
  bool insufficientMaterial = false;
  bool futilePosition = false;
};

// Runs before every search for the engine's move: counts the pieces, sets the material flags,
// doubles a lone pawn's value, adjusts the bonus flags, finds the draw flags, refills pieceValue
// and rescales the source tables.
DrawFlags PreSearchEvaluation();
// Rebuilds the twelve evaluation tables from the source tables, then the positional sums.
void BuildEvalTables();
void RecomputePositionalSums();
// Positional sum plus material of the side to move, minus the same of the other side. Inline:
// the capture search evaluates most of its nodes. Taken for White and turned for Black, so it
// reads fixed addresses instead of indexing by side.
inline int16_t StaticEvaluation() {
  using board::Black;
  using board::White;
  const int16_t forWhite = static_cast<int16_t>(board::position.positionalSum[White] + board::position.material[White] -
                                                board::position.positionalSum[Black] - board::position.material[Black]);
  return (board::position.sideToMove & 1) == White ? forWhite : static_cast<int16_t>(-forWhite);
}

}  // namespace eval
