// Attack tests, check and pin analysis, and the no-legal-move test.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "eval/values.h"
#include "test_support.h"

namespace {

using board::Black;
using board::Square;
using board::White;

using testing_support::Sq;

// Places the pieces, written as in the editor ("wKe1 bRe8 we2"), on a fresh board.
void SetUpPosition(const char* pieces, uint8_t side = White, uint8_t rights = 0, const char* enPassant = nullptr) {
  // Clearing comes first, so a test can call this once per case in a loop and no piece of the
  // previous case stays on the board.
  board::ClearBoard();
  board::BuildStepTables();
  board::InitPieceGlyphs();
  std::istringstream words(pieces);
  for (std::string word; words >> word;) board::PlacePieceFromText(word.c_str());
  // Side, rights and en-passant square go straight into the state, so the caller passes values
  // that fit the pieces. Index 0 of the history arrays is the ply of the set-up position.
  board::position.sideToMove = side;
  board::history.castlingRights[0] = rights;
  // The value 1 means no en-passant square. Squares count 1 per file and 16 per rank, with e1 at
  // 37 and a1 at 33, so 1 lies on no square of the board.
  board::history.enPassantSquare[0] = enPassant ? Sq(enPassant) : 1;
}

// The two literals join into one string; the space that ends the first keeps wh2 and bRa8 separate
// words for SetUpPosition.
constexpr const char* StartPieces =
    "wRa1 wNb1 wBc1 wQd1 wKe1 wBf1 wNg1 wRh1 wa2 wb2 wc2 wd2 we2 wf2 wg2 wh2 "
    "bRa8 bNb8 bBc8 bQd8 bKe8 bBf8 bNg8 bRh8 ba7 bb7 bc7 bd7 be7 bf7 bg7 bh7";

// Every test starts from an empty board with keys from a fixed seed and ends with a balance of
// move lists: a list allocated during the test and not released makes TearDown fail, even when all
// of the test's own expectations hold.
class BoardAttacksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed is chosen before InitHashTables, which fills the key tables.
    board::keyTables.useFixedSeed = true;
    board::keyTables.fixedSeedValue = 1;
    board::InitHashTables();
    board::ClearBoard();
    board::BuildStepTables();
    board::InitPieceGlyphs();
    eval::InitPieceValues();
    // The counter is global, so it is set to zero here; otherwise lists left by an earlier test in
    // the same process would be charged to this one.
    board::moveCounters.allocatedMoveLists = 0;
  }
  void TearDown() override { EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0); }
};

