// Reports of the transposition table: its configuration and how full it is.
#pragma once
#include <cstdint>

#include "hash/ttable.h"

namespace hash {

void ShowTableDefaults();
void ShowTableSettings();
uint32_t FilledEntries();
// Per mille of the table in use, read from its first thousand entries (all when fewer).
int FilledPermille();
double FillPercentage();
uint32_t ExpectedCollisions(uint32_t n);

}  // namespace hash
