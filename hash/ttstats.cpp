/*
 * Prints the transposition table's settings through board::Note and measures how full the table
 * is. The code only reads the shared hash::transposition record and never changes it. The fill
 * counts load each checkWord atomically, because search threads may be storing meanwhile, so a
 * count taken during a search is approximate.
 */
#include "hash/ttstats.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "board/output.h"
#include "hash/ttable.h"

namespace hash {

namespace {
const char* TrueFalse(uint8_t flag) { return flag ? "true" : "false"; }

// The names stand in the order of the KeepMethod values, so a change to that enum must be made
// here too; a value of 5 or more gives "?".
const char* KeepMethodName(uint8_t method) {
  constexpr const char* names[5] = {"New", "Old", "Deep", "Big1", "BigAll"};
  return method < 5 ? names[method] : "?";
}
}  // namespace

void ShowTableDefaults() {
  board::Note("Choosing default transpo %d\n", transposition.ttSettings.transpo);
  board::Note("Choosing default ref %d\n", transposition.ttSettings.ref);
  board::Note("Choosing default nrTtBits %d\n", transposition.ttSettings.nrTtBits);
  board::Note("Choosing default twoLevelTable %d\n", transposition.ttSettings.twoLevelTable);
  board::Note("Choosing default ttValue %d\n", transposition.ttSettings.ttValue);
  board::Note("Choosing default ttMove %d\n", transposition.ttSettings.ttMove);
  board::Note("Choosing default timeStamp %d\n", transposition.ttSettings.timeStamp);
  board::Note("Choosing default useFlag %d\n", transposition.ttSettings.useFlag);
}

void ShowTableSettings() {
  board::Note("\nSettings\n");
  board::Note("--------\n");
  board::Note("Refutation table   : %s\n", TrueFalse(transposition.ttSettings.ref));
  board::Note("Transposition table: %s\n", TrueFalse(transposition.ttSettings.transpo));
  if (!transposition.ttSettings.transpo) return;
  // IsStale compares with a strict less-than, so an entry first counts as stale at ageLimit + 1
  // plies: a limit of 0 prints 1.
  board::Note("\nClearing entries with age %d ply\n", transposition.ttSettings.ageLimit + 1);
  board::Note("Keepmethod   : %s\n", KeepMethodName(transposition.ttSettings.keepMethod));
  board::Note("TwoLevelTable: %s\n", TrueFalse(transposition.ttSettings.twoLevelTable));
  board::Note("UseTtValue   : %s\n", TrueFalse(transposition.ttSettings.ttValue));
  board::Note("UseTtMove    : %s\n", TrueFalse(transposition.ttSettings.ttMove));
  board::Note("useFlag      : %s\n", TrueFalse(transposition.ttSettings.useFlag));
  board::Note("timeStamp    : %s\n", TrueFalse(transposition.ttSettings.timeStamp));
}

// Walks both levels, so its cost grows with the table; flag bits 0-1 are nonzero in a filled
// entry.
uint32_t FilledEntries() {
  uint32_t filled = 0;
  for (uint32_t i = 0; i < transposition.tableEntries; ++i)
    if ((std::atomic_ref<uint32_t>(transposition.table[i].checkWord).load(std::memory_order_relaxed) & 3) != 0)
      ++filled;
  return filled;
}

int FilledPermille() {
  const uint32_t sample = transposition.tableEntries < 1000 ? transposition.tableEntries : 1000;
  if (sample == 0) return 0;
  uint32_t filled = 0;
  for (uint32_t i = 0; i < sample; ++i)
    if ((std::atomic_ref<uint32_t>(transposition.table[i].checkWord).load(std::memory_order_relaxed) & 3) != 0)
      ++filled;
  // Scales by the real sample size: 100 filled of 512 gives 195. The product stays within
  // 1,000,000, so it cannot overflow.
  return static_cast<int>(filled * 1000 / sample);
}

double FillPercentage() {
  if (transposition.tableEntries == 0) return 0.0;
  return FilledEntries() * 100.0 / transposition.tableEntries;
}

// Assumes n keys spread evenly at random: about slots * (1 - e^(-n/slots)) slots get filled, and
// the remaining keys collide. With 1000 slots and n = 1000, about 632 are filled, giving 367.
uint32_t ExpectedCollisions(uint32_t n) {
  const double slots = transposition.tableEntries;
  if (slots == 0) return 0;
  const double expected = n - slots * (1.0 - std::exp(-static_cast<double>(n) / slots));
  // Rounding can leave a tiny negative, which must not reach the unsigned cast.
  return expected <= 0 ? 0 : static_cast<uint32_t>(expected);
}

}  // namespace hash
