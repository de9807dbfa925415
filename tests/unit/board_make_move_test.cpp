// Making and unmaking moves: restoration, the incremental key, castling rights, castling, en
// passant, captures, promotions, the draw test and replaying the stored line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/position_check.h"
#include "config/new_game.h"
#include "driver/state.h"
#include "eval/values.h"
#include "test_support.h"

namespace {

using namespace board;

using testing_support::Sq;

// Both halves count: keys that share lo but differ in hi belong to different positions, so a test
// of one half could pass by chance.
bool SameKey(const HashKey& a, const HashKey& b) { return a.lo == b.lo && a.hi == b.hi; }

// The first key comes in by value, so a chain of calls builds an expected key without touching the
// stored one. Adding a term a second time takes it out again.
HashKey Xor(HashKey a, const HashKey& b) {
  a.lo ^= b.lo;
  a.hi ^= b.hi;
  return a;
}

// One positional table entry, used to work out by hand what a move should add to or take from
// positionalSum. The sums built from it are computed in int, so adding several entries cannot wrap
// at 16 bits.
int16_t T(PieceCode piece, Square s) { return board::GetEvalTable(piece)[s]; }

// The moves are copied out and the block is given back at once, so callers may make moves and
// generate again while they loop over the result. With no moves nothing is released and the vector
// is empty.
std::vector<Move> LegalMoves() {
  Move* list = nullptr;
  int count = 0;
  GenerateMoves(list, count);
  std::vector<Move> moves(list, list + count);
  if (count > 0) ReleaseMoveList(list);
  return moves;
}

// Everything MakeMove changes outside the history, with the lists kept in slot order.
struct Snapshot {
  // The whole cell array is kept, not just the 64 squares, so a stray write outside the board
  // shows as well.
  std::vector<PieceCode> cells;
  // Slot order is kept because a plain make and unmake must leave it unchanged; Sorted drops it
  // where a reordering is allowed.
  std::vector<std::pair<Square, PieceCode>> lists[2];
  Square kings[2];
  int32_t material[2];
  int16_t positional[2];
  uint8_t side;
  // Comes from history, unlike the other fields, because unmaking must bring back the previous
  // move's target square too.
  Square lastTo;
};

Snapshot Take() {
  Snapshot s;
  s.cells.assign(board::position.board, board::position.board + BoardCells);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < position.pieceCount[c]; ++i)
      s.lists[c].emplace_back(position.pieceList[c][i].square, position.pieceList[c][i].piece);
    s.kings[c] = position.kingSquare[c];
    s.material[c] = position.material[c];
    s.positional[c] = position.positionalSum[c];
  }
  s.side = position.sideToMove;
  s.lastTo = LastMoveTo();
  return s;
}

// Works on its own copy and orders by square, then piece. Two lists with the same pieces in
// different slots become equal, while a missing, doubled or changed piece still shows.
std::vector<std::pair<Square, PieceCode>> Sorted(std::vector<std::pair<Square, PieceCode>> list) {
  std::sort(list.begin(), list.end());
  return list;
}

// Lists, slots, king squares and the key agree with the cells (and, with assertions, the sums).
void ExpectConsistent(const char* text = "") { ASSERT_STREQ(PositionInconsistency(), nullptr) << text; }

// Distinct, uneven table values so that every positional term shows.
void FillEvalTables() {
  // The remainder lies in 0..60, so entries run from -30 to 30: t 0, c 1, s 69 gives 512 % 61 - 30
  // = -6. Within one table two squares share a value only when they lie a multiple of 61 apart, so
  // a forgotten or misplaced term changes the sum.
  for (int t = 0; t < 6; ++t)
    for (int c = 0; c < 2; ++c)
      for (int s = 0; s < SquareLimit; ++s)
        board::weights.evalTables[t][c][s] = static_cast<int16_t>((s * 7 + t * 13 + c * 29) % 61 - 30);
}

