// The one place every printed line of the engine goes through: standard output, unless a tool
// points the sink elsewhere or nowhere (the bench tool silences the table set-up so).
#pragma once
#include <cstdio>

namespace board {

struct Output {
  std::FILE* sink = stdout;  // nullptr: everything printed is dropped
};
extern Output output;

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void Print(const char* format, ...);
void FlushOutput();

}  // namespace board
