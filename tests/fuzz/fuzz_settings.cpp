// Fuzz target: the settings reader and handler fed an arbitrary orvanti.ini, then a short game
// that runs with whatever the file set (piece values, bonuses, resignation, draws, table size,
// keep method, time divisor).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board/move_list.h"
#include "config/settings.h"
#include "driver/command_loop.h"
#include "driver/state.h"
#include "fuzz_support.h"
#include "search/pools.h"
#include "search/think.h"

namespace {

constexpr const char* SettingsFile = "orvanti.ini";
// The games of an ordinary input count about 4500 nodes; extreme piece values can make a capture
// search explode.
constexpr uint32_t NodeBudget = 20000;

// Three games: later readings meet what the earlier ones left (remembered use_resign, switches).
// The engine plays both sides and analyses; both sides castle (castling_incentive).
char gameScript[] =
    "xboard\nnew\nlevel 40 5 2\ntime 30000\ngo\ngo\nsd 2\ngo\nundo\nremove\nanalyze\nexit\n"
    "new\nd2d4\ntime 100\ngo\ngo\ndraw\n"
    "new\nforce\ne2e4\ne7e5\ng1f3\nb8c6\nf1c4\nf8c5\ne1g1\ng8f6\nd2d3\ne8g8\nundo\nsd 2\ngo\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::PrepareProcess(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FreshEngine(NodeBudget);
  const fuzz::ReleaseAtEnd release;
  search::state.depthLimit = 2;
  std::FILE* file = std::fopen(SettingsFile, "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  config::ReadSettings(SettingsFile);

  std::FILE* input = fmemopen(gameScript, std::strlen(gameScript), "r");
  if (input == nullptr) std::abort();
  driver::inputStream = input;
  int status = 0;
  try {
    driver::CommandLoop();
  } catch (const fuzz::EngineExit& exit) {
    status = exit.status;
  }
  std::fflush(stdout);
  driver::inputStream = stdin;
  std::fclose(input);
  if (status == 0) {
    FUZZ_CHECK(board::moveCounters.allocatedMoveLists == 0);
    FUZZ_CHECK(search::pools.allocatedPathMoves == 0);
  }
  if (driver::game.boardReady) fuzz::CheckBoardConsistency();
  return 0;
}