// Gives each test a reset engine with hash keys, the uneven tables and a known capture term. A
// test then calls Setup, and its moves are counted from ply 0.
class MakeMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first so that the keys, tables and capture term written below stand,
    // whatever it clears.
    testing_support::ResetEngine();
    board::InitHashTables();
    FillEvalTables();
    // Larger than any entry of the tables, so a missing or extra capture term cannot be hidden by
    // a single table value.
    board::weights.captureTerm = 40;
  }
  // The weights are global; without this reset the made-up tables would leak into later tests of
  // the same program.
  void TearDown() override { testing_support::ResetEngine(); }

  // A refused position fails the test with the parser's message, but the assertion returns only
  // from this helper and not from the calling test.
  static void Setup(const char* fen) {
    char error[128];
    ASSERT_TRUE(config::SetUpFromFen(fen, error, sizeof error)) << fen << ": " << error;
  }

  // The generated move from..to (with the promotion piece when given).
  static Move Find(const char* from, const char* to, PieceCode promotion = 0) {
    // A promotion is found only when its piece is named: with the default 0, a pawn move to the
    // last rank never matches. The piece carries its colour, as in White | Queen.
    for (const Move& m : LegalMoves())
      if (m.from == Sq(from) && m.to == Sq(to) && m.promotion == promotion) return m;
    // ADD_FAILURE marks the test as failed without stopping it, so an empty move has to be
    // returned.
    ADD_FAILURE() << "no move " << from << to;
    return Move{};
  }
};

// Everything but the list order is as in the snapshot.
void ExpectRestored(const Snapshot& before, const char* text) {
  // Compares field by field rather than as a whole, so that a failure names the part that did not
  // come back, and the text names the move.
  const Snapshot after = Take();
  ASSERT_EQ(after.cells, before.cells) << text;
  for (int c = 0; c < 2; ++c) {
    // Sorted on both sides because unmaking a capture puts the victim back at the end of its list,
    // not in its old slot.
    ASSERT_EQ(Sorted(after.lists[c]), Sorted(before.lists[c])) << text;
    ASSERT_EQ(after.kings[c], before.kings[c]) << text;
    ASSERT_EQ(after.material[c], before.material[c]) << text;
    ASSERT_EQ(after.positional[c], before.positional[c]) << text;
  }
  ASSERT_EQ(after.side, before.side) << text;
  ASSERT_EQ(after.lastTo, before.lastTo) << text;
  // Equal cells and sums do not prove the slots and the key right, so these are checked against
  // the board last.
  ExpectConsistent(text);
}

// Walks the tree to the given depth. After every make the position is consistent (the key matches
// the recomputed one, the lists the cells); after every unmake the position is back. A single make and unmake changes
// only the order of a capture victim's list; the moves below the first level may reorder both.
void WalkAndCheck(int depth) {
  for (const Move& m : LegalMoves()) {
    // Taken afresh for every move: walking below an earlier move may have reordered the lists, and
    // the exact order checks further down need the order just before this move.
    const Snapshot before = Take();
    const uint16_t ply = history.gamePly;
    MakeMove(m);
    ASSERT_EQ(history.gamePly, ply + 1);
    // Copied while the move is made, since moves played deeper or later write their own text into
    // the history.
    const std::string text = history.moveText[ply];
    ExpectConsistent(text.c_str());
    UnmakeMove();
    ASSERT_EQ(history.gamePly, ply);
    ExpectRestored(before, text.c_str());
    const uint8_t mover = before.side;
    // The mover's list must keep its exact order, which ExpectRestored does not look at. Even a
    // promotion has to put the pawn back into its own slot.
    ASSERT_EQ(Take().lists[mover], before.lists[mover]) << text;
    // Without a victim nothing is removed from the other side's list, so its order must survive as
    // well.
    if (!(m.kind & (Capture | EnPassant))) {
      ASSERT_EQ(Take().lists[Opponent(mover)], before.lists[Opponent(mover)]) << text;
    }
    if (depth > 1) {
      // The move is made a second time for the descent, so the single make and unmake above was
      // judged before deeper moves could disturb the order. Being the move already stored at this
      // ply, it also exercises replaying.
      MakeMove(m);
      WalkAndCheck(depth - 1);
      UnmakeMove();
      ExpectRestored(before, text.c_str());
    }
  }
}

// The positions bring in castling, promotions by push and by capture, en passant and checks, so
// that each way of changing the lists, sums and key is undone at least once.
TEST_F(MakeMoveTest, MakeUnmakeRestoresAndKeyMatchesRecomputation) {
  const char* positions[] = {
      StartFen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      "4k3/8/8/2pP4/8/8/8/4K3 w - c6 0 1",
  };
  for (const char* fen : positions) {
    SCOPED_TRACE(fen);
    Setup(fen);
    // Two levels let both sides move from every position, and the second level starts from lists
    // already changed by a first move.
    WalkAndCheck(2);
  }
}

