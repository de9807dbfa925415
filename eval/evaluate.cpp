// The endgame switch, the pre-search census, the evaluation-table build and the static evaluation.
#include "eval/evaluate.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/output.h"
#include "board/position_check.h"
#include "eval/values.h"

namespace eval {

// Each thread holds its own copy. The code below only raises these flags, so one set by an earlier
// census stays set after the material has changed.
thread_local constinit CensusFlags censusFlags;

namespace {

using board::Black;
using board::White;

constexpr uint32_t kEndgameMaterial = 5000;

// Census indices: the type index of TypeIndex for everything but the king.
enum CensusType { Pawns, Knights, Bishops, Rooks, Queens, CensusTypes };

// Kings are left out of both arrays, so a total of 0 means a bare king.
struct Census {
  int count[2][CensusTypes];
  int total[2];
};

Census TakeCensus() {
  Census c{};
  for (int rank = 1; rank <= 8; ++rank) {
    for (int file = 1; file <= 8; ++file) {
      const board::PieceCode code = board::position.board[board::SquareAt(file, rank)];
      if (code == 0 || code == board::OffBoard) continue;
      const int type = board::TypeIndex(code);
      if (type < 0 || type >= CensusTypes) continue;  // kings are not counted
      // The lowest bit of a piece code is its colour, which serves directly as the index.
      ++c.count[code & 1][type];
      ++c.total[code & 1];
    }
  }
  return c;
}

void SetMaterialFlags(const Census& c) {
  for (int colour = 0; colour < 2; ++colour) {
    const int* n = c.count[colour];
    if (c.total[colour] == 0) censusFlags.bareKing[colour] = true;
    // The test for more than zero keeps a bare king out, since 0 pawns would equal a total of 0.
    if (n[Pawns] > 0 && n[Pawns] == c.total[colour]) censusFlags.kingAndPawnsOnly[colour] = true;
  }
}

// The doubling changes the settings themselves, which last from search to search, so pawnsDoubled
// must block a second one: 80 becomes 160 once, not 320 at the next search. Both phases are
// doubled because the endgame switch may come later.
void DoubleLonePawn(const Census& c) {
  if (censusFlags.pawnsDoubled || c.count[Black][Pawns] + c.count[White][Pawns] != 1) return;
  censusFlags.pawnsDoubled = true;
  values.middleGameValues.pawn *= 2;
  values.endgameValues.pawn *= 2;
}

// A bonus gained from an imbalance stays on in later censuses until the engine no longer has the
// pair it rewards. With two rooks and no queen against a queen, rookBonus is set; when one rook
// goes, the last check clears it.
void SetBonusFlags(const Census& c) {
  const int* own = c.count[values.engineColour & 1];
  const int* other = c.count[(values.engineColour & 1) ^ 1];
  if (own[Queens] < other[Queens]) {
    if (own[Rooks] == 2) values.rookBonus = true;
    if (own[Bishops] == 2) values.bishopBonusDouble = true;
  }
  if (own[Bishops] < other[Bishops] && own[Rooks] == 2) values.rookBonus = true;
  if (own[Rooks] < other[Rooks] && own[Bishops] == 2) values.bishopBonus = true;
  if (own[Knights] < other[Knights] && own[Bishops] == 2) values.bishopBonus = true;
  if (values.bishopBonus && own[Bishops] < 2) {
    values.bishopBonus = false;
    values.bishopBonusDouble = false;
  }
  if (values.rookBonus && own[Rooks] < 2) values.rookBonus = false;
}

// The totals exclude kings. One piece or none before the endgame switch passes both tests and
// returns with no flag set, whereas the two-piece test ignores the phase.
DrawFlags FindDrawFlags(const Census& c) {
  DrawFlags flags;
  const int t = c.total[Black] + c.total[White];
  const int* w = c.count[White];
  const int* b = c.count[Black];
  if (values.endgameReached && t <= 1) {
    const bool minorOnly = w[Bishops] + b[Bishops] + w[Knights] + b[Knights] == 1;
    flags.insufficientMaterial = t == 0 || minorOnly;
    return flags;
  }
  if (t != 2) return flags;
  flags.futilePosition = b[Rooks] + w[Rooks] == 2 || w[Rooks] + b[Bishops] == 2 || w[Knights] + b[Knights] == 2 ||
                         w[Knights] == 2 || b[Knights] == 2;
  return flags;
}

// Square entry of source table id, summed in 16 bits with the given rank term.
int16_t Entry(SourceTableId id, board::Square s, int rankTerm = 0) {
  return static_cast<int16_t>(values.sourceTable[id][s] + rankTerm);
}

}  // namespace

// The casts make a negative total a huge unsigned number, which fails the test. Both sides must
// qualify: 5000 against 5001 is not yet due.
bool EndgameSwitchDue(bool analysing) {
  return !values.endgameReached && !analysing &&
         static_cast<uint32_t>(board::position.material[White]) <= kEndgameMaterial &&
         static_cast<uint32_t>(board::position.material[Black]) <= kEndgameMaterial;
}

// Only the phase flag changes here. Piece values and tables keep their old contents until
// PreSearchEvaluation and then BuildEvalTables have run.
void ApplyEndgameSwitch() {
  values.endgameReached = true;
  board::Note("\n[OrVanti] endgame reached\n");
}

// The order matters: a lone pawn must be doubled before InitPieceValues and the scaling read the
// pawn value. The rescaled source tables reach the static evaluation only through BuildEvalTables.
DrawFlags PreSearchEvaluation() {
  const Census census = TakeCensus();
  SetMaterialFlags(census);
  DoubleLonePawn(census);
  SetBonusFlags(census);
  board::weights.captureTerm = 40;
  const DrawFlags flags = FindDrawFlags(census);
  InitPieceValues();
  // The pawn value InitPieceValues has just used, not the one in force before this step.
  ScaleSourceTables(values.endgameReached ? values.endgameValues.pawn : values.middleGameValues.pawn);
  return flags;
}

// Clearing first leaves zero in the cells that are not squares of the board, as the loops fill
// only the 64 real ones.
void BuildEvalTables() {
  std::memset(board::weights.evalTables, 0, sizeof board::weights.evalTables);
  const bool endgame = values.endgameReached;
  for (int rank = 1; rank <= 8; ++rank) {
    for (int file = 1; file <= 8; ++file) {
      const board::Square s = board::SquareAt(file, rank);
      const int r6 = 6 * rank;
      // The rank term turns round with the phase. For a white pawn it falls in the middle game,
      // from 42 on rank 2 to 12 on rank 7, and rises from 12 to 42 in the endgame. Black's terms
      // mirror this.
      board::weights.evalTables[0][White][s] =
          endgame ? Entry(WhitePawnEnd, s, r6) : Entry(WhitePawnMiddle, s, 54 - r6);
      board::weights.evalTables[0][Black][s] =
          endgame ? Entry(BlackPawnEnd, s, 54 - r6) : Entry(BlackPawnMiddle, s, r6);
      board::weights.evalTables[1][White][s] = board::weights.evalTables[1][Black][s] = Entry(KnightTable, s);
      board::weights.evalTables[2][White][s] = Entry(WhiteBishopTable, s);
      board::weights.evalTables[2][Black][s] = Entry(BlackBishopTable, s);
      board::weights.evalTables[3][White][s] = Entry(WhiteRookTable, s);
      board::weights.evalTables[3][Black][s] = Entry(BlackRookTable, s);
      board::weights.evalTables[4][White][s] = Entry(WhiteQueenTable, s);
      board::weights.evalTables[4][Black][s] = Entry(BlackQueenTable, s);
      board::weights.evalTables[5][White][s] = board::weights.evalTables[5][Black][s] = Entry(KingTable, s);
    }
  }
  // The stored sums still come from the previous tables, so they have to be taken again.
  RecomputePositionalSums();
}

// StaticEvaluation reads the stored sums and not the tables, so this must follow every change to
// the tables. It walks the piece lists, which must agree with the board.
void RecomputePositionalSums() {
  for (int colour = 0; colour < 2; ++colour) {
    int16_t sum = 0;
    for (int i = 0; i < board::position.pieceCount[colour]; ++i) {
      const board::PieceSlot& slot = board::position.pieceList[colour][i];
      sum = static_cast<int16_t>(sum + board::GetEvalTable(slot.piece)[slot.square]);
    }
    board::position.positionalSum[colour] = sum;
  }
  board::ClearPositionalAccount();
}

}  // namespace eval
