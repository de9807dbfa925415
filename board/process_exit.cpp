#include "board/process_exit.h"

#include <cstdio>
#include <cstdlib>

namespace board {

ExitHook exitHook = nullptr;

void ExitEngine(int status) {
  std::fflush(stdout);
  if (exitHook != nullptr) exitHook(status);
  std::exit(status);
}

void ExitOnRefusedAllocation() {
  std::printf("ERROR: malloc van ptr mislukt\n");
  ExitEngine(1);
}

}  // namespace board
