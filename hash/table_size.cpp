/*
 * Turns a requested table size into a number of index bits, by fixed lists for named sizes and by
 * entry size for a memory limit.
 */
#include "hash/table_size.h"

#include "hash/ttable.h"

namespace hash {

uint8_t TableBitsForSize(int size) {
  // "22" selects 20 bits and "32" 19 bits: the sizes name the table loosely.
  switch (size) {
    case 3: return 16;
    case 6: return 17;
    case 12: return 18;
    case 22: return 20;
    case 32: return 19;
    case 82: return 22;
    case 164: return 23;
    default: return 0;
  }
}

uint8_t TableBitsForMemory(int megabytes) {
  switch (megabytes) {
    case 3: return 16;
    case 6: return 17;
    case 17: return 18;
    case 22: return 20;
    case 32: return 19;
    case 84: return 22;
    case 164: return 23;
    default: break;
  }
  // The ranges catch sizes not listed above; 17 is the one listed size they would answer
  // differently, with 20 bits instead of 18.
  if (megabytes < 5) return 16;
  if (megabytes <= 9) return 17;
  if (megabytes <= 16) return 18;
  if (megabytes <= 25) return 20;
  if (megabytes <= 49) return 19;
  if (megabytes <= 99) return 22;
  if (megabytes <= 199) return 23;
  return 0;
}

uint8_t TableBitsFitting(int64_t megabytes) {
  // The sizes "memory" chooses among, smallest first.
  constexpr uint8_t choices[] = {16, 17, 18, 19, 20, 22, 23};
  // Candidates ascend, so the last that fits is the largest. With 20-byte entries, 40 megabytes
  // gives 20 bits, since 22 would need 80.
  uint8_t bits = choices[0];
  for (uint8_t candidate : choices)
    if ((int64_t{1} << candidate) * int64_t{sizeof(TtEntry)} <= megabytes * (int64_t{1} << 20))
      bits = candidate;
  return bits;
}

}  // namespace hash
