// The one reader of protocol input. Lines are read from descriptor 0 (or from a stream a harness
// hands in) into a queue that this reader owns, so a look at the input during a search never
// misses a line that a stream buffer has already taken in.
#pragma once
#include <cstdio>

namespace driver {

constexpr int LineBufferSize = 256;  // a longer line is read in pieces of 255 characters

// Where protocol lines come from: standard input, read straight from descriptor 0, unless a
// harness points it at another stream.
extern std::FILE* inputStream;

// Takes the next line (a piece of at most 255 characters, with its line end when it has one) into
// line, waiting for input when none is queued; false at end of input once the queue is empty.
bool ReadInputLine(char* line);

// Waits at most timeoutMs for a complete line (or the end of input) to arrive in the queue; a
// harness's stream is read one piece without waiting. True when a line is queued.
bool WaitForLine(int timeoutMs);

// Queues what has arrived without waiting. Returns the number of complete lines it queued.
int PollInput();

// The queued lines, oldest first. LineAt(i) is valid for i below QueuedLines().
int QueuedLines();
const char* LineAt(int i);
// Removes line i from the queue.
void DropLine(int i);

// End of input has been seen (lines may still be queued).
bool InputEnded();

// An empty queue and no end of input seen: for a harness that points inputStream at a new stream.
void ResetInput();

}  // namespace driver
