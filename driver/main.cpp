// Program entry: the bench argument, console set-up, the command-line options, the banner (unless
// the interface speaks UCI), the command loop.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/move_list.h"
#include "board/notation.h"
#include "board/output.h"
#include "driver/bench.h"
#include "driver/command_loop.h"
#include "driver/input.h"
#include "driver/state.h"
#include "driver/uci.h"
#include "driver/version.h"
#include "hash/table_size.h"
#include "hash/ttable.h"
#include "search/pools.h"

namespace {

// Interrupts are harmless: the handler only installs itself again.
void IgnoreInterrupt(int) { std::signal(SIGINT, IgnoreInterrupt); }

// A UCI interface sends "uci" at once; a person at the console gets the banner after this wait.
constexpr int FirstLineWaitMs = 1000;

// The size of a table-size option ("-hash-22": 22), 0 for any other argument.
int TableSizeOption(const char* argument) {
  for (int size : hash::tableSizeOptions)
    if (std::string("-hash-") + std::to_string(size) == argument) return size;
  return 0;
}

// The table-size options, -coord for the protocol's standard move notation, -uci for the UCI
// protocol.
void ApplyOptions(int argc, char** argv) {
  for (int i = 1; i < argc;) {
    if (std::strcmp(argv[i], "-coord") == 0 || std::strcmp(argv[i], "-uci") == 0) {
      if (argv[i][1] == 'c')
        driver::UseCoordinateMode();
      else
        driver::game.uciMode = true;
      ++i;  // skips nothing
      continue;
    }
    const int size = TableSizeOption(argv[i]);
    if (size != 0) {
      hash::RequestTableBits(hash::TableBitsForSize(size));
      hash::transposition.memoryCommandAllowed = false;
    }
    // A recognised option skips the argument after it.
    i += size != 0 ? 2 : 1;
  }
}

void PrintBanner() {
  board::Note("\nOrVanti chess engine v%s\n", driver::versionText);
  board::Note("------------------------------\n");
  board::Note("\nWritten by %s, first released 2002-01-12\n", driver::authorText);
  board::Note("Winboard protocol adapter for orvanti [2026-12-22]\n");
}

void PrintStartupNotice() {
  board::Note("\n--------\n");
  board::Note("\nThis version of OrVanti is Winboard only!.\n");
  board::Note("\nIt must be loaded into a Winboard compatible\n");
  board::Note("\nchess gui interface.\n\n");
  board::Note("Type 'quit' to terminate\n\n");
  if (!board::notation.coordinateNotation) board::Print("\n> ");  // no prompt ever in coordinate mode
}

// "orvanti bench [DEPTH]": the bench of orvanti-bench, its result in the form testing
// frameworks read.
int RunBench(int argc, char** argv) {
  long depth = driver::DefaultBenchDepth;
  if (argc > 2) {
    char* end = nullptr;
    depth = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || depth < 1 || depth > driver::MaxBenchDepth || argc > 3) {
      std::fprintf(stderr, "orvanti bench: DEPTH must be a whole number from 1 to %d\n",
                   driver::MaxBenchDepth);
      return 2;
    }
  }
  driver::BenchResult result;
  const int status = driver::RunBench(static_cast<int>(depth), result);
  if (status != 0) return status;
  board::Print("Bench: %llu nodes %llu nps\n", static_cast<unsigned long long>(result.nodes),
               static_cast<unsigned long long>(result.NodesPerSecond()));
  return 0;
}

constexpr const char* UsageText =
    "Usage: orvanti [-coord | -uci] [-hash-SIZE]\n"
    "       orvanti bench [DEPTH]\n"
    "       orvanti --help | -h | --version\n"
    "\n"
    "orvanti is a console chess engine for graphical interfaces, tournament managers and\n"
    "Internet Chess Servers: it reads commands on standard input and answers on standard output.\n"
    "\n"
    "Protocols:\n"
    "  (none)     the xboard/WinBoard protocol with the engine's own move notation and texts\n"
    "  -coord     the xboard protocol as current interfaces speak it: coordinate moves,\n"
    "             protover 2 features, options, pondering, several threads\n"
    "  -uci       the UCI protocol; a first line \"uci\" chooses it as well\n"
    "\n"
    "Table size (else `memory` in the xboard protocol, the option Hash in UCI):\n"
    "  -hash-3, -hash-6, -hash-12, -hash-22, -hash-32, -hash-82, -hash-164\n"
    "             a fixed transposition table from 1.3 MB to 168 MB (the README's table);\n"
    "             the argument after it is skipped\n"
    "\n"
    "Benchmark:\n"
    "  bench [DEPTH]  searches a fixed set of positions (DEPTH 1 to %d, default %d) and ends\n"
    "             with the line \"Bench: NODES nodes NPS nps\"\n"
    "\n"
    "Settings file: orvanti.ini in the working directory, read at every new game (its keys are\n"
    "options in both protocols as well).\n"
    "\n"
    "Everything else (commands, options, levels, installation): the README of the sources,\n"
    "installed as %s, and the manual page orvanti(6).\n";

void PrintUsage() { std::printf(UsageText, driver::MaxBenchDepth, driver::DefaultBenchDepth, driver::InstalledReadme()); }

void PrintVersion() {
  std::printf("orvanti %s\n", driver::ReleaseVersion());
  std::printf("built with %s\n", driver::BuildDescription().c_str());
}

// --help, -h or --version among the arguments (not in the place a table-size option skips): what
// it asks is printed and the program ends without a protocol.
const char* InformationAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--help" || word == "-h" || word == "--version") return argv[i];
    if (TableSizeOption(argv[i]) != 0) ++i;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  driver::game.computerSide = 0;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  if (argc > 1 && std::strcmp(argv[1], "bench") == 0) return RunBench(argc, argv);
  if (const char* asked = InformationAsked(argc, argv)) {
    if (std::strcmp(asked, "--version") == 0)
      PrintVersion();
    else
      PrintUsage();
    return 0;
  }
  std::signal(SIGINT, IgnoreInterrupt);
  ApplyOptions(argc, argv);
  // The xboard side's banner, unless the interface speaks UCI.
  if (!driver::game.uciMode && !(driver::WaitForLine(FirstLineWaitMs) && driver::QueuedLines() > 0 &&
                                 driver::IsUciLine(driver::LineAt(0)))) {
    PrintBanner();
    PrintStartupNotice();
  }
  driver::CommandLoop();
  if (driver::game.uciMode) return 0;
  board::Note("Allocated move lists: %u\n", static_cast<unsigned>(board::moveCounters.allocatedMoveLists));
  board::Note("Allocated path moves: %u\n", static_cast<unsigned>(search::pools.allocatedPathMoves));
  return 0;
}
