// Legal move generation: the order of the moves, their kinds, evasions, and the list hand-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "eval/values.h"
#include "test_support.h"

namespace {

using board::Black;
using board::Move;
using board::PieceCode;
using board::Square;
using board::White;

using testing_support::Sq;

// Places the pieces, written as in the editor ("wKe1 bRe8 we2"), on a fresh board.
void SetUpPosition(const char* pieces, uint8_t side = White, uint8_t rights = 0, const char* enPassant = nullptr) {
  // Clearing comes before the placing loop, so nothing from the previous case is left behind. The
  // table-driven tests call this once per case on the same global board.
  board::ClearBoard();
  board::BuildStepTables();
  board::InitPieceGlyphs();
  std::istringstream words(pieces);
  for (std::string word; words >> word;) board::PlacePieceFromText(word.c_str());
  // The state fields are written directly, at index 0, the ply of a position in which no move has
  // been played. The hash key is not brought along by these assignments, so a test that checks
  // keys should hand over the move with SetSideToMove instead. Without an en-passant square the
  // entry holds 1.
  board::position.sideToMove = side;
  board::history.castlingRights[0] = rights;
  board::history.enPassantSquare[0] = enPassant ? Sq(enPassant) : 1;
}

// FileOf and RankOf count from 1, so file 5 gives 'a' + 5 - 1 = 'e' and rank 2 gives '2'.
std::string SquareName(Square s) {
  return {static_cast<char>('a' + board::FileOf(s) - 1), static_cast<char>('0' + board::RankOf(s))};
}

// "e2e4", with the promotion piece's letter appended ("b7b8q").
std::string Name(const Move& m) {
  std::string name = SquareName(m.from) + SquareName(m.to);
  // The mask drops the colour bit, so 33 (White) and 32 (Black) both come out as "q". A move
  // without promotion falls through to the default and keeps its four letters.
  switch (m.promotion & board::TypeMask) {
    case board::Queen: return name + "q";
    case board::Knight: return name + "n";
    case board::Rook: return name + "r";
    case board::Bishop: return name + "b";
    default: return name;
  }
}

// Joins the names with single blanks in the order given, so one string comparison checks both
// content and order. An empty list gives "", which is how the case tables write "no such move".
std::string Names(const std::vector<Move>& moves) {
  std::string text;
  for (const Move& m : moves) text += (text.empty() ? "" : " ") + Name(m);
  return text;
}

// The generator's list as a vector; the handed-out block is released.
std::vector<Move> Generate(bool tactical = false) {
  // A generator that finds nothing leaves the pointer as it was, so null and 0 make the vector
  // below an empty range. The moves must be copied before the block is released.
  Move* list = nullptr;
  int count = 0;
  // The tactical generator works from the checks and pins already found for the position as it
  // stands. A full Generate() or HasNoLegalMove() must therefore come first; the tests here keep
  // to that order.
  if (tactical)
    board::GenerateTacticalMoves(list, count);
  else
    board::GenerateMoves(list, count);
  std::vector<Move> moves(list, list + count);
  board::ReleaseMoveList(list);
  return moves;
}

// Keeps the generator's order, so expected strings can still test the order of one piece's moves.
std::vector<Move> MovesFrom(const std::vector<Move>& moves, const char* from) {
  std::vector<Move> picked;
  for (const Move& m : moves)
    if (m.from == Sq(from)) picked.push_back(m);
  return picked;
}

// A move is picked when it has at least one of the given bits. With Capture | Promotion that takes
// a plain capture (16), a quiet promotion (32) and a capturing promotion (48), each once and in
// list order.
std::vector<Move> MovesOfKind(const std::vector<Move>& moves, uint8_t kindBits) {
  std::vector<Move> picked;
  for (const Move& m : moves)
    if (m.kind & kindBits) picked.push_back(m);
  return picked;
}

constexpr const char* StartPieces =
    "wRa1 wNb1 wBc1 wQd1 wKe1 wBf1 wNg1 wRh1 wa2 wb2 wc2 wd2 we2 wf2 wg2 wh2 "
    "bRa8 bNb8 bBc8 bQd8 bKe8 bBf8 bNg8 bRh8 ba7 bb7 bc7 bd7 be7 bf7 bg7 bh7";

// The board, key tables and counters are globals shared by the tests, so the fixture rebuilds them
// before each one and checks afterwards that handed-out move lists were given back.
class BoardMovegenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed settings have to be in place before InitHashTables reads them; they make the keys
    // the same from run to run.
    board::keyTables.useFixedSeed = true;
    board::keyTables.fixedSeedValue = 1;
    board::InitHashTables();
    board::ClearBoard();
    board::BuildStepTables();
    board::InitPieceGlyphs();
    eval::InitPieceValues();
    // Zeroed last, so that the exact counts asserted in the tests start from the test's own first
    // call.
    board::moveCounters.allocatedMoveLists = 0;
    board::moveCounters.generatorCalls = 0;
    board::moveCounters.movesGenerated = 0;
  }
  void TearDown() override {
    // A test that calls a generator directly must release a non-empty list itself, or it fails
    // here even when its own expectations hold.
    EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0) << "a move list was not released";
  }
};

