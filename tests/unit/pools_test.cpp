// The pools behind move lists and path nodes: counters, copies, independence of blocks, release
// in any order, reuse, and the counter reset with lists still held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "board/move_list.h"
#include "search/pools.h"

namespace {

using board::Move;

Move Numbered(int n) {
  return Move{static_cast<board::Square>(33 + n % 100), static_cast<board::Square>(n), static_cast<board::PieceCode>(n & 0xff),
              0, static_cast<uint8_t>(n % 7)};
}

// A block filled to capacity with moves numbered from first.
void Fill(Move* block, int first) {
  for (int i = 0; i < board::MoveBlockCapacity; ++i) block[i] = Numbered(first + i);
}

bool Holds(const Move* block, int first, int count) {
  for (int i = 0; i < count; ++i)
    if (!board::SameMove(block[i], Numbered(first + i))) return false;
  return true;
}

// Small deterministic generator for the orders of release.
uint32_t Next(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

class Pools : public ::testing::Test {
 protected:
  void SetUp() override { search::ResetListCounters(); }
  void TearDown() override { search::ResetListCounters(); }
};

TEST_F(Pools, HandOutCopiesAndCountsEveryList) {
  std::vector<Move> source;
  for (int i = 0; i < board::MoveBlockCapacity; ++i) source.push_back(Numbered(i));
  const int counts[] = {1, 20, board::MoveBlockCapacity};
  std::vector<Move*> lists;
  for (int count : counts) {
    lists.push_back(board::HandOutMoveList(source.data(), count));
    EXPECT_EQ(board::moveCounters.allocatedMoveLists, lists.size());
  }
  for (size_t i = 0; i < lists.size(); ++i) EXPECT_TRUE(Holds(lists[i], 0, counts[i]));
  // Release in the middle, then the last, then the first.
  for (size_t i : {1, 2, 0}) board::ReleaseMoveList(lists[i]);
  EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0);
  board::ReleaseMoveList(nullptr);
  EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0);
}

// Blocks held at the same time never overlap, over several chunks' worth of blocks.
TEST_F(Pools, HeldBlocksAreIndependent) {
  std::vector<Move*> blocks;
  for (int i = 0; i < 100; ++i) {
    blocks.push_back(board::AcquireMoveBlock());
    Fill(blocks.back(), i * 1000);
  }
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(Holds(blocks[i], i * 1000, board::MoveBlockCapacity)) << i;
  EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0);  // acquired, not yet committed
  for (Move* block : blocks) board::ReleaseMoveList(board::CommitMoveBlock(block, 5));
  EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0);
}

TEST_F(Pools, CommitCountsOnlyNonEmptyBlocks) {
  Move* empty = board::AcquireMoveBlock();
  EXPECT_EQ(board::CommitMoveBlock(empty, 0), nullptr);
  EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0);
  Move* block = board::AcquireMoveBlock();
  Fill(block, 0);
  Move* list = board::CommitMoveBlock(block, 3);
  EXPECT_EQ(list, block);
  EXPECT_EQ(board::moveCounters.allocatedMoveLists, 1);
  EXPECT_TRUE(Holds(list, 0, 3));
  board::ReleaseMoveList(list);
  EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0);
}

// Up to Held lists at once in random hand-out and release order: once the pool holds that many
// blocks it never grows again, and the counter always equals the lists held.
TEST_F(Pools, MoveBlocksAreReusedInAnyOrder) {
  constexpr size_t Held = 60;
  const Move source[2] = {Numbered(1), Numbered(2)};
  std::vector<Move*> held;
  for (size_t i = 0; i < Held; ++i) held.push_back(board::HandOutMoveList(source, 2));
  const size_t created = board::MoveBlocksCreated();
  uint32_t seed = 1;
  for (int cycle = 0; cycle < 100000; ++cycle) {
    if (held.size() == Held || (!held.empty() && Next(seed) % 2 == 0)) {
      const size_t i = Next(seed) % held.size();
      ASSERT_TRUE(Holds(held[i], 1, 2));
      board::ReleaseMoveList(held[i]);
      held[i] = held.back();
      held.pop_back();
    } else {
      held.push_back(board::HandOutMoveList(source, 2));
    }
    ASSERT_EQ(board::moveCounters.allocatedMoveLists, held.size());
  }
  EXPECT_EQ(board::MoveBlocksCreated(), created);
  EXPECT_GE(created, Held);
  for (Move* list : held) board::ReleaseMoveList(list);
  EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0);
}

