// Setting up a game: the settings file, the tables, the keys, the board and the counters.
#pragma once

namespace config {

// Tables, keys, empty board and counters, in the order every game initialisation runs them
// (the new-game set-up and edit mode).
void InitGameTables();
// The whole new-game set-up: settings file, InitGameTables, start position, scaling (the game's
// own values, modes and clocks are the driver's, which sets them after this).
void NewGameSetup();

}  // namespace config