TEST_F(BoardMovegenTest, StartPositionGivesKnightsThenPawnsInListOrder) {
  board::SetupInitialPosition();
  Move* list = nullptr;
  int count = 0;
  // Called directly instead of through Generate(), because the count of outstanding lists can be
  // seen as 1 only while the block is still held.
  board::GenerateMoves(list, count);
  ASSERT_EQ(count, 20);
  EXPECT_EQ(board::moveCounters.allocatedMoveLists, 1);
  EXPECT_EQ(board::moveCounters.generatorCalls, 1u);
  EXPECT_EQ(board::moveCounters.movesGenerated, 20u);
  const std::vector<Move> moves(list, list + count);
  board::ReleaseMoveList(list);
  EXPECT_EQ(Names(moves),
            "b1c3 b1a3 g1h3 g1f3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4");
  // The first four entries are knight moves. After them each pawn gives its single step at an even
  // index and its double step at the odd one: a2a3 is 4 with kind 0, a2a4 is 5 with DoublePush.
  for (int i = 0; i < count; ++i) EXPECT_EQ(moves[i].kind, i < 4 ? 0 : (i % 2 == 0 ? 0 : board::DoublePush)) << i;
}

TEST_F(BoardMovegenTest, PinnedPiecesMoveOnlyAlongThePin) {
  struct Case {
    const char* name;
    const char* pieces;
    const char* from;
    const char* moves;
  };
  // A slider pinned on the file keeps the squares between king and pinner, and the pinner itself.
  // The rook on e4 runs up to the capture on e8, then down to e2, where its own king on e1 stops
  // it. A bishop or knight has no step along a file, hence the empty strings.
  const Case cases[] = {
      {"bishop pinned on the file", "wKe1 wBe4 bRe8 bKh8", "e4", ""},
      {"rook pinned on the file", "wKe1 wRe4 bRe8 bKh8", "e4", "e4e5 e4e6 e4e7 e4e8 e4e3 e4e2"},
      {"queen pinned on the file", "wKe1 wQe4 bRe8 bKh8", "e4", "e4e5 e4e6 e4e7 e4e8 e4e3 e4e2"},
      {"knight pinned", "wKe1 wNe4 bRe8 bKh8", "e4", ""},
      {"pawn pinned on the diagonal takes the pinner", "wKa1 wb2 bBc3 bKh8", "b2", "b2c3"},
      {"pawn pinned on the file still pushes", "wKe1 we2 bRe8 bKh8", "e2", "e2e3 e2e4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpPosition(c.pieces);
    EXPECT_EQ(Names(MovesFrom(Generate(), c.from)), c.moves);
  }
}

TEST_F(BoardMovegenTest, PromotionsComeQueenKnightRookBishopWithTheirCodes) {
  struct Case {
    const char* name;
    const char* pieces;
    uint8_t side;
    const char* from;
    const char* moves;
    // Three parallel lists, one entry per expected move in the order of the moves string; their
    // lengths must match it.
    std::vector<int> promotion, kind, captured;
  };
  // A promotion code is piece type plus colour bit: queen 32, knight 4, rook 16, bishop 8, and 1
  // more for White, so 33, 5, 17, 9. Kind 32 is a promotion and 48 adds the capture bit 16. The
  // captured codes are the black knight on c8 (4) and the black rook on a8 (16).
  const Case cases[] = {
      {"white push, then captures to the right and to the left", "wKe1 wb7 bRa8 bNc8 bKh8", White, "b7",
       "b7b8q b7b8n b7b8r b7b8b b7c8q b7c8n b7c8r b7c8b b7a8q b7a8n b7a8r b7a8b",
       {33, 5, 17, 9, 33, 5, 17, 9, 33, 5, 17, 9},
       {32, 32, 32, 32, 48, 48, 48, 48, 48, 48, 48, 48},
       {0, 0, 0, 0, 4, 4, 4, 4, 16, 16, 16, 16}},
      {"black push", "bKe8 bg2 wKa1", Black, "g2", "g2g1q g2g1n g2g1r g2g1b", {32, 4, 16, 8}, {32, 32, 32, 32},
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpPosition(c.pieces, c.side);
    for (const bool tactical : {false, true}) {
      SCOPED_TRACE(tactical ? "tactical generator" : "full generator");
      // Called for the check and pin analysis it leaves behind, which the tactical generator
      // needs; the answer itself is not used.
      if (tactical) board::HasNoLegalMove();
      const std::vector<Move> moves = MovesFrom(Generate(tactical), c.from);
      EXPECT_EQ(Names(moves), c.moves);
      // Asserted, not just expected, because the loop below indexes the expected lists by the size
      // of the generated one.
      ASSERT_EQ(moves.size(), c.promotion.size());
      for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].promotion, c.promotion[i]) << i;
        EXPECT_EQ(moves[i].kind, c.kind[i]) << i;
        EXPECT_EQ(moves[i].captured, c.captured[i]) << i;
      }
    }
  }
}

