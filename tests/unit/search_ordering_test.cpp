// Move ordering: the ranking of two moves, the heap of lazy selection, the root sort and
// move-to-front.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "search/ordering.h"
#include "test_support.h"

namespace {

using namespace board;
using search::CompareMoves;

// Checks how moves are ranked and how that ranking drives selection. Each test empties the shared
// board, places pieces from text and only then turns move texts into moves, because captures and
// colours are read from that board. Last-move and history entries go into global state that the
// comparison consults. One table compares moves pairwise, while a generated middle-game list is
// run through heap selection and the root sort at every length. Both results are checked twice:
// for rank order and for still holding the same moves.
Square Sq(const std::string& name) { return SquareAt(name[0] - 'a' + 1, name[1] - '0'); }

// Pieces as "wNc4 bQe5 we4" (colour, type letter, square; no letter for a pawn).
void Place(const std::string& pieces) {
  std::istringstream in(pieces);
  for (std::string piece; in >> piece;) PlacePieceFromText(piece.c_str());
}

// A move as "c4e5" or "c7d8q", its captured piece and kind read from the board.
Move Mv(const std::string& text) {
  Move m;
  m.from = Sq(text.substr(0, 2));
  m.to = Sq(text.substr(2, 2));
  // Place must have run first, since an empty target square yields 0 and leaves the capture flag
  // off.
  m.captured = board::position.board[m.to];
  if (m.captured != 0) m.kind |= Capture;
  if (text.size() > 4) {
    // The lowest bit of a piece code is its colour, so it can be combined with a bare type to form
    // the promoted piece.
    const PieceCode colour = board::position.board[m.from] & 1;
    const std::string letters = "nbrq";
    const PieceCode types[] = {Knight, Bishop, Rook, Queen};
    // The letter's index in "nbrq" selects the type, so both lists must keep the same order and
    // the fifth character must be one of those four. For "c7d8q" the index is 3, which gives a
    // queen.
    m.promotion = colour | types[letters.find(text[4])];
    m.kind |= Promotion;
  }
  return m;
}

// Only the direction of a comparison is tested, so its magnitude is reduced to -1, 0 or 1.
int Sign(int v) { return (v > 0) - (v < 0); }

struct PairCase {
  const char* name;
  const char* pieces;
  const char* lastTo;   // destination of the move that led here, "" for none
  const char* history;  // "colour from-to value" triples, e.g. "w c1d2 8"
  const char* a;
  const char* b;
  int expected;  // +1 a first, -1 b first, 0 equal
};

// Where history appears, it probes the limits of its influence. In OnlyTheMoversHistoryCounts,
// Black's 900 for c1d2 must be ignored and White's 1 for c1e3 decides, hence -1. In
// QuietPawnBeforeKnightWhateverHistory, even 65535, the largest 16-bit entry, must not lift the
// knight above the pawn.
const PairCase pairCases[] = {
    {"PawnTakesQueenBeforeRookTakesQueen", "wd4 wRe1 bQe5", "", "", "d4e5", "e1e5", 1},
    {"QueenVictimBeforeRookVictim", "wNc3 bQd5 wb2 bRa3", "", "", "c3d5", "b2a3", 1},
    {"RecaptureBeforeQueenCapture", "wNc4 be5 wRa1 bQa8", "e5", "", "c4e5", "a1a8", 1},
    {"RecapturesRankedByMovingPiece", "wNc4 wQe2 be5", "e5", "", "c4e5", "e2e5", 1},
    {"RecapturesSkipPromotionCode", "wc7 bRd8", "d8", "", "c7d8q", "c7d8n", 0},
    {"PromotionBeforeCapture", "wb7 wNc3 bQd5", "", "", "b7b8n", "c3d5", 1},
    {"QueenPromotionBeforeKnightPromotion", "wb7", "", "", "b7b8q", "b7b8n", 1},
    {"QuietPawnBeforeKnightWhateverHistory", "we2 wNg1", "", "w g1f3 65535", "e2e3", "g1f3", 1},
    {"QuietBishopsByHistory", "wBc1", "", "w c1d2 4 w c1e3 8", "c1d2", "c1e3", -1},
    {"OnlyTheMoversHistoryCounts", "wBc1", "", "b c1d2 900 w c1e3 1", "c1d2", "c1e3", -1},
    {"QueenBeforeKing", "wQd1 wKe1", "", "w e1f1 100", "e1f1", "d1d2", -1},
    {"SameMoveIsEqual", "wNg1", "", "w g1f3 7", "g1f3", "g1f3", 0},
};

class CompareMovesCases : public ::testing::TestWithParam<PairCase> {};

TEST_P(CompareMovesCases, RanksBothWays) {
  const PairCase& c = GetParam();
  testing_support::EmptyBoard();
  Place(c.pieces);
  if (*c.lastTo != '\0') testing_support::SetLastMoveTo(Sq(c.lastTo));
  std::istringstream hist(c.history);
  std::string colour, squares;
  int value;
  // Reads whole triples until extraction fails, so an empty history string writes nothing. Values
  // must fit 16 bits, as the cast would wrap larger ones.
  while (hist >> colour >> squares >> value)
    search::ordering
        .historyTable[colour == "w" ? White : Black][Sq(squares.substr(0, 2))][Sq(squares.substr(2, 2))] =
        static_cast<uint16_t>(value);
  const Move a = Mv(c.a), b = Mv(c.b);
  EXPECT_EQ(Sign(CompareMoves(a, b)), c.expected);
  // Swapping the arguments must flip the sign, and a tie must stay 0; a sort or heap relying on a
  // one-sided comparison could give inconsistent orders.
  EXPECT_EQ(Sign(CompareMoves(b, a)), -c.expected);
}

// The case names become test names, so they must be unique and contain only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(MoveOrdering, CompareMovesCases, ::testing::ValuesIn(pairCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A middle-game position with White to move after ...e7-e5, a hand-made list of White moves
// (captures, a recapture, quiet moves of every piece type) and varied history entries.
std::vector<Move> MiddleGameList() {
  testing_support::EmptyBoard();
  Place("wKg1 wQd1 wRa1 wRf1 wBc1 wBc4 wNc3 wNf3 wa2 wb2 wc2 wd4 we4 wf2 wg2 wh2 "
        "bKg8 bQd8 bRa8 bRf8 bBc8 bBe7 bNc6 bNf6 ba7 bb7 bc7 bd6 be5 bf7 bg7 bh6");
  // Makes d4e5 and f3e5 recaptures, as both land on the square the last move reached.
  testing_support::SetLastMoveTo(Sq("e5"));
  const char* texts[] = {"d4e5", "f3e5", "c4f7", "c1h6", "c3d5", "d4d5", "a2a3", "a2a4", "b2b3",
                         "b2b4", "h2h3", "g2g3", "c3b5", "c3e2", "f3h4", "f3d2", "c4b3", "c4d3",
                         "c4e2", "c4d5", "c4b5", "c1d2", "c1e3", "c1f4", "c1g5", "a1b1", "f1e1",
                         "d1d2", "d1d3", "d1e2", "d1e1", "g1h1", "c4a6", "h2h4", "g2g4", "f3g5"};
  std::vector<Move> moves;
  uint32_t seed = 7;
  for (const char* text : texts) {
    const Move m = Mv(text);
    // A fixed seed and unsigned wraparound give the same history on each run. For the first move
    // the upper 16 bits are 52332, and 52332 % 4 stores 0; entries range over 0..3.
    seed = seed * 1103515245u + 12345u;
    search::ordering.historyTable[White][m.from][m.to] =
        static_cast<uint16_t>((seed >> 16) % 4);  // many ties
    moves.push_back(m);
  }
  return moves;
}

// Takes copies because it sorts them. The key covers only the from and to squares, so lists must
// not hold two different moves sharing both, or equal lists could line up differently. Unequal
// lengths compare as different.
bool SameMoves(std::vector<Move> a, std::vector<Move> b) {
  auto key = [](const Move& m) { return (m.from << 16) | m.to; };
  auto byKey = [&](const Move& x, const Move& y) { return key(x) < key(y); };
  std::sort(a.begin(), a.end(), byKey);
  std::sort(b.begin(), b.end(), byKey);
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameMove);
}

