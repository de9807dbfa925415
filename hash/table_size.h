// The table sizes that the command line, the settings file and "memory" can ask for.
#pragma once
#include <cstdint>

namespace hash {

// Index bits for a size of the -hash-N options and the use_hashsize setting (3, 6, 12, 22, 32,
// 82, 164); 0 for any other size.
uint8_t TableBitsForSize(int size);
// The sizes of the -hash-N options, in the order the command line tests them.
constexpr int tableSizeOptions[7] = {3, 6, 12, 22, 32, 82, 164};
// Index bits for "memory N" (megabytes); 0 keeps the current size.
uint8_t TableBitsForMemory(int megabytes);
// Index bits of the largest table that "memory" can choose and that fits in the given number of
// megabytes (2^20 bytes); the smallest one when none fits.
uint8_t TableBitsFitting(int64_t megabytes);

}  // namespace hash
