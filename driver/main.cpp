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
#include "hash/table_size.h"
#include "hash/ttable.h"
#include "search/pools.h"

namespace {

// Interrupts are harmless: the handler only installs itself again.
void IgnoreInterrupt(int) { std::signal(SIGINT, IgnoreInterrupt); }

// A UCI interface sends "uci" at once; a person at the console gets the banner after this wait.
constexpr int FirstLineWaitMs = 1000;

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
    bool recognised = false;
    for (int size : hash::tableSizeOptions) {
      if (std::string("-hash-") + std::to_string(size) == argv[i]) {
        hash::RequestTableBits(hash::TableBitsForSize(size));
        hash::transposition.memoryCommandAllowed = false;
        recognised = true;
        break;
      }
    }
    // A recognised option skips the argument after it.
    i += recognised ? 2 : 1;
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

}  // namespace

int main(int argc, char** argv) {
  driver::game.computerSide = 0;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  if (argc > 1 && std::strcmp(argv[1], "bench") == 0) return RunBench(argc, argv);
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
