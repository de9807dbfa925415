#include "driver/process_state.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/notation.h"
#include "config/settings.h"
#include "driver/command_loop.h"
#include "driver/input.h"
#include "driver/state.h"
#include "eval/evaluate.h"
#include "eval/values.h"
#include "hash/random.h"
#include "hash/ttable.h"
#include "hash/ttstats.h"
#include "search/alpha_beta.h"
#include "search/ordering.h"
#include "search/pools.h"
#include "search/think.h"

namespace driver {

namespace {

// Position, history and step tables as static storage starts them: zeros, White to move, no
// en-passant square at ply 0.
void ResetBoard() {
  using namespace board;
  std::memset(board::board, 0, sizeof board::board);
  std::memset(pieceList, 0, sizeof pieceList);
  std::memset(pieceCount, 0, sizeof pieceCount);
  std::memset(listSlot, 0, sizeof listSlot);
  std::memset(kingSquare, 0, sizeof kingSquare);
  sideToMove = White;
  std::memset(material, 0, sizeof material);
  std::memset(positionalSum, 0, sizeof positionalSum);
  std::memset(knightTargets, 0, sizeof knightTargets);
  std::memset(diagonalRays, 0, sizeof diagonalRays);
  std::memset(straightRays, 0, sizeof straightRays);
  std::memset(pawnPushes, 0, sizeof pawnPushes);
  std::memset(pawnCaptures, 0, sizeof pawnCaptures);
  std::memset(pieceGlyph, 0, sizeof pieceGlyph);

  gamePly = 0;
  storedPlies = 0;
  std::memset(static_cast<void*>(hashKeys), 0, sizeof hashKeys);
  std::memset(castlingRights, 0, sizeof castlingRights);
  std::memset(enPassantSquare, 0, sizeof enPassantSquare);
  enPassantSquare[0] = NoEnPassant;
  std::memset(lastIrreversible, 0, sizeof lastIrreversible);
  std::memset(static_cast<void*>(moveHistory), 0, sizeof moveHistory);
  std::memset(moveText, 0, sizeof moveText);
  lastMoveTo = 0;
  captureMark = '-';
  coordinateNotation = false;
  textSides = TextSides{};
  startPly = 0;

  checkCount = 0;
  std::memset(static_cast<void*>(checkers), 0, sizeof checkers);
  std::memset(pinDirection, 0, sizeof pinDirection);
  enemyAttackers = AttackerSet{};
}

void ResetCounters() {
  search::ResetListCounters();
  board::generatorCalls = 0;
  board::movesGenerated = 0;
  search::nodeCount = search::interiorCount = search::leafCount = search::quiesCount = 0;
}

}  // namespace

void ResetProcessState() {
  game = Game{};
  policy = Policy{};
  inputStream = stdin;
  ResetInput();
  config::settings = config::Settings{};
  eval::ResetEvalValues();
  eval::ResetEvaluation();
  hash::ResetHashKeys();
  hash::fixedSeedValue = 0;
  hash::SeedRandom(0);  // the generator's start state
  hash::ResetTranspositionTable();
  hash::showHashStats = 0;
  search::ResetSearchState();
  search::ClearHistory();
  ResetBoard();
  ResetCounters();
}

}  // namespace driver
