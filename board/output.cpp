/*
 * Formats text and writes it to one shared sink, plainly or, for notes in comment mode, as comment
 * lines. The noteLineOpen flag outlives a call, so several notes can build one comment line, and a
 * message that comes in between ends that line first.
 */
#include "board/output.h"

#include <cstdarg>
#include <string>

namespace board {

Output output;
thread_local constinit bool quietThread = false;

namespace {

// A note's text as comment lines: "# " before every line that has text, empty lines left out.
void WriteAsComments(const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    if (!output.noteLineOpen) {
      // No line is open here, so this newline would only produce an empty line.
      if (*c == '\n') continue;
      std::fputs("# ", output.sink);
      output.noteLineOpen = true;
    }
    std::fputc(*c, output.sink);
    if (*c == '\n') output.noteLineOpen = false;
  }
}

}  // namespace

void Print(const char* format, ...) {
  if (output.sink == nullptr || quietThread) return;
  // A message never continues a comment line.
  if (output.noteLineOpen) {
    std::fputc('\n', output.sink);
    output.noteLineOpen = false;
  }
  va_list args;
  va_start(args, format);
  std::vfprintf(output.sink, format, args);
  va_end(args);
}

void Note(const char* format, ...) {
  if (output.sink == nullptr || quietThread) return;
  va_list args;
  va_start(args, format);
  if (!output.commentNotes) {
    std::vfprintf(output.sink, format, args);
    va_end(args);
    return;
  }
  char small[512];
  // The first vsnprintf uses up args, so the second pass for a long note needs a copy taken
  // beforehand.
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) {
    va_end(copy);
    return;
  }
  // The length leaves out the terminator: 511 characters still fit, 512 take the string path with
  // 513 bytes.
  if (static_cast<size_t>(length) < sizeof small) {
    WriteAsComments(small);
  } else {
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, copy);
    WriteAsComments(text.c_str());
  }
  va_end(copy);
}

void FlushOutput() {
  if (output.sink != nullptr) std::fflush(output.sink);
}

}  // namespace board
