// The command loop: reads the protocol line by line and keeps the game going.
#pragma once
#include <cstdint>

#include "driver/input.h"
#include "search/think.h"

namespace driver {

// Runs until end of input or until the engine's turn ends the game. With the UCI mode chosen
// (-uci), or when the first line is "uci", the UCI front end takes over.
void CommandLoop();

// -coord: the protocol's standard forms for every interface other than XBoard: coordinate moves,
// setboard, usermove and ping; every note as a "# " comment line; thinking lines only after "post".
void UseCoordinateMode();

// "new": the new-game set-up (settings file included), and the interface's modes and limits back
// to a new game's.
void NewGame();

// Called right before a search: from now on the search looks at the input that arrives. In play
// "?" stops the search and "quit" ends the process; in analysis also a move, "usermove", "undo",
// "remove", "new", "edit", "setboard" and "exit" end the search (the command is then carried out),
// "." is answered with a status line and the search goes on, a "ping" with nothing before it is
// answered at once, and end of input ends it.
// Every other line waits for its turn after the search.
void WatchInputDuringSearch();

// After a ponder search that has ended by itself: waits until the opponent's move (a hit) or
// another line ends the pondering.
void WaitWhilePondering();

// Hands the engine's colour and force mode down to the move texts and the evaluation, which
// follow them; called before anything that writes texts or scales tables.
void HandDownSides();

// What the engine's turn and the analysis ask of the search, from the game's state.
search::Request SearchRequest(int8_t depth);

// After a search announced mate or stalemate: the engine plays Black and thinks no more.
void EndThinking();

// The time rule: the increment plus the clock (centiseconds) divided by 100 - time_adjust.
int32_t TimeRuleBudget(int64_t clockCentiseconds);

// Runs one input line as a command or a move (nothing for a bare line end).
void ExecuteLine(char* line);

}  // namespace driver
