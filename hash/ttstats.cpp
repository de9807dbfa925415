#include "hash/ttstats.h"

#include <cmath>
#include <cstdio>

#include "hash/ttable.h"

namespace hash {

int32_t showHashStats = 0;

namespace {
const char* TrueFalse(uint8_t flag) { return flag ? "true" : "false"; }

const char* KeepMethodName(uint8_t method) {
  constexpr const char* names[5] = {"New", "Old", "Deep", "Big1", "BigAll"};
  return method < 5 ? names[method] : "?";
}
}  // namespace

void ShowTableDefaults() {
  std::printf("Choosing default transpo %d\n", ttSettings.transpo);
  std::printf("Choosing default ref %d\n", ttSettings.ref);
  std::printf("Choosing default nrTtBits %d\n", ttSettings.nrTtBits);
  std::printf("Choosing default twoLevelTable %d\n", ttSettings.twoLevelTable);
  std::printf("Choosing default ttValue %d\n", ttSettings.ttValue);
  std::printf("Choosing default ttMove %d\n", ttSettings.ttMove);
  std::printf("Choosing default timeStamp %d\n", ttSettings.timeStamp);
  std::printf("Choosing default useFlag %d\n", ttSettings.useFlag);
}

void ShowTableSettings() {
  std::printf("\nSettings\n");
  std::printf("--------\n");
  std::printf("Refutation table   : %s\n", TrueFalse(ttSettings.ref));
  std::printf("Transposition table: %s\n", TrueFalse(ttSettings.transpo));
  if (!ttSettings.transpo) return;
  std::printf("\nClearing entries with age %d ply\n", ttSettings.ageLimit + 1);
  std::printf("Keepmethod   : %s\n", KeepMethodName(ttSettings.keepMethod));
  std::printf("TwoLevelTable: %s\n", TrueFalse(ttSettings.twoLevelTable));
  std::printf("UseTtValue   : %s\n", TrueFalse(ttSettings.ttValue));
  std::printf("UseTtMove    : %s\n", TrueFalse(ttSettings.ttMove));
  std::printf("useFlag      : %s\n", TrueFalse(ttSettings.useFlag));
  std::printf("timeStamp    : %s\n", TrueFalse(ttSettings.timeStamp));
}

uint32_t FilledEntries() {
  uint32_t filled = 0;
  for (uint32_t i = 0; i < tableEntries; ++i)
    if ((table[i].checkWord & 3) != 0) ++filled;
  return filled;
}

double FillPercentage() {
  if (tableEntries == 0) return 0.0;
  return FilledEntries() * 100.0 / tableEntries;
}

uint32_t ExpectedCollisions(uint32_t n) {
  const double slots = tableEntries;
  if (slots == 0) return 0;
  const double expected = n - slots * (1.0 - std::exp(-static_cast<double>(n) / slots));
  return expected <= 0 ? 0 : static_cast<uint32_t>(expected);
}

}  // namespace hash
