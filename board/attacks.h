// Attack tests, the check and pin analysis of the side to move, and the fast test for a position
// without any legal move.
#pragma once
#include <bit>
#include <cstdint>

#include "board/board.h"
#include "board/square_maps.h"
#include "board/types.h"

namespace board {

struct Checker {
  Square square;
  int16_t direction;  // step from the king towards a sliding checker; 0 for a knight or pawn
};

// The pieces of one colour gathered for a series of attack tests on an unchanged position: the
// squares of all of them (the tests take the squares of each kind from the position's sets).
struct AttackerSet {
  SquareMap map = 0;
};

// What FindChecksAndPins leaves, valid for sideToMove right after it (HasNoLegalMove and
// GenerateMoves call it).
struct CheckAnalysis {
  uint8_t checkCount = 0;  // pieces giving check; may exceed 2 only in edited positions
  Checker checkers[2]{};   // the first two checkers in the order found
  // Step from the king towards a pinned piece of the side to move, 0 on every other playing
  // square. One byte a cell, aligned, so cells 32 to 159 (all playing squares) are cleared with a
  // few wide stores.
  alignas(64) int8_t pinDirection[BoardCells]{};
  // The squares of the pinned pieces (the cells with a pin direction), as a set.
  SquareMap pinned = 0;
  // The opponent's pieces, gathered for attack tests on the same position.
  AttackerSet enemyAttackers{};
  // How many evasions HasNoLegalMove wrote aside for this analysis (KeepEvasions), -1 when none
  // are kept: the evasion generation on the same analysis copies them.
  int16_t keptEvasions = -1;
};
extern thread_local constinit CheckAnalysis checks;

// The lines along which a slider reaches a target when nothing stands between. raysTo, indexed
// by (the slider's square - the target) + BoardCells: bit d for the direction d of diagonalRays
// from the target, bit 4 + d for straightRays. raysOf, indexed by piece code: the bits its kind
// moves along.
struct LineTable {
  uint8_t raysTo[2 * BoardCells];
  uint8_t raysOf[256];
};

// By the bits of two squares: the squares strictly between them when they share a line, else 0.
// The analysis reads the row of its king's square, mostly the same one node after node; the
// attack test and the evasions read the rows of the squares they look at.
struct BetweenTable {
  SquareMap squares[64][64];
  uint8_t ray[64][64];  // the index in SquareMapTables::ray of the ray from the first to the second
};

// By ray index of SquareMapTables::ray (diagonal directions 0..3, straight 4..7): the step along
// the ray, and the ray's bit in the order the checkers are reported in (diagonal direction d, then
// straight direction d, for d = 0..3, as bits 2d and 2d + 1).
struct RayScanTable {
  int16_t step[8];
  uint8_t bit[8];
};

// The three in one object, so the analysis reaches them from one base address (defined with the
// analysis; the evasions read the between table too).
struct AnalysisTables {
  BetweenTable between;
  LineTable lines;
  RayScanTable rayScan;
};
extern const AnalysisTables analysisTables;

// The bit index of a playing square, read from its bit (fewer instructions than computing it).
inline int BitIndex(Square s) { return std::countr_zero(squareMaps.bit[s]); }

constexpr PieceCode BishopOrQueen = Bishop | Queen;
constexpr PieceCode RookOrQueen = Rook | Queen;

// First occupied cell of a zero-terminated ray, 0 when the ray runs out first. The terminating 0
// names cell 0, a border cell, so the walk needs only the one test per step. A caller may read
// board[] of the result directly: cell 0 holds no piece of either colour.
inline Square FirstOccupied(const Square* ray) {
  while (position.board[*ray] == 0) ++ray;
  return *ray;
}

// A piece of the colour carrying any of the type bits in types (TypeMask for any piece).
constexpr bool IsPieceOf(PieceCode code, PieceCode types, uint8_t colour) {
  return (code & types) != 0 && (code & 1) == colour;
}

// A piece with this pin may move along step (either way).
constexpr bool MayMoveAlong(int pin, int step) { return pin == 0 || pin == step || pin == -step; }

// A king step onto an empty square on the line of a sliding checker, towards or away from it.
inline bool StepAlongCheckLine(int step) {
  const int a = checks.checkers[0].direction;
  const int b = checks.checkers[1].direction;
  return step == a || step == -a || step == b || step == -b;
}

// A king step straight away from a sliding checker.
inline bool StepAwayFromChecker(int step) {
  return step == -checks.checkers[0].direction || step == -checks.checkers[1].direction;
}

// Is the square attacked by a piece of byColour, as the cells stand: read from the cells alone,
// not from the square sets, so the self-check and the tests' brute-force oracle, which judge
// positions whose sets may disagree with the cells, get an answer independent of them.
bool IsAttacked(Square square, uint8_t byColour);
// IsAttacked with the pieces of byColour gathered beforehand: from the position's square sets,
// which stay as they were at the gathering, and the board as it stands (the callers lift the king
// of the other colour off its cell to test the squares it may step onto; no other cell may differ
// from the sets).
bool IsAttacked(Square square, uint8_t byColour, const AttackerSet& attackers);
// Fills checkCount, checkers and pinDirection for sideToMove, and enemyAttackers.
void FindChecksAndPins();
#ifndef NDEBUG
// Whether the last FindChecksAndPins analysed the position as it stands: the one at this ply with
// this key and side to move (it keeps them in builds with assertions, for the users' asserts).
bool ChecksAndPinsAreCurrent();
#endif
// Gathers the pieces of colour (from the position's square sets), for a series of attack tests on
// an unchanged position.
inline void GatherAttackers(uint8_t colour, AttackerSet& attackers) { attackers.map = position.colourMap[colour]; }

// True when the side to move has no legal move; leaves the check and pin information in place.
// Of the pin directions it clears only the cells the last analysis set (FindChecksAndPins clears
// every cell, values written there from outside included).
bool HasNoLegalMove();
// Can a piece other than the king move between the king and the sliding checker. Uses the
// analysis of FindChecksAndPins for this position (asserted), as does the next one.
bool CanBlockCheck(const Checker& checker);
// Has the pawn of the side to move on pawnSquare a legal capture, en passant included.
bool PawnCanCapture(Square pawnSquare);
// Has the king a legal diagonal step or castling. Expects the king lifted off the board by the
// caller; puts it back. Uses the analysis of FindChecksAndPins for this position. Both asserted.
bool KingHasDiagonalOrCastle();
// The first occupied square among the first n entries of a zero-terminated ray.
bool FirstPieceOnRay(int n, const Square* ray, Square& square, PieceCode& piece);
// With the pawns on pawnSquare and victimSquare lifted, does an enemy rook or queen see the king
// along its rank? (An en-passant capture that would expose the king.)
bool EnPassantExposesKing(Square pawnSquare, Square victimSquare);

}  // namespace board
