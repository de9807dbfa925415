#include "search/threads.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "board/move_list.h"
#include "board/output.h"
#include "board/process_exit.h"
#include "search/pools.h"
#include "search/think.h"

namespace search {

namespace {

// Helper threads get a stack of their own size: the per-thread records take about 2 MB of it (the
// selection rows), and the system's default for a thread may be as small as 2 MB. What is left is
// more than the main thread's usual 8 MB.
constexpr size_t HelperStackBytes = size_t{16} << 20;

// Made once and never destroyed: a helper may still wait on it while the process ends.
struct Crew {
  std::mutex mutex;
  std::condition_variable wake;  // helpers wait here for a search or their end
  std::condition_variable idle;  // the main thread waits here for the helpers to finish
  uint64_t generation = 0;       // one more for every search the helpers are woken for
  int alive = 0;                 // helpers 1..alive exist
  int keep = 0;                  // helpers above keep end their thread
  int searching = 0;             // helpers not yet done with the current search
  pthread_t threads[MaxThreads]{};
  uint64_t bornIn[MaxThreads]{};   // the generation when the helper was made: it waits for the next

  HelperStart start{};           // written only while no helper searches
  HelperTotals totals[MaxThreads]{};
};
Crew* crew = nullptr;

std::atomic<bool> helpersStop{false};
std::atomic<uint64_t> reportedNodes[MaxThreads]{};
bool helpersSearching = false;  // main thread only: StartHelpers woke helpers that StopHelpers has not waited for

void* HelperMain(void* argument) {
  const int index = static_cast<int>(reinterpret_cast<intptr_t>(argument));
  board::quietThread = true;
  std::unique_lock<std::mutex> lock(crew->mutex);
  uint64_t seen = crew->bornIn[index];
  for (;;) {
    crew->wake.wait(lock, [&] { return index > crew->keep || crew->generation != seen; });
    if (index > crew->keep) break;
    seen = crew->generation;
    lock.unlock();
    HelperSearch(index, crew->start, crew->totals[index]);
    lock.lock();
    if (--crew->searching == 0) crew->idle.notify_all();
  }
  lock.unlock();
  // The thread's pools go with it (every list and node is back by now).
  board::ReleaseMoveBlocks();
  ReleasePathNodes();
  return nullptr;
}

// Ends the helpers above keep and waits for their threads.
void Retire(int keep) {
  int alive = 0;
  {
    std::lock_guard<std::mutex> lock(crew->mutex);
    crew->keep = keep;
    alive = crew->alive;
  }
  crew->wake.notify_all();
  for (int i = keep + 1; i <= alive; ++i) pthread_join(crew->threads[i], nullptr);
  std::lock_guard<std::mutex> lock(crew->mutex);
  crew->alive = keep;
}

// At the end of the process: no helper is left searching or alive.
void EndHelpersAtExit() {
  if (board::quietThread) return;  // an exit from inside a helper: its fellows end with the process
  StopHelpers();
  Retire(0);
}

// Makes helpers 1..count exist.
void Muster(int count) {
  if (crew == nullptr) {
    crew = new Crew;
    std::atexit(EndHelpersAtExit);
  }
  if (count < crew->alive) Retire(count);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, HelperStackBytes);
  std::lock_guard<std::mutex> lock(crew->mutex);
  crew->keep = count;
  while (crew->alive < count) {
    const int index = crew->alive + 1;
    crew->bornIn[index] = crew->generation;
    if (pthread_create(&crew->threads[index], &attributes, HelperMain,
                       reinterpret_cast<void*>(static_cast<intptr_t>(index))) != 0) {
      crew->keep = crew->alive;  // the system refused a thread: search with those there are
      break;
    }
    crew->alive = index;
  }
  pthread_attr_destroy(&attributes);
}

}  // namespace

void StartHelpers(int threads, const HelperStart& start) {
  StopHelpers();
  const int count = (threads > MaxThreads ? MaxThreads : threads) - 1;
  if (count <= 0 && crew == nullptr) return;
  Muster(count < 0 ? 0 : count);
  if (crew->alive == 0) return;
  helpersStop.store(false, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(crew->mutex);
    crew->start = start;
    for (int i = 1; i <= crew->alive; ++i) {
      crew->totals[i] = HelperTotals{};
      reportedNodes[i].store(0, std::memory_order_relaxed);
    }
    crew->searching = crew->alive;
    ++crew->generation;
  }
  helpersSearching = true;
  crew->wake.notify_all();
}

void StopHelpers() {
  if (!helpersSearching) return;
  helpersSearching = false;
  helpersStop.store(true, std::memory_order_relaxed);
  std::unique_lock<std::mutex> lock(crew->mutex);
  crew->idle.wait(lock, [] { return crew->searching == 0; });
  for (int i = 1; i <= crew->alive; ++i) {
    const HelperTotals& t = crew->totals[i];
    counters.nodeCount += t.counters.nodeCount;
    counters.interiorCount += t.counters.interiorCount;
    counters.leafCount += t.counters.leafCount;
    counters.quiesCount += t.counters.quiesCount;
    hash::ttCounters.ttReads += t.tt.ttReads;
    hash::ttCounters.ttHits += t.tt.ttHits;
    hash::ttCounters.ttWrites += t.tt.ttWrites;
    hash::ttCounters.ttCollisions += t.tt.ttCollisions;
    hash::ttCounters.ttIllegalMoves += t.tt.ttIllegalMoves;
    hash::ttCounters.creditedNodes += t.tt.creditedNodes;
    board::moveCounters.generatorCalls += t.generatorCalls;
    board::moveCounters.movesGenerated += t.movesGenerated;
    board::moveCounters.allocatedMoveLists = static_cast<uint16_t>(board::moveCounters.allocatedMoveLists + t.allocatedMoveLists);
    pools.allocatedPathMoves = static_cast<uint16_t>(pools.allocatedPathMoves + t.allocatedPathMoves);
    reportedNodes[i].store(0, std::memory_order_relaxed);
  }
}

uint64_t HelperNodes() {
  if (!helpersSearching) return 0;
  uint64_t sum = 0;
  for (int i = 1; i <= crew->alive; ++i) sum += reportedNodes[i].load(std::memory_order_relaxed);
  return sum;
}

bool HelperMustStop(int index, uint64_t nodes) {
  reportedNodes[index].store(nodes, std::memory_order_relaxed);
  return helpersStop.load(std::memory_order_relaxed);
}

}  // namespace search
