// orvanti-bench: developer tool. Counts the leaves of the legal-move tree (perft, divide) and checks
// them against a suite of known counts; searches a fixed set of positions to a fixed depth (bench).
// main() dispatches on the first word.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/move_count.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "config/new_game.h"
#include "driver/bench.h"
#include "search/threads.h"
#include "eval/evaluate.h"
#include "eval/values.h"
#include "hash/ttable.h"
#include "search/alpha_beta.h"
#include "search/pools.h"
#include "search/think.h"


namespace {

// Exit statuses: main() returns 0 on success, 1 when perft-suite finds a wrong count or an
// unreleased move list, and 2 for bad arguments, an unreadable suite or a bad FEN. The bench
// subcommand can also pass on a nonzero status from driver::RunBench.
constexpr int ExitMismatch = 1;
constexpr int ExitUsage = 2;
// Upper bound both for depths given on the command line and for the D fields of a suite file.
constexpr int MaxPerftDepth = 30;

void PrintUsage() {
  std::fprintf(stderr,
               "usage: orvanti-bench perft DEPTH [FEN] [--no-bulk]\n"
               "       orvanti-bench divide DEPTH [FEN] [--no-bulk]\n"
               "       orvanti-bench perft-suite FILE [MAXDEPTH] [--no-bulk]\n"
               "       orvanti-bench bench [DEPTH] [--threads N]\n"
               "  FEN defaults to the start position and may span several words;\n"
               "  --no-bulk makes and unmakes every leaf instead of counting the last ply's list;\n"
               "  bench searches a fixed set of positions to DEPTH (default %d) and prints the total\n"
               "  node count as its signature (with --threads, N search threads share the table).\n",
               driver::DefaultBenchDepth);
}

// Leaves of the tree of depth plies below the current position. With bulk counting the last ply
// is counted, not generated: the moves of its positions, found without writing them.
uint64_t Perft(int depth, bool bulk) {
  // The position itself is the single leaf. Divide at DEPTH 1 relies on this: it asks for depth 0
  // below each root move and gets 1 for each.
  if (depth == 0) return 1;
  if (bulk && depth == 1) return static_cast<uint64_t>(board::CountLegalMoves());
  board::Move* list = nullptr;
  int count = 0;
  board::GenerateMoves(list, count);
  // No legal moves with plies still to go, as in mate or stalemate, adds no leaves, so shorter
  // lines never count. This return skips ReleaseMoveList; RunDivide likewise releases only when
  // count is above zero.
  if (count == 0) return 0;
  uint64_t nodes = 0;
  if (depth == 1) {
    // Without bulk counting every leaf is still made and taken back, but without a call below.
    for (int i = 0; i < count; ++i) {
      board::MakeMove(list[i]);
      board::UnmakeMove(list[i]);
    }
    nodes = static_cast<uint64_t>(count);
  } else {
    for (int i = 0; i < count; ++i) {
      board::MakeMove(list[i]);
      nodes += Perft(depth - 1, bulk);
      // The position must be back as it was before the next turn, because list[i + 1] was
      // generated for it.
      board::UnmakeMove(list[i]);
    }
  }
  // Released only after the loop, since MakeMove and UnmakeMove read the moves in place from the
  // list.
  board::ReleaseMoveList(list);
  return nodes;
}

// Perft from the current position. The tree's move texts are never read, so they are deferred as
// during a search and written at the end: the history then reads as if each move had written its own.
uint64_t CountLeaves(int depth, bool bulk) {
  // The deferral brackets the whole tree, not each Perft call, so the recursion itself never
  // writes texts. Divide comes through here once per root move, with that move already made.
  board::DeferMoveTexts();
  const uint64_t nodes = Perft(depth, bulk);
  board::WritePendingMoveTexts();
  return nodes;
}

// Coordinate text of a move: from, to and the promotion letter ("e2e4", "e7e8q").
std::string CoordinateText(const board::Move& m) {
  // Files and ranks count from 1, hence the - 1 for the file letter: file 5, rank 2 gives 'a' + 4
  // and '0' + 2, "e2". The promotion is tested as bit flags, and a move with none set stays at
  // four characters.
  std::string text;
  text += static_cast<char>('a' + board::FileOf(m.from) - 1);
  text += static_cast<char>('0' + board::RankOf(m.from));
  text += static_cast<char>('a' + board::FileOf(m.to) - 1);
  text += static_cast<char>('0' + board::RankOf(m.to));
  if (m.promotion & board::Queen) text += 'q';
  else if (m.promotion & board::Rook) text += 'r';
  else if (m.promotion & board::Bishop) text += 'b';
  else if (m.promotion & board::Knight) text += 'n';
  return text;
}

// Accepts text only if all of it is a number within low..high. "12x" leaves end at the 'x' and
// fails; a number too big for long is clamped by strtol and then fails the range check. The value
// is overwritten even when the result is false, so callers must not use it after a failure.
bool ParseInt(const char* text, long low, long high, long& value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return *end == '\0' && value >= low && value <= high;
}

// An empty fen means the start position. On failure the reason goes to stderr here, so callers
// only need to return their exit status.
bool SetUp(const std::string& fen) {
  char error[160];
  if (config::SetUpFromFen(fen.empty() ? board::StartFen : fen.c_str(), error, sizeof error)) return true;
  std::fprintf(stderr, "orvanti-bench: bad FEN: %s\n", error);
  return false;
}

// The arguments after the subcommand, with --no-bulk taken out.
struct Arguments {
  std::vector<std::string> words;
  bool bulk = true;
  std::string threads;  // --threads N (bench)
};

// Starts at 2 to skip the program name and the subcommand. Options may stand anywhere among the
// words, and the last --threads wins. A --threads with nothing after it is kept as an ordinary
// word, which bench then rejects as a DEPTH.
Arguments CollectArguments(int argc, char** argv) {
  Arguments args;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-bulk") == 0)
      args.bulk = false;
    else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
      args.threads = argv[++i];
    else
      args.words.emplace_back(argv[i]);
  }
  return args;
}

