// Shared pieces of the fuzz targets: a quiet, isolated process and a fresh engine per input.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/keys.h"
#include "board/output.h"
#include "board/position_check.h"
#include "board/process_exit.h"
#include "driver/input.h"
#include "driver/process_state.h"
#include "driver/uci.h"
#include "hash/ttable.h"
#include "search/think.h"
#include "search/threads.h"

namespace fuzz {

// Thrown by the exit hook: "quit" and the error exits come back to the harness instead of
// ending the fuzzer.
struct EngineExit {
  int status;
};

// The helper threads of a search that "quit" leaves stop first: the harness goes on to reset and
// free what they read.
inline void ThrowExit(int status) {
  search::StopHelpers();
  throw EngineExit{status};
}

// Table bits of every game in a fuzz run: 2^8 entries (5 KB, two levels of 128) instead of the
// default 10 MB, so that a game set-up costs little and the table fills and collides within a few
// short searches, which the keep methods and the second level then decide. They are also the
// cap: a size chosen by "memory", the UCI Hash option or use_hashsize is read and handled as
// always, but the table it sets up keeps these bits.
constexpr uint8_t FuzzTableBits = 8;

// A fault the sanitizers cannot see: report it and abort, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                  \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);       \
      std::abort();                                                                            \
    }                                                                                          \
  } while (0)

// Paths on the command line made absolute (corpus directories, crash files, artifact prefix,
// dictionary), since PrepareProcess changes the working directory before libFuzzer reads its
// arguments. -seed_inputs is left alone: fork mode passes it as "@file" with an absolute path.
inline void MakePathArgumentsAbsolute(int* argc, char*** argv) {
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) == nullptr) std::abort();
  const std::string here = std::string(buffer) + "/";
  auto absolute = [&here](const std::string& path) { return path.empty() || path[0] == '/' ? path : here + path; };
  bool prefixGiven = false;
  for (int i = 0; i < *argc; ++i) {
    std::string word = (*argv)[i];
    const size_t equals = word.find('=');
    if (i == 0 || word.empty()) {
    } else if (word[0] != '-') {
      word = absolute(word);
    } else if (equals != std::string::npos) {
      const std::string flag = word.substr(0, equals + 1);
      const std::string value = word.substr(equals + 1);
      for (const char* name : {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file=",
                               "-features_dir="})
        if (flag == name) word = flag + absolute(value);
      prefixGiven = prefixGiven || flag == "-artifact_prefix=";
    }
    words.push_back(word);
  }
  if (!prefixGiven) words.push_back("-artifact_prefix=" + here);
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(words.size());
  *argv = pointers.data();
}

// True for the process that -jobs=N (N > 0) makes start the jobs: it runs no input, and the jobs'
// logs (fuzz-N.log) go to its working directory.
inline bool StartsJobs(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "-jobs=", 6) == 0 && std::atoi(argv[i] + 6) > 0) return true;
  return false;
}

// Once per process: the engine's output to /dev/null (unless ORVANTI_FUZZ_VERBOSE is set; the
// lines are still formatted, so the sanitizers see every argument read) and a fresh
// empty working directory of its own, so that the engine finds no orvanti.ini unless the harness
// writes one, and parallel jobs never share one. It lies in /dev/shm where there is one: the
// settings target writes the file at every input and the engine reads it at every new game.
// The process that starts the jobs stays where it was started, so the logs land there.
inline void PrepareProcess(int* argc, char*** argv) {
  MakePathArgumentsAbsolute(argc, argv);
  if (std::getenv("ORVANTI_FUZZ_VERBOSE") == nullptr) {
    board::output.sink = std::fopen("/dev/null", "w");
    if (board::output.sink == nullptr) std::abort();
  }
  if (StartsJobs(*argc, *argv)) return;
  static char directory[] = "/dev/shm/orvanti-fuzz-XXXXXX";
  if (mkdtemp(directory) == nullptr) {
    std::memcpy(directory, "/tmp/orvanti-fuzz-XXXXXX", sizeof "/tmp/orvanti-fuzz-XXXXXX");
    if (mkdtemp(directory) == nullptr) std::abort();
  }
  if (chdir(directory) != 0) std::abort();
  std::atexit([] {
    std::remove((std::string(directory) + "/orvanti.ini").c_str());
    rmdir(directory);
  });
}

// Program-start state, keys from a fixed seed (the same input always runs the same way), the
// small table, the exit hook, and the input's node budget: once its searches have counted that
// many nodes together, every search stops at its next check, as at a time-out (the best move so
// far is played), so that no position or command sequence can make one input run for long.
inline void FreshEngine(uint32_t nodeBudget) {
  driver::ResetProcessState();
  board::keyTables.useFixedSeed = true;
  board::keyTables.fixedSeedValue = 12345;
  hash::RequestTableBits(FuzzTableBits);
  hash::transposition.maxTtBits = FuzzTableBits;
  search::state.checkCounter = 0;
  search::state.nodeBudget = nodeBudget;
  board::exitHook = ThrowExit;
}

// Declared after FreshEngine, it releases what the engine holds on the heap once the input's
// checks are done (the table, the input queue, the UCI session's strings; the pools keep their
// blocks for good): an input then allocates no more than it frees, and libFuzzer's leak check,
// which runs an input that leaves memory behind once more and scans the heap, is left for real
// leaks.
struct ReleaseAtEnd {
  ReleaseAtEnd() = default;
  ReleaseAtEnd(const ReleaseAtEnd&) = delete;
  ReleaseAtEnd& operator=(const ReleaseAtEnd&) = delete;
  ~ReleaseAtEnd() {
    hash::ResetTranspositionTable();
    driver::ResetInput();
    driver::ResetUciSession();
  }
};

// Everything the engine keeps beside the cells agrees with them (what does not is written to
// standard error).
inline void CheckBoardConsistency() { FUZZ_CHECK(board::IsPositionConsistent()); }

}  // namespace fuzz
