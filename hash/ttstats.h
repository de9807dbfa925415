// Reports of the transposition table: its configuration and how full it is.
#pragma once
#include <cstdint>

namespace hash {

// The search reports its table use when the settings file asks for it (show_hash_stats).
extern int32_t showHashStats;

void ShowTableDefaults();
void ShowTableSettings();
uint32_t FilledEntries();
double FillPercentage();
uint32_t ExpectedCollisions(uint32_t n);

}  // namespace hash