TEST_F(BoardMovegenTest, EnPassantCapturesFollowTheRankAndPinRules) {
  struct Case {
    const char* name;
    const char* pieces;
    uint8_t side;
    const char* enPassant;
    const char* captures;  // the en-passant moves generated
  };
  // An en-passant capture empties two squares of one rank at once. With Ka5, b5, c5 and Rh5
  // neither pawn is pinned alone, yet b5c6 removes both and opens the rank to the king. A diagonal
  // pin is judged by the target square: from e5, with the king on a1 and the bishop on h8, f6
  // stays on the line and d6 leaves it.
  const Case cases[] = {
      {"beside the pawn that just advanced", "wKe1 we5 bd5 bKe8", White, "d6", "e5d6"},
      {"king on the rank, rook behind", "wKa5 wb5 bc5 bRh5 bKh8", White, "c6", ""},
      {"king on the rank, nothing behind", "wKa5 wb5 bc5 bKh8", White, "c6", "b5c6"},
      {"rook on the rank, king elsewhere", "wKa1 wb5 bc5 bRh5 bKh8", White, "c6", "b5c6"},
      {"black king on the rank, rook behind", "bKh4 bg4 wf4 wRa4 wKa1", Black, "f3", ""},
      {"black king on the rank, nothing behind", "bKh4 bg4 wf4 wKa1", Black, "f3", "g4f3"},
      {"pinned off the capture line", "wKa1 we5 bBh8 bd5 bKa8", White, "d6", ""},
      {"pinned along the capture line", "wKa1 we5 bBh8 bf5 bKa8", White, "f6", "e5f6"},
      // The checking pawn e5 is taken by the free pawn only; d5 is pinned on the file.
      {"checker taken by the unpinned neighbour", "wKd4 wd5 wf5 be5 bRd8 bKh8", White, "e6", "f5e6"},
      {"checker is the only thing to take", "wKa4 wa5 bb5 bNc6 bRh3 bRh5 bKh8", White, "b6", "a5b6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpPosition(c.pieces, c.side, 0, c.enPassant);
    const std::vector<Move> captures = MovesOfKind(Generate(), board::EnPassant);
    EXPECT_EQ(Names(captures), c.captures);
    for (const Move& m : captures) {
      EXPECT_EQ(m.kind, board::EnPassant | board::Capture);
      // The target square is empty, but the move still records the enemy pawn that stood beside
      // the mover. Flipping the lowest bit of the side gives its colour.
      EXPECT_EQ(m.captured, (c.side ^ 1) | board::Pawn);
    }
  }
  // Set up again because the loop above looks at en-passant moves alone and would not notice
  // another evasion. The pawn on b5 gives the check, and a5b6 removes it.
  SetUpPosition("wKa4 wa5 bb5 bNc6 bRh3 bRh5 bKh8", White, 0, "b6");
  EXPECT_EQ(Names(Generate()), "a5b6") << "the en-passant capture is the only evasion";
}

TEST_F(BoardMovegenTest, CastlingNeedsTheRightEmptySquaresAndNoAttack) {
  struct Case {
    const char* name;
    uint8_t side;
    const char* extra;
    uint8_t rights;
    const char* castles;
  };
  // The pawns beside the king close its diagonals, so only castling can answer the diagonal test.
  const char* whiteBase = "wKe1 wRa1 wRh1 wd2 wf2 bKe5 ";
  // The blank at the end of both bases keeps the extra piece a separate word when the strings are
  // joined for SetUpPosition.
  const char* blackBase = "bKe8 bRa8 bRh8 bd7 bf7 wKe4 ";
  // Rights are bits: 1 for White's short castling, 2 for the long one, 12 for Black's two. The
  // king's start, transit and target squares must be free of attack, but the b-file square must
  // only be empty: a knight on a3 attacks b1 and e1c1 remains, while a knight standing on b1
  // prevents it.
  const Case cases[] = {
      {"both free", White, "", 3, "e1g1 e1c1"},
      {"no right", White, "", 0, ""},
      {"short right only", White, "", 1, "e1g1"},
      {"long right only", White, "", 2, "e1c1"},
      {"in check", White, "bNd3", 3, ""},
      {"f1 attacked, long still allowed", White, "bBh3", 3, "e1c1"},
      {"d1 attacked, short still allowed", White, "bBa4", 3, "e1g1"},
      // One right at a time, so the diagonal test sees the single castling alone.
      {"f1 attacked", White, "bBh3", 1, ""},
      {"g1 attacked", White, "bBh2", 1, ""},
      {"f1 occupied", White, "wBf1", 1, ""},
      {"d1 attacked", White, "bBa4", 2, ""},
      {"c1 attacked", White, "bBa3", 2, ""},
      {"only b1 attacked", White, "bNa3", 2, "e1c1"},
      {"b1 occupied", White, "wNb1", 2, ""},
      {"black, both free", Black, "", 12, "e8g8 e8c8"},
      {"black, only White's rights", Black, "", 3, ""},
      {"black, only b8 attacked", Black, "wNa6", 12, "e8g8 e8c8"},
      {"black, c8 attacked", Black, "wBa6", 12, "e8g8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pieces = std::string(c.side == White ? whiteBase : blackBase) + c.extra;
    SetUpPosition(pieces.c_str(), c.side, c.rights);
    const std::vector<Move> castles = MovesOfKind(Generate(), board::CastleShort | board::CastleLong);
    EXPECT_EQ(Names(castles), c.castles);
    for (const Move& m : castles)
      EXPECT_EQ(m.kind, board::FileOf(m.to) == 7 ? board::CastleShort : board::CastleLong);

    const Square king = board::position.kingSquare[c.side];
    // Only the board cell is cleared; kingSquare still names the square. Generate() above has
    // already supplied the analysis that the king test also requires.
    board::position.board[king] = 0;  // the test expects the king lifted
    EXPECT_EQ(board::KingHasDiagonalOrCastle(), !castles.empty());
    // The king test puts the king back on its square itself, so its callers must not do it again.
    EXPECT_EQ(board::position.board[king], c.side | board::King);
  }
}

TEST_F(BoardMovegenTest, EvasionsOfferOnlyWhatEndsTheCheck) {
  struct Case {
    const char* name;
    const char* pieces;
    uint8_t side;
    const char* moves;
    std::vector<int> kind;
  };
  // In the double check the rook on e8 and the bishop on b4 both attack e1. Taking the bishop with
  // the rook from a4 would leave the other check, so only king steps remain; d2 lies on the
  // bishop's diagonal and e2 on the rook's file. Kinds add up from 1 for a two-square advance, 16
  // for a capture and 32 for a promotion.
  const Case cases[] = {
      // Pawn captures first (e2, then c2), knights, then sliders by direction, then the king.
      {"knight check: captures of the knight and king steps", "wKe1 wQd1 wc2 we2 wRa3 wNb4 bNd3 bKh8", White,
       "e2d3 c2d3 b4d3 d1d3 a3d3 e1f1 e1d2", {16, 16, 16, 16, 16, 0, 0}},
      {"double check: king steps only", "wKe1 wRa4 bRe8 bBb4 bKh8", White, "e1f1 e1d1 e1f2", {0, 0, 0}},
      {"rook check blocked by a two-square advance", "wKh4 we2 bRa4 bRa3 bRa5 bKa8", White, "e2e4", {1}},
      // The pawn on e3 also shuts the third rank, so the king gets h3 and g3.
      {"rook check blocked by a single step", "wKh4 we3 bRa4 bRa3 bRa5 bKa8", White, "e3e4 h4h3 h4g3", {0, 0, 0}},
      {"black blocks with a two-square advance", "bKh5 be7 wRa5 wRa6 wRa4 wKa1", Black, "e7e5", {1}},
      {"block on the last rank promotes", "wKh8 wd7 bRa8 bBe4 bNe6 bKa1", White, "d7d8q d7d8n d7d8r d7d8b",
       {32, 32, 32, 32}},
      {"checker taken with promotion", "wKc7 wb7 bNa8 bRd1 bRb1 bKh1", White,
       "b7a8q b7a8n b7a8r b7a8b c7c8 c7c6 c7b8", {48, 48, 48, 48, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpPosition(c.pieces, c.side);
    const std::vector<Move> moves = Generate();
    EXPECT_EQ(Names(moves), c.moves);
    ASSERT_EQ(moves.size(), c.kind.size());
    for (size_t i = 0; i < moves.size(); ++i) EXPECT_EQ(moves[i].kind, c.kind[i]) << i;
    EXPECT_EQ(Names(Generate(true)), c.moves) << "in check the tactical list holds every evasion";
  }
}

TEST_F(BoardMovegenTest, EmptyTacticalListAllocatesNothingButCountsTheCall) {
  board::SetupInitialPosition();
  // Besides showing that the position is playable, this call prepares the checks and pins for the
  // tactical generator. It does not raise generatorCalls, which is 1 below.
  ASSERT_FALSE(board::HasNoLegalMove());
  // The sentinel's address and the count of -1 tell "left alone" from "written": the pointer must
  // stay as it is, the count must become 0.
  Move sentinel;
  Move* list = &sentinel;
  int count = -1;
  board::GenerateTacticalMoves(list, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(list, &sentinel);
  EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0);
  EXPECT_EQ(board::moveCounters.generatorCalls, 1u);
  EXPECT_EQ(board::moveCounters.movesGenerated, 0u);
}

TEST_F(BoardMovegenTest, MoreThanTwoCheckersAreReportedWithTheirTrueCount) {
  // The king on e4 is attacked by the rook on the file, the bishop on the b1 diagonal, the knight
  // on f6 and the pawn on d5, four checkers in all.
  SetUpPosition("wKe4 bRe8 bBb1 bNf6 bd5 bKh8");
  Move sentinel;
  Move* list = &sentinel;
  int count = -1;
  testing::internal::CaptureStdout();
  board::GenerateMoves(list, count);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error (times in check): 4\n");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(list, &sentinel);
  EXPECT_EQ(board::moveCounters.generatorCalls, 0u) << "the failed call is not counted";
  // The count runs on to four, while the test looks at just the first two recorded checkers.
  EXPECT_EQ(board::checks.checkers[0].square, Sq("e8"));
  EXPECT_EQ(board::checks.checkers[1].square, Sq("b1"));

  testing::internal::CaptureStdout();
  // Uses the analysis left by the failed call above, so it reports the same four checks.
  board::GenerateTacticalMoves(list, count);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error (times in check): 4\n");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(list, &sentinel);
  EXPECT_EQ(board::moveCounters.generatorCalls, 1u) << "the tactical generator still hands out (nothing)";
  EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0);
}

// Every legal move found the slow way: each step of each piece is played on the cells alone and kept
// when the own king is then not attacked. Castling is left out (tested above).
std::vector<std::string> BruteForceMoves() {
  const uint8_t side = board::position.sideToMove;
  const uint8_t enemy = side ^ 1;
  // Neighbouring ranks lie 16 cells apart and neighbouring files 1, so a white pawn steps by +16
  // and a black one by -16.
  const int forward = side == White ? 16 : -16;
  std::vector<std::string> found;
  auto isEnemy = [&](int s) { return board::IsPieceOf(board::position.board[s], board::TypeMask, enemy); };
  // The victim's square equals the target except in en passant, where the pawn taken stands one
  // rank behind it. For a quiet move the victim cell reads 0, so no capture bit is set.
  auto add = [&](int from, int to, int victim, uint8_t kind) {
    PieceCode* cells = board::position.board;
    const PieceCode piece = cells[from], target = cells[to], taken = cells[victim];
    const bool lastRank = (piece & board::Pawn) && board::RankOf(static_cast<Square>(to)) == (side == White ? 8 : 1);
    const PieceCode promotions[4] = {board::Queen, board::Knight, board::Rook, board::Bishop};
    for (int i = 0; i < (lastRank ? 4 : 1); ++i) {
      Move m{static_cast<Square>(from), static_cast<Square>(to), taken, 0,
             static_cast<uint8_t>(kind | (taken ? board::Capture : 0))};
      if (lastRank) {
        m.promotion = static_cast<PieceCode>(side | promotions[i]);
        m.kind |= board::Promotion;
      }
      // The victim is cleared before the mover is set down, since for an ordinary capture both are
      // the same cell and the reverse order would wipe out the mover. Clearing the origin also
      // keeps a king from shielding the square behind it as it steps back along a checking line.
      cells[victim] = 0;
      cells[from] = 0;
      cells[to] = piece;
      // Only cells change here, so kingSquare still names the old square when the king itself
      // moves; the target is used instead.
      const Square king = (piece & board::King) ? static_cast<Square>(to) : board::position.kingSquare[side];
      const bool legal = !board::IsAttacked(king, enemy);
      cells[to] = target;
      cells[victim] = taken;
      cells[from] = piece;
      // Kind and captured piece are part of the text, so e2e4 from the start becomes "e2e4/1/0"
      // and a wrong flag shows up as a difference.
      if (legal) found.push_back(Name(m) + "/" + std::to_string(m.kind) + "/" + std::to_string(m.captured));
    }
  };
  const int knightSteps[8] = {33, 31, -31, -33, 18, -14, 14, -18};
  // The four straight steps come first and the four diagonal ones after them; the slider loop
  // below tells them apart by index.
  const int kingSteps[8] = {16, -16, 1, -1, 17, 15, -15, -17};
  for (int s = 0; s < board::BoardCells; ++s) {
    const PieceCode p = board::position.board[s];
    if (!board::IsPieceOf(p, board::TypeMask, side)) continue;
    if (p & board::Pawn) {
      const int one = s + forward;
      // The double step is tested inside this condition because both squares ahead must be empty.
      if (board::position.board[one] == 0) {
        add(s, one, one, 0);
        const int startRank = side == White ? 2 : 7;
        if (board::RankOf(static_cast<Square>(s)) == startRank && board::position.board[one + forward] == 0)
          add(s, one + forward, one + forward, board::DoublePush);
      }
      for (const int t : {one + 1, one - 1}) {
        if (isEnemy(t)) add(s, t, t, 0);
        // With a white pawn on e5 and d6 as the en-passant square, t is d6 and t - forward is d5,
        // the pawn to be removed.
        if (t == board::history.enPassantSquare[board::history.gamePly])
          add(s, t, t - forward, board::EnPassant);
      }
    }
    if (p & (board::Knight | board::King)) {
      const int(&steps)[8] = (p & board::Knight) ? knightSteps : kingSteps;
      for (const int step : steps)
        if (board::position.board[s + step] == 0 || isEnemy(s + step)) add(s, s + step, s + step, 0);
    }
    for (int i = 0; i < 8; ++i) {
      const int step = kingSteps[i];
      const bool straight = i < 4;
      if (!(p & (straight ? board::Rook | board::Queen : board::Bishop | board::Queen))) continue;
      int t = s + step;
      // The run ends at the first cell that is not 0, a piece or the border, so border cells must
      // never read 0.
      for (; board::position.board[t] == 0; t += step) add(s, t, t, 0);
      if (isEnemy(t)) add(s, t, t, 0);
    }
  }
  // Sorted because this search visits squares in board order, unlike the generator; the caller
  // sorts its list too.
  std::sort(found.begin(), found.end());
  return found;
}

TEST_F(BoardMovegenTest, GeneratorsAgreeWithBruteForceAndTheNoMoveTest) {
  struct Case {
    const char* name;
    const char* pieces;
    uint8_t side;
    uint8_t rights;
    const char* enPassant;
    int count;  // number of legal moves, -1 when not pinned down here
  };
  constexpr const char* kiwipete =
      "bRa8 bKe8 bRh8 ba7 bc7 bd7 bQe7 bf7 bBg7 bBa6 bNb6 be6 bNf6 bg6 bb4 bh3 "
      "wd5 wNe5 we4 wNc3 wQf3 wa2 wb2 wc2 wBd2 wBe2 wf2 wg2 wh2 wRa1 wKe1 wRh1";
  // Rights of 15 are the four castling bits together. Cases with -1 still go through the
  // comparison with the brute-force list.
  const Case cases[] = {
      {"start position", StartPieces, White, 15, nullptr, 20},
      {"start position, Black to move", StartPieces, Black, 15, nullptr, 20},
      {"many captures and both castlings", kiwipete, White, 15, nullptr, 48},
      {"the same, Black to move", kiwipete, Black, 15, nullptr, -1},
      {"rank pins and pawns", "wKa5 wb5 bRh5 wRb4 bf4 bKh4 bc7 bd6 we2 wg2", White, 0, nullptr, 14},
      {"in check with promotions about",
       "bRa8 bKe8 bRh8 wa7 bb7 bc7 bd7 bf7 bg7 bh7 bBb6 bNf6 bBg6 wNh6 bNa5 wb5 wBa4 wBb4 wc4 we4 bQa3 wNf3 wa2 "
       "bb2 wd2 wg2 wh2 wRa1 wQd1 wRf1 wKg1",
       White, 12, nullptr, 6},
      {"promotion by capture and a knight deep in the camp",
       "bRa8 bNb8 bBc8 bQd8 bKf8 bRh8 ba7 bb7 wd7 bBe7 bf7 bg7 bh7 bc6 wBc4 wa2 wb2 wc2 wNe2 bNf2 wg2 wh2 wRa1 "
       "wNb1 wBc1 wQd1 wKe1 wRh1",
       White, 3, nullptr, 44},
      {"more than two hundred moves",
       "wRa8 wRh8 wQd7 wQb6 wQg6 wQe5 wQc4 wQh4 wQa3 wQf3 ba2 bb2 wQd2 bKa1 wBb1 wNc1 wNd1 wKf1 wBg1", White, 0,
       nullptr, 218},
      {"en passant beside the king's rank", "wKa5 wb5 bc5 bRh5 bKh8", White, 0, "c6", -1},
      {"en passant out of check", "wKa4 wa5 bb5 bNc6 bRh3 bRh5 bKh8", White, 0, "b6", 1},
      {"black en passant", "bKh4 bg4 wf4 wKa1 we2", Black, 0, "f3", -1},
      {"fool's mate",
       "wRa1 wNb1 wBc1 wQd1 wKe1 wBf1 wNg1 wRh1 wa2 wb2 wc2 wd2 we2 wf3 wg4 wh2 "
       "bRa8 bNb8 bBc8 bKe8 bBf8 bNg8 bRh8 ba7 bb7 bc7 bd7 be5 bf7 bg7 bh7 bQh4",
       White, 0, nullptr, 0},
      {"stalemate", "wKh1 wh4 bh5 bQg3 bKf2", White, 0, nullptr, 0},
      {"pins on every line", "wKd4 wNd5 wBe5 wRe4 wc5 wc4 wc3 we3 bRd8 bBg7 bRh4 bBa1 bQa7 bQa4 bKh8", White, 0,
       nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpPosition(c.pieces, c.side, c.rights, c.enPassant);
    const std::vector<Move> moves = Generate();
    if (c.count >= 0) {
      EXPECT_EQ(static_cast<int>(moves.size()), c.count);
    }

    std::vector<std::string> generated;
    for (const Move& m : moves)
      if (!(m.kind & (board::CastleShort | board::CastleLong)))
        generated.push_back(Name(m) + "/" + std::to_string(m.kind) + "/" + std::to_string(m.captured));
    std::sort(generated.begin(), generated.end());
    // Whole lists are compared, so a move generated twice fails as surely as one left out.
    EXPECT_EQ(generated, BruteForceMoves());

    // This also renews the analysis behind checkCount and the tactical generator used next.
    EXPECT_EQ(board::HasNoLegalMove(), moves.empty());
    // Out of check the tactical list is the full list's captures and promotions, in the same order.
    std::vector<Move> expected = moves;
    // In check the tactical list holds the quiet evasions too, so the expectation stays the full
    // list.
    if (board::checks.checkCount == 0) expected = MovesOfKind(moves, board::Capture | board::Promotion);
    EXPECT_EQ(Names(Generate(true)), Names(expected));
  }
}

}  // namespace

namespace {

// Captures the tactical generator finds from square sets: those of rooks and queens along files and
// ranks, of all sliders at once (the edge files, a victim between two sliders, a slider behind
// another, pins), and a knight's on several jumps. Each list as written, and the full list's
// captures in the same order.
TEST_F(BoardMovegenTest, CapturesFromSquareSetsInListOrder) {
  struct Case {
    const char* name;
    const char* pieces;
    uint8_t side;
    const char* captures;
  };
  // In the two cases about neighbouring ranks, a run that went past the h-file would wrongly reach
  // a2 from e1, or e3 from a4. In the pin case the rook on e4 may take on e8 but not on a4, and
  // the rook on b1 may take on a1 but not on b5.
  const Case cases[] = {
      {"rooks on the edge files", "wKg4 wRa1 wRh1 bNd1 bNa8 bBh8 bKe8", White, "a1a8 a1d1 h1h8 h1d1"},
      {"a rank free up to the h-file, an enemy on the next", "wKd3 wRe1 bNa2 bBe5 bKh8", White, "e1e5"},
      {"an enemy free up to the h-file, a rook on the next rank", "wKh1 wRa4 bNe3 bBa7 bKh8", White, "a4a7"},
      {"a victim between two sliders of a rank", "wKh1 wRa4 bNb4 wQc4 bRc8 bKh8 bd4", White,
       "a4b4 c4c8 c4d4 c4b4"},
      {"a slider behind another", "wKh4 wRd1 wQd2 bRd8 bNb2 bBg2 bKa8", White, "d2d8 d2g2 d2b2"},
      {"Black, the edge files", "bKb5 bRh8 bRa8 wNe8 wBh1 wRa1 wKe1", Black, "h8h1 h8e8 a8a1 a8e8"},
      {"pinned along the file and along the rank",
       "wKe1 wRe4 bRe8 bNa4 wRb1 bQa1 bNb5 bKh8", White, "e4e8 b1a1"},
      {"a queen with a diagonal capture only", "wKh1 wQd4 bNf6 bRd6 bKa8 wd5", White, "d4f6"},
      {"a knight with five victims", "wKa1 wNd4 bNe6 bBc6 bRe2 bf5 bb3 bKh8", White, "d4e6 d4c6 d4e2 d4f5 d4b3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpPosition(c.pieces, c.side);
    // The full list comes first, since its analysis serves the tactical call on the next line.
    const std::vector<Move> moves = Generate();
    const std::string tactical = Names(Generate(true));
    EXPECT_EQ(tactical, c.captures);
    EXPECT_EQ(tactical, Names(MovesOfKind(moves, board::Capture | board::Promotion)));
  }
}

}  // namespace
