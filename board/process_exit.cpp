/*
 * Output is flushed before the hook runs, since the hook may not return; if it does, std::exit
 * follows.
 */
#include "board/process_exit.h"

#include "board/output.h"

#include <cstdio>
#include <cstdlib>

namespace board {

ExitHook exitHook = nullptr;

void ExitEngine(int status) {
  FlushOutput();
  if (exitHook != nullptr) exitHook(status);
  std::exit(status);
}

void ExitOnRefusedAllocation() {
  Note("ERROR: malloc van ptr mislukt\n");
  ExitEngine(1);
}

}  // namespace board