// Checking neighbours is enough as long as the ranking is transitive. Lists of zero or one move
// pass without a comparison; count only labels failures.
void ExpectNonIncreasing(const std::vector<Move>& order, size_t count) {
  for (size_t i = 1; i < order.size(); ++i)
    EXPECT_GE(CompareMoves(order[i - 1], order[i]), 0) << "count " << count << " position " << i;
}

// Every prefix of the list, so the short lists without a build step are covered too.
TEST(MoveOrdering, LazySelectionYieldsMovesInRankOrder) {
  const std::vector<Move> all = MiddleGameList();
  for (size_t count = 1; count <= all.size(); ++count) {
    std::vector<Move> list(all.begin(), all.begin() + count);
    const int n = static_cast<int>(count);
    // Builds the heap from the last parent down to index 1, leaving the root to the first
    // selection step. With n = 6 it sifts 2 and 1; with n up to 3 the loop does not run.
    for (int k = n / 2 - 1; k >= 1; --k) testing_support::ReferenceSiftDown(list.data(), k, n - 1);
    std::vector<Move> tried;
    // Here j is the last index still in the heap, inclusive. For n = 3 the sifts cover 0..2 and
    // then 0..1, and the last move is taken without one.
    for (int j = n - 1; j >= 0; --j) {
      if (j > 0) testing_support::ReferenceSiftDown(list.data(), 0, j);
      tried.push_back(list[0]);
      // The last heap element fills the root just taken, and the next round sifts it down in a
      // heap one shorter. This overwrites the list, so the result is gathered in tried.
      if (j > 0) list[0] = list[j];
    }
    ExpectNonIncreasing(tried, count);
    // Rank order alone would not notice a move that was lost or returned twice.
    EXPECT_TRUE(SameMoves(tried, std::vector<Move>(all.begin(), all.begin() + count)));
  }
}