// What a made move leaves, exactly: the snapshot with the lists in slot order, the square sets and
// the history entry of the new ply.
struct Made {
  Snapshot snapshot;
  std::vector<SquareMap> sets;
  HashKey key;
  uint8_t rights;
  Square enPassant;
  int16_t lastIrreversible;
};

Made TakeMade() {
  const uint16_t ply = history.gamePly;
  Made made{Take(), {}, history.hashKeys[ply], history.castlingRights[ply], history.enPassantSquare[ply],
            history.lastIrreversible[ply]};
  made.sets.assign(std::begin(position.pieceMap), std::end(position.pieceMap));
  made.sets.insert(made.sets.end(), std::begin(position.colourMap), std::end(position.colourMap));
  return made;
}

void ExpectSame(const Made& a, const Made& b, const char* text) {
  ASSERT_EQ(a.snapshot.cells, b.snapshot.cells) << text;
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(a.snapshot.lists[c], b.snapshot.lists[c]) << text;
    ASSERT_EQ(a.snapshot.kings[c], b.snapshot.kings[c]) << text;
    ASSERT_EQ(a.snapshot.material[c], b.snapshot.material[c]) << text;
    ASSERT_EQ(a.snapshot.positional[c], b.snapshot.positional[c]) << text;
  }
  ASSERT_EQ(a.snapshot.side, b.snapshot.side) << text;
  ASSERT_EQ(a.snapshot.lastTo, b.snapshot.lastTo) << text;
  ASSERT_EQ(a.sets, b.sets) << text;
  ASSERT_TRUE(SameKey(a.key, b.key)) << text;
  ASSERT_EQ(a.rights, b.rights) << text;
  ASSERT_EQ(a.enPassant, b.enPassant) << text;
  ASSERT_EQ(a.lastIrreversible, b.lastIrreversible) << text;
}

// While the texts are deferred, MakeMove and UnmakeMove take their short ways (quiet moves, plain
// captures, castling); from the same position each leaves exactly what the general way leaves,
// list order included, and takes it back exactly as the general way does, by the stored move or
// by the caller's.
void WalkDeferredAgainstGeneral(int depth) {
  static std::vector<std::pair<Position, History>> saved(4);
  for (const Move& m : LegalMoves()) {
    // One by one: a braced pair of the thread-local records trips the undefined-behaviour sanitizer.
    saved[depth].first = position;
    saved[depth].second = history;
    MakeMove(m);
    const std::string text = history.moveText[history.gamePly - 1];
    const Made general = TakeMade();
    UnmakeMove();
    const Made generalBack = TakeMade();
    position = saved[depth].first;
    history = saved[depth].second;
    // Taken back by the stored move and by the caller's.
    for (const bool byCaller : {false, true}) {
      DeferMoveTexts();
      MakeMove(m);
      ExpectSame(general, TakeMade(), text.c_str());
      if (byCaller)
        UnmakeMove(m);
      else
        UnmakeMove();
      WritePendingMoveTexts();
      ExpectSame(generalBack, TakeMade(), text.c_str());
      ASSERT_STREQ(history.moveText[history.gamePly], text.c_str());
    }
    if (depth > 1) {
      MakeMove(m);
      WalkDeferredAgainstGeneral(depth - 1);
      UnmakeMove();
    }
  }
}

TEST_F(MakeMoveTest, DeferredWaysLeaveWhatTheGeneralWayLeaves) {
  const char* positions[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "4k3/8/8/2pP4/8/8/8/4K3 w - c6 0 1",
  };
  for (const char* fen : positions) {
    SCOPED_TRACE(fen);
    Setup(fen);
    WalkDeferredAgainstGeneral(2);
  }
}

