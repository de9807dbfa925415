#include "driver/input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>

#include "search/think.h"

namespace driver {

std::FILE* inputStream = stdin;

namespace {

std::deque<std::string> queue;
std::string partial;  // bytes of a line not yet complete
bool endSeen = false;

// Splits bytes from descriptor 0 into pieces as a 256-byte line buffer would take them.
int QueueBytes(const char* bytes, size_t count) {
  int lines = 0;
  for (size_t i = 0; i < count; ++i) {
    partial.push_back(bytes[i]);
    if (bytes[i] == '\n' || partial.size() == LineBufferSize - 1) {
      queue.push_back(partial);
      partial.clear();
      ++lines;
    }
  }
  return lines;
}

void NoteEnd() {
  if (endSeen) return;
  endSeen = true;
  if (!partial.empty()) {
    queue.push_back(partial);
    partial.clear();
  }
}

// Reads once from descriptor 0; with wait clear only when something can be read at once.
int ReadDescriptor(bool wait) {
  if (endSeen) return 0;
  if (!wait) {
    pollfd ready{0, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) return 0;
  }
  // Large reads: a script written at once arrives at once, before any search looks at it.
  static char bytes[65536];
  ssize_t got;
  do {
    got = read(0, bytes, sizeof bytes);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    NoteEnd();
    return 0;
  }
  return QueueBytes(bytes, static_cast<size_t>(got));
}

// A harness's stream (a file or memory) never has to be waited for: one piece at a time.
int ReadStream() {
  if (endSeen) return 0;
  char line[LineBufferSize];
  if (std::fgets(line, LineBufferSize, inputStream) == nullptr) {
    NoteEnd();
    return 0;
  }
  queue.push_back(line);
  return 1;
}

int ReadMore(bool wait) { return inputStream == stdin ? ReadDescriptor(wait) : ReadStream(); }

}  // namespace

bool ReadInputLine(char* line) {
  while (queue.empty() && !endSeen) ReadMore(true);
  if (queue.empty()) return false;
  std::memcpy(line, queue.front().c_str(), queue.front().size() + 1);
  queue.pop_front();
  return true;
}

bool WaitForLine(int timeoutMs) {
  if (inputStream != stdin) {
    if (queue.empty()) ReadStream();
    return !queue.empty();
  }
  const int64_t deadline = search::ClockMs() + timeoutMs;
  while (queue.empty() && !endSeen) {
    const int64_t left = deadline - search::ClockMs();
    if (left <= 0) break;
    pollfd ready{0, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
    ReadDescriptor(true);
  }
  return !queue.empty();
}

int PollInput() { return ReadMore(false); }

int QueuedLines() { return static_cast<int>(queue.size()); }

const char* LineAt(int i) { return queue[static_cast<size_t>(i)].c_str(); }

void DropLine(int i) { queue.erase(queue.begin() + i); }

bool InputEnded() { return endSeen; }

void ResetInput() {
  queue.clear();
  partial.clear();
  endSeen = false;
}

}  // namespace driver