TEST(MoveOrdering, SortMoveListPutsTheFirstToTryAtIndexZero) {
  const std::vector<Move> all = MiddleGameList();
  for (size_t count = 1; count <= all.size(); ++count) {
    std::vector<Move> list(all.begin(), all.begin() + count);
    search::SortMoveList(list.data(), static_cast<int>(count));
    ExpectNonIncreasing(list, count);
    EXPECT_TRUE(SameMoves(list, std::vector<Move>(all.begin(), all.begin() + count)));
  }
  // The recapture by the pawn leads, the king move comes last.
  std::vector<Move> list = all;
  // Neither end can be a tie: f3e5 is the only other recapture and is made by a knight, and g1h1
  // is the only king move.
  search::SortMoveList(list.data(), static_cast<int>(list.size()));
  EXPECT_TRUE(SameMove(list.front(), Mv("d4e5")));
  EXPECT_TRUE(SameMove(list.back(), Mv("g1h1")));
}

TEST(MoveOrdering, OneMoveListIsTriedOnceAndLeftBySort) {
  testing_support::EmptyBoard();
  Place("wNg1");
  Move list[1] = {Mv("g1f3")};
  search::SortMoveList(list, 1);
  EXPECT_TRUE(SameMove(list[0], Mv("g1f3")));
  int tried = 0;
  // Same loop as lazy selection with n = 1: j starts at 0, so the body runs once and never sifts.
  for (int j = 0; j >= 0; --j) {
    if (j > 0) testing_support::ReferenceSiftDown(list, 0, j);
    EXPECT_TRUE(SameMove(list[0], Mv("g1f3")));
    ++tried;
  }
  EXPECT_EQ(tried, 1);
}

// Quiet pawn steps rank equal: ties take the left child, and an element never passes an equal one.
TEST(MoveOrdering, SiftDownKeepsEqualMovesInPlace) {
  testing_support::EmptyBoard();
  Place("wa2 wb2 wc2 wd2 wKe1");
  const Move king = Mv("e1f1"), a = Mv("a2a3"), b = Mv("b2b3"), c = Mv("c2c3"), d = Mv("d2d3");

  // The king ranks below both pawns and must sink. Its children tie, so a rises from index 1, the
  // king takes that place and b stays at 2.
  Move tie[3] = {king, a, b};
  testing_support::ReferenceSiftDown(tie, 0, 2);
  EXPECT_TRUE(SameMove(tie[0], a));
  EXPECT_TRUE(SameMove(tie[1], king));
  EXPECT_TRUE(SameMove(tie[2], b));

  Move equal[4] = {a, b, c, d};
  testing_support::ReferenceSiftDown(equal, 0, 3);
  EXPECT_TRUE(SameMove(equal[0], a) && SameMove(equal[1], b) && SameMove(equal[2], c) && SameMove(equal[3], d));

  // end bounds the heap: the child at index 2 lies outside 0..1.
  Move bounded[3] = {king, a, b};
  testing_support::ReferenceSiftDown(bounded, 0, 1);
  EXPECT_TRUE(SameMove(bounded[0], a) && SameMove(bounded[1], king) && SameMove(bounded[2], b));
}

struct FrontCase {
  const char* name;
  int count;
  Move move;
  // Entry i names the original move that must end up at index i; {3, 0, 1, 2, 4, 5} means index 3
  // came forward and the three before it moved back one.
  std::vector<int> expected;  // indices into the original list
};

TEST(MoveOrdering, MoveToFront) {
  testing_support::EmptyBoard();
  Place("wa2 wb2 wc2 wd2 we2");
  // The move c2c3 stands at both 2 and 5. Bringing the later one forward would leave c2c3 at index
  // 3, where the case expects d2d3.
  const std::vector<Move> original = {Mv("a2a3"), Mv("b2b3"), Mv("c2c3"), Mv("d2d3"), Mv("e2e3"), Mv("c2c3")};
  Move kindDiffers = Mv("d2d3");
  kindDiffers.kind = DoublePush;
  const FrontCase cases[] = {
      {"missing move", 6, Mv("e2e4"), {0, 1, 2, 3, 4, 5}},
      {"same squares, other kind", 6, kindDiffers, {0, 1, 2, 3, 4, 5}},
      {"index 3", 6, Mv("d2d3"), {3, 0, 1, 2, 4, 5}},
      {"already first", 6, Mv("a2a3"), {0, 1, 2, 3, 4, 5}},
      {"first of two equal entries", 6, Mv("c2c3"), {2, 0, 1, 3, 4, 5}},
      {"beyond count", 3, Mv("d2d3"), {0, 1, 2, 3, 4, 5}},
      {"empty list", 0, Mv("a2a3"), {0, 1, 2, 3, 4, 5}},
  };
  for (const FrontCase& c : cases) {
    std::vector<Move> list = original;
    search::MoveToFront(list.data(), c.count, c.move);
    // Runs over all six entries, not just count, so a write past the given length is caught too.
    for (size_t i = 0; i < list.size(); ++i)
      EXPECT_TRUE(SameMove(list[i], original[c.expected[i]])) << c.name << " index " << i;
  }
}

}  // namespace
