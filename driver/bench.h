// The bench: a fixed set of positions searched to a fixed depth with fixed keys, so that the total
// node count (the bench signature) changes only when the search does. orvanti-bench and
// "orvanti bench" run the same routine.
#pragma once
#include <cstdint>

namespace driver {

constexpr int DefaultBenchDepth = 6;
constexpr int MaxBenchDepth = 30;

// Bench: the same positions, depth and keys on every run, so the total node count changes only when
// the search does. Openings, middle games with tactics, endgames; all with legal moves to play.
inline constexpr const char* BenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2",
    "rnbqk2r/ppp1ppbp/3p1np1/8/2PPP3/2N5/PP3PPP/R1BQKBNR w KQkq - 0 5",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq - 0 7",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "r2q1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2rq1rk1/pp1bppbp/3p1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 4 12",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPPQ2PP/R4RK1 w - - 0 13",
    "r2qr1k1/1p1nbppp/p2pbn2/4p3/4P3/1NN1BP2/PPPQB1PP/R4RK1 w - - 5 12",
    "3r1rk1/pp3ppp/2n1bq2/2b1p3/4P3/2NB1N2/PPP2PPP/R2Q1RK1 w - - 0 12",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "k7/8/2K5/8/8/8/8/1R6 w - - 0 1",
    "2r3k1/5ppp/8/8/8/8/5PPP/2R3K1 w - - 0 1",
    "8/pp2r1k1/2p1p3/3pP2p/3P2p1/P1P3P1/1P3R1P/6K1 w - - 0 1",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    "3k4/R7/8/4KP2/8/8/8/r7 b - - 0 1",
    "8/8/1p3k2/p1p5/P1P1K3/1P6/8/8 w - - 0 1",
    "8/5k2/8/5P2/5K2/8/8/8 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/8/8/8/8/2k5/1p6/4K2Q w - - 0 1",
    "8/3k4/8/8/3N4/3K4/3B4/8 w - - 0 1",
    "8/2b5/4k3/3p4/3P4/2N1K3/8/8 w - - 0 1",
};

struct BenchResult {
  uint64_t nodes = 0;        // the signature
  int64_t microseconds = 0;  // time spent searching
  uint64_t NodesPerSecond() const;
};

// Searches every bench position to depth from program-start state, printing a table line for
// each. Returns 0, or after a line saying why, 1 when a position has no move or leaks memory and
// 2 for a position that cannot be set up. The table-set-up report goes nowhere. With more than
// one thread the node counts are the sums over the threads (and vary from run to run).
int RunBench(int depth, BenchResult& result, int threads = 1);

}  // namespace driver
