#include "board/output.h"

#include <cstdarg>

namespace board {

Output output;

void Print(const char* format, ...) {
  if (output.sink == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(output.sink, format, args);
  va_end(args);
}

void FlushOutput() {
  if (output.sink != nullptr) std::fflush(output.sink);
}

}  // namespace board
