// The UCI front end: the second protocol, on the same search, chosen by the interface itself (its
// first line "uci", or -uci on the command line).
#pragma once

namespace driver {

// The line is the word "uci" alone (blanks and the line end aside).
bool IsUciLine(const char* line);

// Runs one whole UCI line (any length).
void ExecuteUciLine(const char* line);

// Reads and runs UCI lines until "quit" (which ends the process) or the end of input.
void UciLoop();

// The front end's own record back to its program-start value (with ResetProcessState).
void ResetUciSession();

}  // namespace driver
