// Setting up a game: the settings file, the tables, the keys, the board and the counters.
#pragma once

namespace config {

// Tables, keys, empty board and counters, in the order every game initialisation runs them
// (the new-game set-up and edit mode).
void InitGameTables();
// The whole new-game set-up: settings file, InitGameTables, start position, scaling, and the
// driver values a new game starts with.
void NewGameSetup();

}  // namespace config
