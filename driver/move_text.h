// Reading the opponent's moves, taking moves back, and printing principal variations.
#pragma once

namespace driver {

// Plays the legal move the word names, or reports it; the word is normalised in place
// (it must have room for 8 bytes).
void ParseAndPlayMove(char* word);
// Takes back the number of plies the text gives (empty text: one).
void TakeBack(const char* text);
// Prints the notice for a refused move when the game history is full; true when full.
bool GameHistoryFull();

}  // namespace driver
