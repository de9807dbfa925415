// The one place every printed line of the engine goes through: standard output, unless a tool
// points the sink elsewhere or nowhere (the bench tool silences the table set-up so).
//
// Two kinds of text: protocol messages (Print: moves, features, pong, errors the interface reads,
// thinking lines) and notes for the person reading the log (Note: the banner, reports, scores,
// statistics). With commentNotes set (coordinate mode) every line of a note is written as the
// protocol's comment line "# ...", which interfaces ignore, and a note's empty lines are dropped;
// otherwise a note is printed exactly as a message is.
#pragma once
#include <cstdio>

namespace board {

struct Output {
  std::FILE* sink = stdout;   // nullptr: everything printed is dropped
  bool commentNotes = false;  // notes as "# " comment lines
  bool noteLineOpen = false;  // a note's comment line is begun and not yet ended
};
extern Output output;
// Set on a helper search thread: whatever it would print is dropped (the main thread alone speaks).
extern thread_local constinit bool quietThread;

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void Print(const char* format, ...);
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void Note(const char* format, ...);
void FlushOutput();

}  // namespace board
