// Setting up a game: the settings file, the tables, the keys, the board and the counters.
#pragma once
#include <cstddef>

namespace config {

// Tables, keys, empty board and counters, in the order every game initialisation runs them
// (the new-game set-up and edit mode).
void InitGameTables();
// The whole new-game set-up: settings file, InitGameTables, start position, scaling (the game's
// own values, modes and clocks are the driver's, which sets them after this). afterReading runs
// right after the file is read, before anything uses its values (the interface's own values).
void NewGameSetup(void (*afterReading)() = nullptr);
// A position from FEN text (board::SetupFromFen) with the evaluation's part of a set-up: the
// piece values from the settings before the pieces are placed, the tables scaled once they stand.
bool SetUpFromFen(const char* fen, char* error, size_t errorSize);

}  // namespace config
