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
// The part of it that a search reads besides the position, the table and the keys: the game and
// policy, the evaluation's values, weights and census flags, the search state. The bench tool
// resets these before every position and keeps its table and keys.
void ResetSearchInputs();

}  // namespace driver
