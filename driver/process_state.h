// The whole engine back to the state it has when the program starts, so that one process can run
// many independent sessions (tests and fuzzing).
#pragma once

namespace driver {

// Puts every process-wide value of every subsystem back to its program-start value: driver state,
// settings, evaluation, key tables and generator, transposition table (released), search state,
// board, history and step tables (all zero again), counters, and inputStream = stdin.
// The pools of move lists and path nodes keep their memory, since a caller may still hold blocks;
// only their counters go back to 0.
void ResetProcessState();

}  // namespace driver