TEST_F(BoardAttacksTest, IsAttackedSeesEachKindOfAttacker) {
  // One position serves all cases. The asked square may be empty (e6) or occupied (b4), and the
  // same square can differ by colour: e6 is attacked by the pawn on d5 but by nothing black.
  SetUpPosition("wKg1 wRb1 wBc4 wNe5 wd5 bKg8 bQh5 bb4");
  struct Case {
    const char* square;
    uint8_t by;
    bool attacked;
    const char* why;
  };
  const Case cases[] = {
      {"e6", White, true, "pawn captures forward"},
      {"d4", White, false, "a pawn does not capture backwards"},
      {"b4", White, true, "rook up to the first piece"},
      {"b8", White, false, "rook blocked by the pawn on b4"},
      {"a6", White, true, "bishop"},
      {"g6", White, true, "knight"},
      {"h2", White, true, "king"},
      {"c3", Black, true, "black pawn captures downwards"},
      {"c5", Black, false, "a black pawn does not capture upwards"},
      {"h2", Black, true, "queen along the file"},
      {"d1", Black, true, "queen along the diagonal"},
      {"g6", Black, true, "queen one diagonal step"},
      {"d5", Black, false, "queen blocked by the knight on e5"},
      {"f8", Black, true, "king"},
      {"e6", Black, false, "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.square) + ": " + c.why);
    EXPECT_EQ(board::IsAttacked(Sq(c.square), c.by), c.attacked);
  }
}

// The test on gathered pieces judges sliders from the square sets; the king of the other colour
// may be lifted off its cell (its steps are tested so), and a slider then sees through that cell.
TEST_F(BoardAttacksTest, GatheredAttackTestSeesThroughTheLiftedKingOnly) {
  // Cases come in groups that differ in one thing. With the rook on a1 and the king on e1, f1 is
  // shielded; lifting the king opens a1-f1, and a bishop on d1 closes it again.
  struct Case {
    const char* pieces;
    const char* square;
    bool lifted;  // the white king off its cell
    bool attacked;
    const char* why;
  };
  const Case cases[] = {
      {"wKe1 bRa1 bKh8", "f1", false, false, "the king blocks the rank"},
      {"wKe1 bRa1 bKh8", "f1", true, true, "rook through the lifted king"},
      {"wKe1 wBd1 bRa1 bKh8", "f1", true, false, "the bishop still blocks"},
      {"wKe2 bBb5 bKh8", "f1", false, false, "the king blocks the diagonal"},
      {"wKe2 bBb5 bKh8", "f1", true, true, "bishop through the lifted king"},
      {"wKd4 bQd8 bKh8", "d3", true, true, "queen down the file through the lifted king"},
      {"wKd4 wNd6 bQd8 bKh8", "d3", true, false, "the knight blocks the file"},
      {"wKd4 bQd8 bKh8", "c3", true, false, "not on the queen's lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pieces) + ", " + c.square + ": " + c.why);
    SetUpPosition(c.pieces);
    board::AttackerSet attackers;
    // Gathering comes before the king is lifted, so the set describes the full position and the
    // test below must notice the emptied cell by itself.
    board::GatherAttackers(Black, attackers);
    const Square king = board::position.kingSquare[White];
    // Only the cell is emptied; kingSquare and the piece list still name the king, as the saved
    // square does.
    if (c.lifted) board::position.board[king] = 0;
    EXPECT_EQ(board::IsAttacked(Sq(c.square), Black, attackers), c.attacked);
    EXPECT_EQ(board::IsAttacked(Sq(c.square), Black), c.attacked);  // the cells agree
    board::position.board[king] = static_cast<board::PieceCode>(White | board::King);
  }
}

// Directions are the square step from the king outwards: e1 to e8 gives 16, e1 to b4 gives 15, e4
// to b1 gives -17. Knight and pawn checkers carry 0, since there is no line to block. A pin uses
// the same steps, and 0 means not pinned.
struct CheckCase {
  const char* name;
  const char* pieces;
  uint8_t side;
  // May be larger than the number of stored checkers: four checks in the last case, two entries.
  int checkCount;
  std::vector<board::Checker> checkers;                // the stored entries
  std::vector<std::pair<const char*, int>> pins;       // squares of the side to move with their pin
};

TEST_F(BoardAttacksTest, FindChecksAndPinsReportsCheckersInScanOrderAndPins) {
  const CheckCase cases[] = {
      {"start position", StartPieces, White, 0, {}, {{"e1", 0}, {"d1", 0}, {"e2", 0}, {"b1", 0}}},
      {"file pin", "wKe1 wBe4 bRe8 bKh8", White, 0, {}, {{"e4", 16}}},
      {"diagonal pin", "wKe1 wNf2 bBh4 bKh8", White, 0, {}, {{"f2", 17}}},
      {"two own pieces: no pin", "wKe1 wBe2 wRe3 bRe8 bKh8", White, 0, {}, {{"e2", 0}, {"e3", 0}}},
      {"bishop behind on a file: no pin", "wKe1 wBe4 bBe8 bKh8", White, 0, {}, {{"e4", 0}}},
      {"rook and bishop", "wKe1 bRe8 bBb4 bKh8", White, 2, {{Sq("e8"), 16}, {Sq("b4"), 15}}, {}},
      {"knight then pawn", "wKe4 bNf6 bd5 bKh8", White, 2, {{Sq("f6"), 0}, {Sq("d5"), 0}}, {}},
      {"black king: check and pin", "bKe8 bNd7 wBb5 wRe1 wKh1", Black, 1, {{Sq("e1"), -16}}, {{"d7", -17}}},
      // Only reachable by editing: the third and fourth checkers are counted, not stored.
      {"four checkers", "wKe4 bRe8 bBb1 bNf6 bd5 bKh8", White, 4, {{Sq("e8"), 16}, {Sq("b1"), -17}}, {}},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpPosition(c.pieces, c.side);
    // The case with a white bishop on e4 and a black bishop on e8 expects 0 there, so a 99 left
    // standing would fail it.
    board::checks.pinDirection[Sq("e4")] = 99;  // stale values must be reset for the side's pieces
    board::FindChecksAndPins();
    EXPECT_EQ(board::checks.checkCount, c.checkCount);
    // Order counts: in these cases the rook comes before the bishop and the knight before the
    // pawn.
    for (size_t i = 0; i < c.checkers.size(); ++i) {
      EXPECT_EQ(board::checks.checkers[i].square, c.checkers[i].square) << "checker " << i;
      EXPECT_EQ(board::checks.checkers[i].direction, c.checkers[i].direction) << "checker " << i;
    }
    // With no second checker the direction of the second entry has to read 0; its square is not
    // examined.
    if (c.checkCount < 2) {
      EXPECT_EQ(board::checks.checkers[1].direction, 0);
    }
    for (const auto& [square, pin] : c.pins) EXPECT_EQ(board::checks.pinDirection[Sq(square)], pin) << square;
  }
}

TEST_F(BoardAttacksTest, HasNoLegalMoveTellsMateAndStalemateFromPlayablePositions) {
  // The two flags together name the result: no move and in check is mate, no move without check is
  // stalemate.
  struct Case {
    const char* name;
    const char* pieces;
    uint8_t side;
    const char* enPassant;
    bool noMove;
    bool inCheck;
  };
  // Several cases are pairs in which one change flips the answer. The pieces around Ka4 are the
  // same twice, and only passing b6 as the en-passant square turns mate into a playable position.
  // In the pinned-knight stalemate the bishop on h8 holds b2, the pawn on b3 covers a2 and the
  // knight on d2 covers b1.
  const Case cases[] = {
      {"start position", StartPieces, White, nullptr, false, false},
      {"fool's mate",
       "wRa1 wNb1 wBc1 wQd1 wKe1 wBf1 wNg1 wRh1 wa2 wb2 wc2 wd2 we2 wf3 wg4 wh2 "
       "bRa8 bNb8 bBc8 bKe8 bBf8 bNg8 bRh8 ba7 bb7 bc7 bd7 be5 bf7 bg7 bh7 bQh4",
       White, nullptr, true, true},
      {"stalemate, pawn blocked", "wKh1 wh4 bh5 bQg3 bKf2", White, nullptr, true, false},
      {"back-rank mate of Black", "bKg8 bf7 bg7 bh7 wRe8 wKg1", Black, nullptr, true, true},
      // The rook on e8 could take the checking rook on e1, but in double check only the king moves.
      {"double check, king boxed", "wKh1 wg2 wh2 wRe8 bRe1 bNf2 bKb6", White, nullptr, true, true},
      {"single check, rook takes the checker", "wKh1 wg2 wh2 wRe8 bRe1 bKb6", White, nullptr, false, true},
      // The pawn b5 checks a4 after b7-b5; only axb6 en passant saves the king.
      {"checker taken en passant", "wKa4 wa5 bb5 bNc6 bRh3 bRh5 bKh8", White, "b6", false, true},
      {"same without the en-passant right", "wKa4 wa5 bb5 bNc6 bRh3 bRh5 bKh8", White, nullptr, true, true},
      // The checking pawn e5 could be taken en passant only by d5, which the rook d8 pins.
      {"checker beside a pinned pawn only", "wKd4 wd5 bRd8 be5 bRh3 bNd2 bBe7 bRh5 bKh8", White, "e6", true, true},
      {"same with the pawn free", "wKd4 wd5 be5 bRh3 bNd2 bBe7 bRh5 bKh8", White, "e6", false, true},
      {"stalemate with a pinned knight", "wKa1 wNb2 bBh8 bb3 bNd2 bKh1", White, nullptr, true, false},
      // bxc6 en passant would lift both pawns off the fifth rank and expose the king to the rook.
      {"en passant exposing the king on its rank", "wKa5 wb5 bc5 bRh5 bRh4 bRh6 bNb6 bBc8 bKh8", White, "c6", true,
       false},
      {"same without the rook behind", "wKa5 wb5 bc5 bRh4 bRh6 bNb6 bBc8 bKh8", White, "c6", false, false},
      // Rook check along the fourth rank; only e2-e4 blocks it.
      {"block by a two-square advance", "wKh4 we2 bRa4 bRa3 bRa5 bKa8", White, nullptr, false, true},
      {"block by Black's two-square advance", "bKh5 be7 wRa5 wRa6 wRa4 wKa1", Black, nullptr, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rights are 0 in every case, so castling never supplies the legal move.
    SetUpPosition(c.pieces, c.side, 0, c.enPassant);
    // No FindChecksAndPins call is needed first, unlike in the tests of PawnCanCapture and
    // CanBlockCheck below.
    EXPECT_EQ(board::HasNoLegalMove(), c.noMove);
    // Black and White are 0 and 1, so the exclusive or yields the opponent.
    EXPECT_EQ(board::IsAttacked(board::position.kingSquare[c.side], c.side ^ 1), c.inCheck);
  }
}

TEST_F(BoardAttacksTest, PawnCanCaptureHonoursPinsAndTheRankRule) {
  struct Case {
    const char* name;
    const char* pieces;
    const char* enPassant;
    const char* pawn;
    bool canCapture;
  };
  // In the rank cases b5xc6 en passant removes the pawns on b5 and c5 together, which opens the
  // fifth rank from h5 or g5 to the king on a5. With two pawns in between, neither counts as
  // pinned, so this needs a test apart from the pin direction. A knight on e5 keeps the rank
  // closed and the capture stands.
  const Case cases[] = {
      {"pinned on a1-h8, capture off the line", "wKa1 we5 bBh8 bd5 bKa8", "d6", "e5", false},
      {"pinned on a1-h8, capture along the line", "wKa1 we5 bBh8 bf5 bKa8", "f6", "e5", true},
      {"rook behind on the rank", "wKa5 wb5 bc5 bRh5 bKh8", "c6", "b5", false},
      {"queen behind on the rank", "wKa5 wb5 bc5 bQg5 bKh8", "c6", "b5", false},
      {"own piece between", "wKa5 wb5 bc5 wNe5 bRh5 bKh8", "c6", "b5", true},
      {"nothing on the rank", "wKa5 wb5 bc5 bKh8", "c6", "b5", true},
      {"ordinary capture", "wKa1 wb5 bc6 bKh8", nullptr, "b5", true},
      {"own piece is no capture", "wKa1 wb5 wc6 wa6 bKh8", nullptr, "b5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpPosition(c.pieces, White, 0, c.enPassant);
    // The pins must belong to this position before PawnCanCapture is asked.
    board::FindChecksAndPins();
    uint8_t before[board::BoardCells];
    std::memcpy(before, board::position.board, sizeof before);
    EXPECT_EQ(board::PawnCanCapture(Sq(c.pawn)), c.canCapture);
    EXPECT_EQ(std::memcmp(before, board::position.board, sizeof before), 0) << "lifted pawns not put back";
  }
}

TEST_F(BoardAttacksTest, CanBlockCheckFindsOnlyUsableBlockers) {
  // A blocker has to reach one of b4 to g4: the pawn by e2-e4 or d3-d4, the bishop from a2 on c4,
  // the rook from c8 on c4. A pawn on e3 stops the double step, and the knight on g3 may not leave
  // the line e1-h4.
  struct Case {
    const char* name;
    const char* pieces;
    bool canBlock;
  };
  // White king h4, black rook a4 gives check along the fourth rank.
  const Case cases[] = {
      {"nothing to block with", "wKh4 bRa4 bKa8", false},
      {"two-square advance", "wKh4 we2 bRa4 bKa8", true},
      {"two-square advance, middle square taken", "wKh4 we2 be3 bRa4 bKa8", false},
      {"single step", "wKh4 wd3 bRa4 bKa8", true},
      {"knight", "wKh4 wNb2 bRa4 bKa8", true},
      {"pinned knight", "wKh4 wNg3 bBe1 bRa4 bKa8", false},
      {"bishop", "wKh4 wBa2 bRa4 bKa8", true},
      {"rook along the file", "wKh4 wRc8 bRa4 bKa8", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpPosition(c.pieces);
    board::FindChecksAndPins();
    // Blocking is asked about a single checker, and entry 0 holds it only if exactly one check was
    // found. A failed ASSERT ends the whole test, not just this case.
    ASSERT_EQ(board::checks.checkCount, 1);
    EXPECT_EQ(board::CanBlockCheck(board::checks.checkers[0]), c.canBlock);
  }
}

TEST_F(BoardAttacksTest, FirstPieceOnRayStopsAtCountAndAtRayEnd) {
  SetUpPosition("wKa1 bNa5 bKh8");
  // The ray starts beside its origin, so the king on a1 is not met.
  const Square* up = board::tables.straightRays[Sq("a1")][0];  // a2 .. a8
  Square square = 0;
  board::PieceCode piece = 0;
  EXPECT_FALSE(board::FirstPieceOnRay(3, up, square, piece));  // a2..a4 only
  // The knight is the fourth square of the ray, beyond a count of 3. A count of 14 exceeds the
  // seven squares a2 to a8, so the end of the ray must stop the scan as well.
  ASSERT_TRUE(board::FirstPieceOnRay(14, up, square, piece));
  EXPECT_EQ(square, Sq("a5"));
  EXPECT_EQ(piece, board::Black | board::Knight);
  EXPECT_FALSE(
      board::FirstPieceOnRay(14, board::tables.straightRays[Sq("a1")][3], square, piece));  // empty ray
}

}  // namespace