// The prefetch's guess of the child's key is exact for every move it claims to cover: no
// castling right lost, no promotion, no pawn taken en passant (double steps included).
TEST_F(MakeMoveTest, LikelyKeyAfterMatchesTheMadeMove) {
  const char* positions[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "4k3/8/8/2pP4/8/8/8/4K3 w - c6 0 1",
  };
  int covered = 0;
  for (const char* fen : positions) {
    SCOPED_TRACE(fen);
    Setup(fen);
    // A first move is made so that the parents vary: after a double step, for instance, the
    // parent's key holds an en-passant term that the guess has to drop.
    for (const Move& first : LegalMoves()) {
      MakeMove(first);
      for (const Move& m : LegalMoves()) {
        const uint16_t ply = history.gamePly;
        // Must be asked before the move is made, because the guess starts from the current
        // position's key.
        const uint32_t guess = LikelyKeyLoAfter(m);
        MakeMove(m);
        // Kind alone is not enough: a king or rook move, or a capture on a rook's home square, can
        // change the rights without any special kind bit, so the rights of both plies are
        // compared.
        const bool special = (m.kind & (Promotion | EnPassant | CastleShort | CastleLong)) != 0 ||
                             history.castlingRights[ply + 1] != history.castlingRights[ply];
        if (!special) {
          ++covered;
          ASSERT_EQ(guess, history.hashKeys[ply + 1].lo)
              << history.moveText[ply - 1] << " " << history.moveText[ply];
        }
        UnmakeMove();
      }
      UnmakeMove();
    }
  }
  // Guards against a test that passes only because nearly every move was skipped as special.
  EXPECT_GT(covered, 1000);
}

TEST_F(MakeMoveTest, DoublePushKeyLastsOnePly) {
  Setup(StartFen);
  const HashKey start = history.hashKeys[0];
  const HashKey* whitePawn = board::GetHashTable(White | Pawn);
  const HashKey* blackPawn = board::GetHashTable(Black | Pawn);

  MakeMove(Find("e2", "e4"));
  // 69 is e3, the square passed over: squares run 16 to a rank with the first rank's row at 32, so
  // e3 is 4 * 16 + 5. The 5 is also the file that picks the en-passant key below.
  EXPECT_EQ(history.enPassantSquare[1], 69);
  // Holds the pawn terms alone. The en-passant and movedHash terms are added only inside the
  // comparison, so this value can be carried on to the next ply.
  HashKey expected = Xor(Xor(start, whitePawn[Sq("e2")]), whitePawn[Sq("e4")]);
  EXPECT_TRUE(SameKey(history.hashKeys[1], Xor(Xor(expected, board::keyTables.enPassantHashTable[5]),
                                               board::keyTables.movedHash)));

  MakeMove(Find("e7", "e6"));
  // 1 means that no en-passant capture is possible; it lies outside the board.
  EXPECT_EQ(history.enPassantSquare[2], 1);
  expected = Xor(Xor(expected, blackPawn[Sq("e7")]), blackPawn[Sq("e6")]);
  // After two plies movedHash has been added twice and cancels, and the en-passant term of e3 must
  // be gone, so only the four pawn terms remain.
  EXPECT_TRUE(SameKey(history.hashKeys[2], expected));
}

TEST_F(MakeMoveTest, CastlingRightsLostByKingRookAndCapture) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    // A sum of bits: 1 and 2 for White's short and long castling, 4 and 8 for Black's. The rook
    // capture a8a1 takes away 8 and 2 together, so 15 becomes 5.
    int rightsAfter;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "f1", 12},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "g1", 12},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1", "b1", 13},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1", "h5", 14},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8", "d8", 3},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8", "a1", 5},   // both long rights
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1", "h8", 10},  // both short rights
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", "a1", "b1", 13},   // already lost: no key
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1", "a2", 13},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1", "d1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.from + c.to);
    Setup(c.fen);
    MakeMove(Find(c.from, c.to));
    EXPECT_EQ(history.castlingRights[1], c.rightsAfter);
    // Checked after making and again after unmaking, since a right lost or regained must change
    // the key with it, while one already gone must leave the key alone.
    EXPECT_STREQ(PositionInconsistency(), nullptr);
    UnmakeMove();
    EXPECT_STREQ(PositionInconsistency(), nullptr);
  }
}

