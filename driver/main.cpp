// Program entry: console set-up, the table-size option, the banner, the command loop.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/move_list.h"
#include "board/notation.h"
#include "board/output.h"
#include "driver/command_loop.h"
#include "driver/state.h"
#include "hash/table_size.h"
#include "hash/ttable.h"
#include "search/pools.h"

namespace {

// Interrupts are harmless: the handler only installs itself again.
void IgnoreInterrupt(int) { std::signal(SIGINT, IgnoreInterrupt); }

// The table-size options, and -coord for the protocol's standard move notation.
void ApplyOptions(int argc, char** argv) {
  for (int i = 1; i < argc;) {
    if (std::strcmp(argv[i], "-coord") == 0) {
      board::notation.coordinateNotation = true;  // skips nothing
      ++i;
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
  board::Print("\nOrVanti chess engine v%s\n", driver::versionText);
  board::Print("------------------------------\n");
  board::Print("\nWritten by T.Pellaroy, first released 2002-01-12\n");
  board::Print("Winboard protocol adapter for orvanti [2026-12-22]\n");
}

void PrintStartupNotice() {
  board::Print("\n--------\n");
  board::Print("\nThis version of OrVanti is Winboard only!.\n");
  board::Print("\nIt must be loaded into a Winboard compatible\n");
  board::Print("\nchess gui interface.\n\n");
  board::Print("Type 'quit' to terminate\n\n");
  if (!board::notation.coordinateNotation) board::Print("\n> ");  // no prompt ever in coordinate mode
}

}  // namespace

int main(int argc, char** argv) {
  driver::game.computerSide = 0;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::signal(SIGINT, IgnoreInterrupt);
  ApplyOptions(argc, argv);
  PrintBanner();
  PrintStartupNotice();
  driver::CommandLoop();
  board::Print("Allocated move lists: %u\n", static_cast<unsigned>(board::moveCounters.allocatedMoveLists));
  board::Print("Allocated path moves: %u\n", static_cast<unsigned>(search::pools.allocatedPathMoves));
  return 0;
}
