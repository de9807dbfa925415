// Fuzz target: the settings reader and handler fed an arbitrary orvanti.ini, then short games
// that run with whatever the file set (piece values for the middle game and the endgame, bonuses,
// resignation, draw offers and claims, table size, keep method, time divisor, the bookthinker's
// colours).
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
// The games count about 1100 nodes with ordinary settings; extreme piece values can make a
// capture search explode.
constexpr uint32_t NodeBudget = 20000;

// Four games, each "new" reading the file again: later readings meet what the earlier ones left
// (remembered use_resign, switches). Every search in the self-check build costs two position
// checks a node, so the opening games search one ply (the values, the table probes and the
// capture search all run) and the two-ply searches, which store entries, keep methods and
// second level deciding, come in positions of few pieces.
//  1. The engine plays both sides of the opening under a clock, takes back, analyses.
//  2. The engine answers a move, then plays on with one second on its clock; a draw offer.
//  3. Both sides castle (castling_incentive); the engine moves after a take-back.
//  4. Edited endgames, each from the side to move the last one left: rook and pawns against pawns
//     (the endgame switch and its values); castling both ways, en passant and a promotion open,
//     the engine on both sides, the losing one with a bad score for use_resign; knight against
//     bare king (use_insuf_draw); and the bare king of the engine against queen and rook, after
//     "white", which use_bookthinker turns into the other colour.
char gameScript[] =
    "xboard\nnew\nsd 1\nlevel 40 5 2\ntime 30000\ngo\ngo\nundo\nremove\nanalyze\nexit\n"
    "new\nsd 1\nd2d4\ntime 100\ngo\ndraw\n"
    "new\nforce\ne2e4\ne7e5\ng1f3\nb8c6\nf1c4\nf8c5\ne1g1\ng8f6\nd2d3\ne8g8\nundo\nsd 1\ngo\n"
    "new\nforce\n"
    "edit\n#\nKe1\nRh1\nPa2\nPb3\nc\nKe8\nPh7\nPg6\n.\ngo\nforce\n"
    "edit\n#\nKe1\nRh1\nPd5\nPg7\nc\nKe8\nRa8\nPe7\n.\ne7e5\ngo\ngo\nforce\n"
    "edit\n#\nKe1\nNb1\nc\nKe8\n.\ngo\nforce\n"
    "edit\n#\nKg1\nQd1\nRa1\nc\nKe8\n.\nwhite\ngo\n";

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