// A new game resets the counters while lists and nodes may still be held: those stay intact,
// are not handed out again, and can still be released.
TEST_F(Pools, ResetKeepsHeldListsAndNodesValid) {
  const Move source[3] = {Numbered(4), Numbered(5), Numbered(6)};
  Move* list = board::HandOutMoveList(source, 3);
  search::PathMove* node = search::NewPathMove();
  node->move = Numbered(9);
  search::ResetListCounters();
  EXPECT_EQ(board::moveCounters.allocatedMoveLists, 0);
  EXPECT_EQ(search::pools.allocatedPathMoves, 0);
  std::vector<Move*> others;
  std::vector<search::PathMove*> otherNodes;
  for (int i = 0; i < 40; ++i) {
    others.push_back(board::HandOutMoveList(source, 1));
    otherNodes.push_back(search::NewPathMove());
    EXPECT_NE(others.back(), list);
    EXPECT_NE(otherNodes.back(), node);
  }
  EXPECT_TRUE(Holds(list, 4, 3));
  EXPECT_TRUE(board::SameMove(node->move, Numbered(9)));
  for (Move* other : others) board::ReleaseMoveList(other);
  for (search::PathMove* other : otherNodes) search::FreePath(other);
  board::ReleaseMoveList(list);
  search::FreePath(node);
}

// A line of five nodes; freeing from the middle frees only the rest of the line.
TEST_F(Pools, PathNodesAreCountedAndFreedWithTheRestOfTheLine) {
  search::PathMove* nodes[5];
  for (int i = 0; i < 5; ++i) {
    nodes[i] = search::NewPathMove();
    EXPECT_EQ(nodes[i]->next, nullptr);
    EXPECT_EQ(nodes[i]->text[0], '\0');
    nodes[i]->move = Numbered(i);
    if (i > 0) nodes[i - 1]->next = nodes[i];
    EXPECT_EQ(search::pools.allocatedPathMoves, i + 1);
  }
  EXPECT_EQ(std::set<search::PathMove*>(nodes, nodes + 5).size(), 5u);
  nodes[1]->next = nullptr;
  search::FreePath(nodes[2]);
  EXPECT_EQ(search::pools.allocatedPathMoves, 2);
  EXPECT_TRUE(board::SameMove(nodes[0]->move, Numbered(0)) && board::SameMove(nodes[1]->move, Numbered(1)));
  search::FreePath(nullptr);
  EXPECT_EQ(search::pools.allocatedPathMoves, 2);
  search::FreePath(nodes[0]);
  EXPECT_EQ(search::pools.allocatedPathMoves, 0);
}

// Lines of random length made and freed: a reused node comes back with empty text and link, and
// the pool stops growing once it has held the most nodes ever alive at once.
TEST_F(Pools, PathNodesAreReused) {
  constexpr int MaxLine = 300;
  std::vector<search::PathMove*> warm;
  for (int i = 0; i < 2 * MaxLine; ++i) warm.push_back(search::NewPathMove());
  for (search::PathMove* node : warm) search::FreePath(node);
  const size_t created = search::PathNodesCreated();
  uint32_t seed = 3;
  search::PathMove* lines[2] = {nullptr, nullptr};
  int lengths[2] = {0, 0};
  for (int cycle = 0; cycle < 100000; ++cycle) {
    search::PathMove*& line = lines[cycle % 2];
    int& length = lengths[cycle % 2];
    if (Next(seed) % 3 == 0) {
      search::FreePath(line);
      line = nullptr;
      length = 0;
    }
    if (length < MaxLine) {
      ++length;
      search::PathMove* node = search::NewPathMove();
      ASSERT_EQ(node->next, nullptr);
      ASSERT_EQ(node->text[0], '\0');
      node->text[0] = 'x';
      node->next = line;
      line = node;
    }
  }
  EXPECT_EQ(search::PathNodesCreated(), created);
  search::FreePath(lines[0]);
  search::FreePath(lines[1]);
  EXPECT_EQ(search::pools.allocatedPathMoves, 0);
}

}  // namespace