// Rebuilds a FEN that the shell split at its spaces; a quoted FEN arrives as one word and passes
// through unchanged. With no words from first on, the result is empty, which SetUp takes as the
// start position.
std::string JoinFrom(const std::vector<std::string>& words, size_t first) {
  std::string joined;
  for (size_t i = first; i < words.size(); ++i) {
    if (!joined.empty()) joined += ' ';
    joined += words[i];
  }
  return joined;
}

// DEPTH and the FEN words of perft and divide.
bool DepthAndPosition(const Arguments& args, const char* command, long& depth) {
  if (args.words.empty() || !ParseInt(args.words[0].c_str(), 1, MaxPerftDepth, depth)) {
    std::fprintf(stderr, "orvanti-bench %s: DEPTH must be a whole number from 1 to %d\n", command,
                 MaxPerftDepth);
    return false;
  }
  return SetUp(JoinFrom(args.words, 1));
}

int RunPerft(const Arguments& args) {
  long depth = 0;
  if (!DepthAndPosition(args, "perft", depth)) return ExitUsage;
  const auto start = std::chrono::steady_clock::now();
  const uint64_t nodes = CountLeaves(static_cast<int>(depth), args.bulk);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  const long long us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  // Computed from microseconds so that runs shorter than a millisecond still give a rate, and in
  // floating point so that the product cannot overflow 64 bits. For example, 8902 nodes in 2000 us
  // gives 4451000 nodes/s. A time of 0 us prints a rate of 0.
  const unsigned long long rate = us > 0 ? static_cast<unsigned long long>(nodes * 1000000.0 / us) : 0;
  std::printf("Nodes searched: %llu\n", static_cast<unsigned long long>(nodes));
  std::printf("Time: %lld ms, %llu nodes/s\n", ms, rate);
  return 0;
}