TEST_F(MakeMoveTest, CastlingMovesTheRookAndAddsTheBonus) {
  struct Case {
    const char* fen;
    const char* kingTo;
    const char* rookFrom;
    const char* rookTo;
    int bonus;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "g1", "h1", "f1", 80},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "c1", "a1", "d1", 40},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "g8", "h8", "f8", 80},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "c8", "a8", "d8", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.kingTo);
    Setup(c.fen);
    const uint8_t side = position.sideToMove;
    // Read before the move, because MakeMove overwrites the king square.
    const Square kingFrom = position.kingSquare[side];
    const PieceCode king = static_cast<PieceCode>(side | King);
    const PieceCode rook = static_cast<PieceCode>(side | Rook);
    const Move m = Find(side == White ? "e1" : "e8", c.kingTo);
    ASSERT_NE(m.kind & (CastleShort | CastleLong), 0);
    const int16_t sumBefore = position.positionalSum[side];
    MakeMove(m);
    EXPECT_EQ(board::position.board[Sq(c.kingTo)], king);
    EXPECT_EQ(board::position.board[Sq(c.rookTo)], rook);
    EXPECT_EQ(board::position.board[Sq(c.rookFrom)], 0);
    EXPECT_EQ(board::position.board[kingFrom], 0);
    EXPECT_EQ(position.kingSquare[side], Sq(c.kingTo));
    // Both pieces swap one table entry for another, and the bonus, 80 short or 40 long, goes into
    // the positional sum and not into material.
    const int delta = T(king, Sq(c.kingTo)) - T(king, kingFrom) + T(rook, Sq(c.rookTo)) -
                      T(rook, Sq(c.rookFrom)) + c.bonus;
    EXPECT_EQ(position.positionalSum[side], sumBefore + delta);
    ExpectConsistent();
    UnmakeMove();
    EXPECT_EQ(position.positionalSum[side], sumBefore);
    EXPECT_EQ(board::position.board[Sq(c.rookFrom)], rook);
  }
}

TEST_F(MakeMoveTest, CapturesTakeValueTableEntryAndCaptureTerm) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    PieceCode promotion;
    // Differs from the target only en passant: d5 takes on c6 while the victim stands on c5.
    const char* victimSquare;
    bool captureTerm;  // en passant takes no capture term
  };
  const Case cases[] = {
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", 0, "d5", true},
      {"4k3/8/8/2pP4/8/8/8/4K3 w - c6 0 1", "d5", "c6", 0, "c5", false},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "d4", "e3", 0, "e4", false},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", "b8", White | Queen, "b8", true},
      {"4k3/8/8/8/8/8/p7/1N2K3 b - - 0 1", "a2", "b1", Black | Knight, "b1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.from + c.to);
    Setup(c.fen);
    const uint8_t mover = position.sideToMove;
    const uint8_t victim = Opponent(mover);
    const Square from = Sq(c.from);
    const Square to = Sq(c.to);
    const Square victimSquare = Sq(c.victimSquare);
    const PieceCode pawn = static_cast<PieceCode>(mover | Pawn);
    // Has to be read before the capture, while the victim is still on the board.
    const PieceCode victimPiece = board::position.board[victimSquare];
    const PieceCode landing = c.promotion != 0 ? c.promotion : pawn;
    const Snapshot before = Take();

    MakeMove(Find(c.from, c.to, c.promotion));
    EXPECT_EQ(board::position.board[to], landing);
    EXPECT_EQ(board::position.board[from], 0);
    if (victimSquare != to) {
      EXPECT_EQ(board::position.board[victimSquare], 0);
    }
    EXPECT_EQ(static_cast<size_t>(position.pieceCount[victim]), before.lists[victim].size() - 1);
    // Goes from the square through listSlot to the list entry, so a promotion that changed the
    // cell but left a pawn in the list would fail here.
    EXPECT_EQ(position.pieceList[mover][position.listSlot[to]].piece, landing);
    EXPECT_EQ(position.material[victim], before.material[victim] - board::weights.pieceValue[victimPiece]);
    // Without a promotion the landing piece is the pawn itself, both terms cancel and the mover's
    // material must not change.
    EXPECT_EQ(position.material[mover],
              before.material[mover] - board::weights.pieceValue[pawn] + board::weights.pieceValue[landing]);
    EXPECT_EQ(position.positionalSum[victim], before.positional[victim] - T(victimPiece, victimSquare) -
                                                  (c.captureTerm ? board::weights.captureTerm : 0));
    EXPECT_EQ(position.positionalSum[mover], before.positional[mover] + T(landing, to) - T(pawn, from));
    // The capture was the first ply, so ply 1 becomes the earliest position that the repetition
    // scan may use.
    EXPECT_EQ(history.lastIrreversible[1], 1);
    ExpectConsistent();

    UnmakeMove();
    const Snapshot after = Take();
    EXPECT_EQ(after.cells, before.cells);
    EXPECT_EQ(after.material[victim], before.material[victim]);
    EXPECT_EQ(after.positional[victim], before.positional[victim]);
    EXPECT_EQ(after.positional[mover], before.positional[mover]);
    // The victim's old slot is not restored; it returns as the last entry. This is why
    // ExpectRestored sorts the lists.
    EXPECT_EQ(after.lists[victim].back(), std::make_pair(victimSquare, victimPiece));  // appended
  }
}

