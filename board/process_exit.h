// Ending the process from deep inside the engine (a refused allocation, "quit", a table too small).
// The hook lets a test harness or fuzzer catch the exit instead of losing the process.
#pragma once

namespace board {

using ExitHook = void (*)(int status);
extern ExitHook exitHook;  // nullptr: call std::exit

[[noreturn]] void ExitEngine(int status);
// "ERROR: malloc van ptr mislukt" and exit status 1.
[[noreturn]] void ExitOnRefusedAllocation();

}  // namespace board
