#include "hash/ttable.h"

#include <cstdio>
#include <cstdlib>

#include "board/process_exit.h"
#include "hash/ttstats.h"

namespace hash {

TtSettings ttSettings;
TtEntry* table = nullptr;
uint32_t tableEntries = 0;
uint8_t requestedTtBits = 0;
bool memoryCommandAllowed = true;
KeepMethodSwitches keepSwitches;

namespace {
constexpr uint8_t DefaultTtBits = 19;
constexpr uint8_t MinimumIndexBits = 7;  // bits 0-6 of checkWord hold the flag and the depth

void ChooseKeepMethod() {
  if (keepSwitches.useNew != 0) ttSettings.keepMethod = New;
  else if (keepSwitches.useBig1 != 0) ttSettings.keepMethod = Big1;
  else if (keepSwitches.useBigAll != 0) ttSettings.keepMethod = BigAll;
  else if (keepSwitches.useDeep != 0) ttSettings.keepMethod = Deep;
  else if (keepSwitches.useOld != 0) ttSettings.keepMethod = Old;
}
}  // namespace

void RequestTableBits(uint8_t bits) { requestedTtBits = bits; }

void InitTranspositionTable() {
  ttSettings.transpo = ttSettings.ref = ttSettings.twoLevelTable = 1;
  ttSettings.ttValue = ttSettings.ttMove = ttSettings.useFlag = ttSettings.timeStamp = 1;
  ttSettings.nrTtBits = requestedTtBits != 0 ? requestedTtBits : DefaultTtBits;
  ttSettings.ageLimit = 720;
  ChooseKeepMethod();
  ShowTableDefaults();
  ShowTableSettings();
  if (ttSettings.transpo) {
    const unsigned long entries = 1UL << ttSettings.nrTtBits;
    std::printf("Initializing transposition table (%lu entries * %d)", entries, static_cast<int>(sizeof(TtEntry)));
    std::printf(" --> %lu bytes", entries * sizeof(TtEntry));
    std::fflush(stdout);
    AllocateTable();
    std::printf("\n");
  }
  if (ttSettings.twoLevelTable) --ttSettings.nrTtBits;
  if (ttSettings.nrTtBits < MinimumIndexBits) {
    std::printf("\nERROR: nrTtBits must be at least %d.\n", MinimumIndexBits);
    board::ExitEngine(1);
  }
}

void AllocateTable() {
  std::free(table);
  table = nullptr;
  tableEntries = 0;
  const uint32_t entries = 1U << ttSettings.nrTtBits;
  // calloc zeroes every word, word 0 (the flag) included.
  table = static_cast<TtEntry*>(std::calloc(entries, sizeof(TtEntry)));
  if (table == nullptr) board::ExitOnRefusedAllocation();
  tableEntries = entries;
}

void ResetTranspositionTable() {
  std::free(table);
  table = nullptr;
  tableEntries = 0;
  ttSettings = TtSettings{};
  requestedTtBits = 0;
  memoryCommandAllowed = true;
  keepSwitches = KeepMethodSwitches{};
}

}  // namespace hash
