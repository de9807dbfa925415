// Reading the opponent's moves, taking moves back, and printing principal variations.
#pragma once

#include "board/types.h"

namespace driver {

// Plays the legal move the word names, or reports it; the word is normalised in place
// (it must have room for 8 bytes).
void ParseAndPlayMove(char* word);
// Takes back the number of plies the text gives (empty text: one).
void TakeBack(const char* text);
// Prints the notice for a refused move when the game history is full; true when full.
bool GameHistoryFull();
// The same test without the notice.
bool HistoryIsFull();
// The legal move whose coordinate text ("e2e4", "e7e8q", castling "e1g1") is the word.
bool FindCoordinateMove(const char* word, board::Move& found);

}  // namespace driver
