// Fuzz target: the FEN set-up on arbitrary text. A position it accepts must be consistent, its
// legal moves must be legal and make/unmake must restore it exactly; then a shallow search runs on
// it, within the node budget of an input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "config/new_game.h"
#include "eval/evaluate.h"
#include "eval/values.h"
#include "fuzz_support.h"
#include "hash/ttable.h"
#include "search/pools.h"
#include "search/think.h"

namespace {

using board::HashKey;

// The two-ply search of an ordinary position counts a few hundred to a few thousand nodes. With
// many captures that give check, or with promoted queens, its capture search can count millions
// (the seed capture_search_explosion: 1.4 million nodes, 55 s); checked every 1024 nodes, the
// budget ends every search at 4096.
constexpr uint32_t NodeBudget = 4096;

// What a make/unmake pair must give back exactly (piece-list order aside).
struct Snapshot {
  board::PieceCode cells[board::BoardCells];
  uint8_t pieceCount[2];
  board::Square kingSquare[2];
  int32_t material[2];
  int16_t positionalSum[2];
  uint8_t sideToMove;
  uint16_t gamePly;
  HashKey key;
  uint8_t rights;
  board::Square enPassant;
  int16_t lastIrreversible;
};

Snapshot Take() {
  Snapshot s;
  std::memcpy(s.cells, board::position.board, sizeof s.cells);
  for (int c = 0; c < 2; ++c) {
    s.pieceCount[c] = board::position.pieceCount[c];
    s.kingSquare[c] = board::position.kingSquare[c];
    s.material[c] = board::position.material[c];
    s.positionalSum[c] = board::position.positionalSum[c];
  }
  s.sideToMove = board::position.sideToMove;
  s.gamePly = board::history.gamePly;
  s.key = board::history.hashKeys[board::history.gamePly];
  s.rights = board::history.castlingRights[board::history.gamePly];
  s.enPassant = board::history.enPassantSquare[board::history.gamePly];
  s.lastIrreversible = board::history.lastIrreversible[board::history.gamePly];
  return s;
}

bool Same(const Snapshot& a, const Snapshot& b) {
  return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 && a.pieceCount[0] == b.pieceCount[0] &&
         a.pieceCount[1] == b.pieceCount[1] && a.kingSquare[0] == b.kingSquare[0] &&
         a.kingSquare[1] == b.kingSquare[1] && a.material[0] == b.material[0] && a.material[1] == b.material[1] &&
         a.positionalSum[0] == b.positionalSum[0] && a.positionalSum[1] == b.positionalSum[1] &&
         a.sideToMove == b.sideToMove && a.gamePly == b.gamePly && a.key.lo == b.key.lo && a.key.hi == b.key.hi &&
         a.rights == b.rights && a.enPassant == b.enPassant && a.lastIrreversible == b.lastIrreversible;
}

std::vector<board::Move> Generate() {
  board::Move* list = nullptr;
  int count = 0;
  board::GenerateMoves(list, count);
  std::vector<board::Move> moves(list, list + count);
  if (count > 0) board::ReleaseMoveList(list);
  return moves;
}

bool Contains(const std::vector<board::Move>& moves, const board::Move& m) {
  for (const board::Move& other : moves)
    if (board::SameMove(other, m)) return true;
  return false;
}

// Tactical moves are legal moves: captures and promotions, or evasions when in check.
void CheckTacticalMoves(const std::vector<board::Move>& moves) {
  FUZZ_CHECK(board::HasNoLegalMove() == moves.empty());
  const bool inCheck = board::checks.checkCount != 0;
  board::Move* list = nullptr;
  int count = 0;
  board::GenerateTacticalMoves(list, count);
  for (int i = 0; i < count; ++i) {
    FUZZ_CHECK(Contains(moves, list[i]));
    if (!inCheck) FUZZ_CHECK((list[i].kind & (board::Capture | board::Promotion)) != 0);
  }
  if (count > 0) board::ReleaseMoveList(list);
}

// Every legal move down to the given depth: the mover's king is safe afterwards, the position
// stays consistent, and unmaking restores it.
void Walk(int depth) {
  const std::vector<board::Move> moves = Generate();
  CheckTacticalMoves(moves);
  for (const board::Move& m : moves) {
    const Snapshot before = Take();
    const uint8_t mover = board::position.sideToMove;
    board::MakeMove(m);
    FUZZ_CHECK(!board::IsAttacked(board::position.kingSquare[mover], board::position.sideToMove));
    fuzz::CheckBoardConsistency();
    if (depth > 1) Walk(depth - 1);
    board::UnmakeMove();
    FUZZ_CHECK(Same(before, Take()));
    fuzz::CheckBoardConsistency();
  }
}

void CheckKings() {
  for (int colour = 0; colour < 2; ++colour)
    FUZZ_CHECK(board::position.board[board::position.kingSquare[colour]] == (colour | board::King));
}

// The engine plays the side to move at depth 2 (or as far as the node budget goes); its move must
// be one of the legal moves.
void Search(const std::vector<board::Move>& moves) {
  hash::InitTranspositionTable();
  board::notation.textSides = {board::position.sideToMove, false};
  eval::values.engineColour = board::position.sideToMove;
  eval::PreSearchEvaluation();
  board::Move move;
  int16_t score = 0;
  search::Request request;
  request.depth = 2;
  request.budgetMs = 1000000;  // the depth ends every search, never the clock
  search::Think(request, move, score);
  FUZZ_CHECK(move.from == 0 ? moves.empty() : Contains(moves, move));
  FUZZ_CHECK(board::moveCounters.allocatedMoveLists == 0);
  FUZZ_CHECK(search::pools.allocatedPathMoves == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::PrepareProcess(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FreshEngine(NodeBudget);
  const fuzz::ReleaseAtEnd release;
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  char error[160];
  if (!config::SetUpFromFen(text.data(), error, sizeof error)) {
    FUZZ_CHECK(error[0] != '\0');
    return 0;
  }
  eval::BuildEvalTables();
  fuzz::CheckBoardConsistency();
  CheckKings();
  const Snapshot start = Take();
  Walk(2);
  FUZZ_CHECK(Same(start, Take()));
  FUZZ_CHECK(board::moveCounters.allocatedMoveLists == 0);
  try {
    Search(Generate());
  } catch (const fuzz::EngineExit&) {
    std::abort();  // a position of the set-up never ends the engine
  }
  return 0;
}