TEST_F(MakeMoveTest, RepetitionNeedsTheSameSideToMove) {
  Setup(StartFen);
  // Both knights go out and back, so after the fourth ply the start position stands again with
  // White to move; the three plies before it bring nothing back.
  const char* shuffle[][2] = {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}};
  const int expected[] = {0, 0, 0, 1};
  for (int i = 0; i < 4; ++i) {
    MakeMove(Find(shuffle[i][0], shuffle[i][1]));
    EXPECT_EQ(IsRepetitionOrFifty(), expected[i]) << "ply " << history.gamePly;
  }
}

TEST_F(MakeMoveTest, RepetitionScanSkipsOtherSideAndIrreversibleMoves) {
  struct Case {
    const char* thirdMove[2];
    int plyGivenTheKey;  // of ply 3
    int expected;
  };
  // An equal key counts only with the same side to move and after the last pawn move or capture.
  const Case cases[] = {
      {{"d1", "e1"}, 1, 1},
      {{"d1", "e1"}, 2, 0},
      {{"e4", "d5"}, 1, 0},
      {{"e4", "e5"}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.thirdMove[0]) + c.thirdMove[1] + " ply " + std::to_string(c.plyGivenTheKey));
    Setup("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    MakeMove(Find("e1", "d1"));
    MakeMove(Find("e8", "d8"));
    MakeMove(Find(c.thirdMove[0], c.thirdMove[1]));
    // Forges a repetition by copying the key of ply 3 to an earlier ply. Ply 1 has the same side
    // to move and counts after the king move; ply 2 has the other side and does not. After e4d5 or
    // e4e5 the third ply is itself irreversible, so ply 1 is out of reach.
    history.hashKeys[c.plyGivenTheKey] = history.hashKeys[3];
    EXPECT_EQ(IsRepetitionOrFifty(), c.expected);
  }
}

TEST_F(MakeMoveTest, HundredPliesWithoutPawnMoveOrCapture) {
  // Quiet piece moves whose positions never occurred before with the same side to move.
  auto repeats = [] {
    // Looks back in steps of two, which keeps the side to move the same, and goes all the way to
    // ply 0.
    for (int i = history.gamePly - 2; i >= 0; i -= 2)
      if (SameKey(history.hashKeys[i], history.hashKeys[history.gamePly])) return true;
    return false;
  };
  Setup("rn2k3/8/8/8/8/8/8/RN2K3 w - - 0 1");
  for (int ply = 1; ply <= 100; ++ply) {
    bool played = false;
    for (const Move& m : LegalMoves()) {
      // A capture would restart the count; the position has no pawns, so captures are the only
      // moves to avoid.
      if (m.kind & Capture) continue;
      MakeMove(m);
      if (!repeats()) {
        played = true;
        // Leaves the fresh move on the board, and the next ply goes on from it.
        break;
      }
      UnmakeMove();
    }
    ASSERT_TRUE(played) << "no fresh move at ply " << ply;
    // As no position has come back, the 1 at ply 100 can only come from the count of plies without
    // a pawn move or capture, and it must not come at ply 99.
    ASSERT_EQ(IsRepetitionOrFifty(), ply == 100 ? 1 : 0) << "ply " << ply;
  }
}