int RunDivide(const Arguments& args) {
  long depth = 0;
  if (!DepthAndPosition(args, "divide", depth)) return ExitUsage;
  board::Move* list = nullptr;
  int count = 0;
  board::GenerateMoves(list, count);
  uint64_t total = 0;
  for (int i = 0; i < count; ++i) {
    board::MakeMove(list[i]);
    // One ply is already spent on the root move, so the subtree is a ply shallower; the subtotals
    // add up to what perft reports for the full depth.
    const uint64_t nodes = CountLeaves(static_cast<int>(depth) - 1, args.bulk);
    board::UnmakeMove();
    std::printf("%s: %llu\n", CoordinateText(list[i]).c_str(), static_cast<unsigned long long>(nodes));
    total += nodes;
  }
  if (count > 0) board::ReleaseMoveList(list);
  std::printf("\nNodes searched: %llu\n", static_cast<unsigned long long>(total));
  return 0;
}

// One line of a suite: "FEN ;D1 20 ;D2 400 ...".
struct SuiteEntry {
  std::string fen;
  // Pairs of depth and expected leaf count, in the order of the line.
  std::vector<std::pair<int, uint64_t>> counts;
};

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Text of only white space must return here: substr with first at npos would throw.
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Cuts the line at its semicolons: the text before the first is the FEN, each later piece a
// "D<depth> <count>" field. A line without a FEN or without any count is refused.
bool ParseSuiteLine(const std::string& line, SuiteEntry& entry) {
  size_t semicolon = line.find(';');
  entry.fen = Trimmed(line.substr(0, semicolon));
  if (entry.fen.empty()) return false;
  while (semicolon != std::string::npos) {
    const size_t next = line.find(';', semicolon + 1);
    const std::string field = Trimmed(line.substr(semicolon + 1, next == std::string::npos ? std::string::npos
                                                                                          : next - semicolon - 1));
    int depth = 0;
    unsigned long long count = 0;
    char rest = 0;
    // The trailing %c catches leftovers: "D2 400" converts two items and passes, "D2 400 x"
    // converts three and fails. An empty field, as after a closing semicolon, fails too.
    if (std::sscanf(field.c_str(), "D%d %llu %c", &depth, &count, &rest) != 2 || depth < 1 ||
        depth > MaxPerftDepth)
      return false;
    entry.counts.emplace_back(depth, count);
    semicolon = next;
  }
  return !entry.counts.empty();
}

bool ReadSuite(const char* path, std::vector<SuiteEntry>& suite) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "orvanti-bench perft-suite: cannot read %s\n", path);
    return false;
  }
  std::string line;
  // The number advances on blank and comment lines as well, so the error message gives the true
  // line in the file. The first malformed line rejects the whole suite.
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string text = Trimmed(line);
    if (text.empty() || text[0] == '#') continue;
    SuiteEntry entry;
    if (!ParseSuiteLine(text, entry)) {
      std::fprintf(stderr, "orvanti-bench perft-suite: %s:%d: expected \"FEN ;D1 N ;D2 N ...\"\n", path, number);
      return false;
    }
    suite.push_back(entry);
  }
  return true;
}

