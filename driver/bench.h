// The bench: a fixed set of positions searched to a fixed depth with fixed keys, so that the total
// node count (the bench signature) changes only when the search does. orvanti-bench and
// "orvanti bench" run the same routine.
#pragma once
#include <cstdint>

namespace driver {

constexpr int DefaultBenchDepth = 6;
constexpr int MaxBenchDepth = 30;

struct BenchResult {
  uint64_t nodes = 0;        // the signature
  int64_t microseconds = 0;  // time spent searching
  uint64_t NodesPerSecond() const;
};

// Searches every bench position to depth from program-start state, printing a table line for
// each. Returns 0, or after a line saying why, 1 when a position has no move or leaks memory and
// 2 for a position that cannot be set up. The table-set-up report goes nowhere.
int RunBench(int depth, BenchResult& result);

}  // namespace driver
