// The command loop: reads the protocol line by line and keeps the game going.
#pragma once
#include <cstdio>

namespace driver {

constexpr int LineBufferSize = 256;  // a longer line is read in pieces of 255 characters

// Where protocol lines come from (standard input unless a harness points it elsewhere).
extern std::FILE* inputStream;

// Reads one line (or one 255-character piece of a longer line); false at end of input.
bool ReadInputLine(char* line);

// Runs until end of input or until the engine's turn ends the game.
void CommandLoop();

// Runs one input line as a command or a move (the loop's steps c to g).
void ExecuteLine(char* line);

}  // namespace driver