int RunPerftSuite(const Arguments& args) {
  long maxDepth = MaxPerftDepth;
  if (args.words.empty() || args.words.size() > 2 ||
      (args.words.size() == 2 && !ParseInt(args.words[1].c_str(), 1, MaxPerftDepth, maxDepth))) {
    std::fprintf(stderr, "orvanti-bench perft-suite: expected FILE and an optional MAXDEPTH from 1 to %d\n",
                 MaxPerftDepth);
    return ExitUsage;
  }
  std::vector<SuiteEntry> suite;
  if (!ReadSuite(args.words[0].c_str(), suite)) return ExitUsage;
  // Sets up every position once before counting starts, so a bad FEN late in the file is reported
  // at once rather than after long counts.
  for (const SuiteEntry& entry : suite)
    if (!SetUp(entry.fen)) return ExitUsage;

  int checks = 0;
  int mismatches = 0;
  for (const SuiteEntry& entry : suite) {
    SetUp(entry.fen);
    for (const auto& [depth, expected] : entry.counts) {
      // Skipped depths do not enter the checks total. With MAXDEPTH 3, a line with D1 to D5 adds
      // three checks.
      if (depth > maxDepth) continue;
      ++checks;
      const uint64_t got = CountLeaves(depth, args.bulk);
      if (got != expected) {
        ++mismatches;
        std::printf("MISMATCH depth %d: expected %llu, got %llu: %s\n", depth,
                    static_cast<unsigned long long>(expected), static_cast<unsigned long long>(got),
                    entry.fen.c_str());
      }
    }
    // Every list taken during the counts should be released by now. A remainder counts as a
    // mismatch, so it fails the run even when all the leaf counts agree.
    if (board::moveCounters.allocatedMoveLists != 0) {
      ++mismatches;
      std::printf("LEAK: %d move lists not released: %s\n", board::moveCounters.allocatedMoveLists,
                  entry.fen.c_str());
      // Cleared so that the next position is not blamed for the same lists.
      board::moveCounters.allocatedMoveLists = 0;
    }
  }
  std::printf("perft-suite: %zu positions, %d checks, %d mismatches\n", suite.size(), checks, mismatches);
  return mismatches == 0 ? 0 : ExitMismatch;
}

int RunBench(const Arguments& args) {
  long depth = driver::DefaultBenchDepth;
  // Guards words[0] below; without a word, depth keeps its default.
  const bool depthGiven = args.words.size() == 1;
  if (args.words.size() > 1 ||
      (depthGiven && !ParseInt(args.words[0].c_str(), 1, driver::MaxBenchDepth, depth))) {
    std::fprintf(stderr, "orvanti-bench bench: DEPTH must be a whole number from 1 to %d\n",
                 driver::MaxBenchDepth);
    return ExitUsage;
  }
  long threads = 1;
  if (!args.threads.empty() && !ParseInt(args.threads.c_str(), 1, search::MaxThreads, threads)) {
    std::fprintf(stderr, "orvanti-bench bench: --threads takes a whole number from 1 to %d\n", search::MaxThreads);
    return ExitUsage;
  }
  driver::BenchResult result;
  // A nonzero status becomes the exit status, and no signature is printed.
  const int status = driver::RunBench(static_cast<int>(depth), result, static_cast<int>(threads));
  if (status != 0) return status;
  std::printf("Bench signature: %llu\n", static_cast<unsigned long long>(result.nodes));
  std::printf("Time: %lld ms, %llu nodes/s\n", static_cast<long long>(result.microseconds / 1000),
              static_cast<unsigned long long>(result.NodesPerSecond()));
  return 0;
}

struct Subcommand {
  const char* name;
  int (*run)(const Arguments&);
};

// Names are matched exactly and in full by main(), so "perft" does not catch "perft-suite". A new
// subcommand needs an entry here and a line in PrintUsage.
constexpr Subcommand subcommands[] = {
    {"perft", RunPerft},
    {"divide", RunDivide},
    {"perft-suite", RunPerftSuite},
    {"bench", RunBench},
};

}  // namespace

int main(int argc, char** argv) {
  // Set before any subcommand runs, since each of them sets up its positions afterwards.
  board::keyTables.useFixedSeed = true;  // the same keys on every run
  if (argc >= 2)
    for (const Subcommand& command : subcommands)
      if (std::strcmp(argv[1], command.name) == 0) return command.run(CollectArguments(argc, argv));
  if (argc >= 2) std::fprintf(stderr, "orvanti-bench: unknown subcommand '%s'\n", argv[1]);
  PrintUsage();
  return ExitUsage;
}
