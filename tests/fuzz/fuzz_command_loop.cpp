// Fuzz target: the command loop fed an arbitrary byte stream as standard input.
// Every input starts from program-start state and runs through the real loop, engine turns and
// analysis included; the search's depth limit keeps every search within milliseconds.
// An input whose first line is "-coord" runs as with that command-line option (coordinate
// notation, setboard, usermove); the line itself is not fed to the loop. An input whose first line
// is "uci" runs the UCI front end, as the engine does. Inputs of odd length search with two
// threads (and "cores" or the Threads option may ask for more).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "board/move_list.h"
#include "board/notation.h"
#include "driver/command_loop.h"
#include "driver/state.h"
#include "fuzz_support.h"
#include "search/pools.h"
#include "search/think.h"

namespace {

constexpr int8_t FuzzDepthLimit = 2;
// An ordinary input counts a few thousand nodes in all; the budget stops set-up positions whose
// capture search explodes and inputs made of hundreds of searches.
constexpr uint32_t NodeBudget = 20000;
constexpr char CoordOption[] = "-coord\n";
constexpr size_t CoordOptionLength = sizeof CoordOption - 1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::PrepareProcess(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::FreshEngine(NodeBudget);
  const fuzz::ReleaseAtEnd release;
  search::state.depthLimit = FuzzDepthLimit;
  // The search looks at its input every 16 nodes instead of every 1024, so that lines arrive
  // during searches ("?", "quit", moves and "exit" in analysis) even within two plies; a memory
  // stream hands out one line per look.
  search::state.checkMask = 15;
  if (size % 2 == 1) search::state.threads = 2;
  if (size >= CoordOptionLength && std::memcmp(data, CoordOption, CoordOptionLength) == 0) {
    driver::UseCoordinateMode();  // as the -coord option does
    data += CoordOptionLength;
    size -= CoordOptionLength;
    if (size == 0) return 0;
  }
  std::vector<uint8_t> bytes(data, data + size);
  std::FILE* input = fmemopen(bytes.data(), bytes.size(), "r");
  if (input == nullptr) return 0;
  driver::inputStream = input;
  bool exited = false;
  try {
    driver::CommandLoop();
  } catch (const fuzz::EngineExit&) {
    exited = true;  // "quit" may end the process in the middle of a search
  }
  std::fflush(stdout);
  driver::inputStream = stdin;
  std::fclose(input);
  // Between two lines the engine holds no move list and no path node.
  if (!exited) {
    FUZZ_CHECK(board::moveCounters.allocatedMoveLists == 0);
    FUZZ_CHECK(search::pools.allocatedPathMoves == 0);
  }
  if (driver::game.boardReady) fuzz::CheckBoardConsistency();
  return 0;
}