TEST_F(MakeMoveTest, ReplayKeepsTextAndContinuation) {
  Setup(StartFen);
  MakeMove(Find("e2", "e4"));
  MakeMove(Find("e7", "e5"));
  EXPECT_STREQ(history.moveText[0], " e2-e4 ");
  EXPECT_STREQ(history.moveText[1], " e7-e5 ");
  UnmakeMove();
  UnmakeMove();
  // Taking moves back lowers gamePly but keeps the stored line, so it can be played forward again.
  EXPECT_EQ(history.storedPlies, 2);
  history.moveText[0][0] = '*';  // a rewrite would remove the mark

  MakeMove(Find("e2", "e4"));
  EXPECT_EQ(history.moveText[0][0], '*');
  EXPECT_EQ(history.storedPlies, 2);
  // Replaying the first move must not cut off the reply stored behind it.
  EXPECT_EQ(history.moveHistory[1].to, Sq("e5"));

  MakeMove(Find("d7", "d5"));  // a different move cuts the stored line back
  EXPECT_EQ(history.storedPlies, 2);
  EXPECT_EQ(history.moveHistory[1].to, Sq("d5"));
  EXPECT_STREQ(history.moveText[1], " d7-d5 ");
}

// While deferred, only the plies stored anew get texts at the end: replayed plies keep theirs
// (marked here), a new move where the old line ended keeps the stored plies as they were and is
// written all the same; the position, list order included, is as before the texts were written.
TEST_F(MakeMoveTest, DeferredTextsOnlyForPliesStoredAnew) {
  const char* kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  // The texts the line gets when made without deferral.
  Setup(kiwipete);
  MakeMove(Find("e5", "f7"));
  MakeMove(Find("e8", "f7"));
  MakeMove(Find("d5", "e6"));
  const std::string want[3] = {history.moveText[0], history.moveText[1], history.moveText[2]};
  UnmakeMove();
  UnmakeMove();
  MakeMove(Find("h3", "g2"));
  const std::string reply = history.moveText[1];

  Setup(kiwipete);
  MakeMove(Find("e5", "f7"));
  MakeMove(Find("e8", "f7"));
  MakeMove(Find("a2", "a3"));
  for (int i = 0; i < 3; ++i) UnmakeMove();
  ASSERT_EQ(history.storedPlies, 3);
  for (int ply = 0; ply < 3; ++ply) history.moveText[ply][0] = '*';  // a rewrite would remove the mark

  DeferMoveTexts();
  MakeMove(Find("e5", "f7"));  // replayed
  MakeMove(Find("e8", "f7"));  // replayed
  MakeMove(Find("d5", "e6"));  // anew, where the old line ended
  EXPECT_EQ(history.storedPlies, 3);
  for (int i = 0; i < 3; ++i) UnmakeMove();
  const Snapshot before = Take();
  WritePendingMoveTexts();
  EXPECT_EQ(history.moveText[0][0], '*');
  EXPECT_EQ(history.moveText[1][0], '*');
  EXPECT_EQ(history.moveText[2], want[2]);
  const Snapshot after = Take();
  EXPECT_EQ(after.lists[White], before.lists[White]);
  EXPECT_EQ(after.lists[Black], before.lists[Black]);
  EXPECT_EQ(after.cells, before.cells);
  EXPECT_EQ(history.gamePly, 0);

  // A new move lower down cuts the line: from there on every ply is written.
  history.moveText[2][0] = '*';
  DeferMoveTexts();
  MakeMove(Find("e5", "f7"));  // replayed
  MakeMove(Find("h3", "g2"));  // anew
  EXPECT_EQ(history.storedPlies, 2);
  UnmakeMove();
  WritePendingMoveTexts();  // the deferral may end above its start
  EXPECT_EQ(history.gamePly, 1);
  EXPECT_EQ(history.moveText[0][0], '*');
  EXPECT_EQ(history.moveText[1], reply);
}

TEST_F(MakeMoveTest, FullHistoryRefusesTheMove) {
  Setup(StartFen);
  const Move m = Find("e2", "e4");
  const Snapshot before = Take();
  // The counter is set by hand to the last ply the history can hold, so one more move would need
  // an entry beyond it. The move was generated earlier, at ply 0, where the history matches the
  // board.
  history.gamePly = HistoryPlies - 1;
  MakeMove(m);
  EXPECT_EQ(history.gamePly, HistoryPlies - 1);
  EXPECT_EQ(Take().cells, before.cells);
  history.gamePly = 0;
}

}  // namespace
