// The game as the interface drives it: colours, modes, clocks, limits and the game-end policy.
// Process-wide by design. The lower floors read (and, where the protocol says so, write) these
// values, so this header holds state only and no behaviour.
#pragma once
#include <cstdint>

namespace driver {

constexpr const char* versionText = "1.29wb QX";  // in the banner and the protocol's name

// Command loop (protocol) state.
extern uint8_t computerSide;        // colour the engine plays: 1 White, 0 Black
extern bool forceMode;              // the engine never starts thinking by itself
extern bool analyzeMode;
extern bool xboardMode;             // suppresses the prompt
extern bool icsMode;                // "tellics" lines are written
extern bool initDone;               // the new-game set-up has run
extern bool startWithBlack;         // set by the first-move word "a2a3"
extern int32_t moveCount;           // opponent moves accepted, plus one per "black"
extern bool postThinking;
extern int8_t maxSearchDepth;
extern int32_t moveTimeBudget;      // milliseconds
extern int32_t clockTime;           // centiseconds, from "time"
extern int32_t levelMoves;
extern int32_t levelIncrement;      // milliseconds (the protocol gives seconds, with a fraction)
extern bool budgetGiven;            // a time, st, sd or level with a positive base since the new game
extern bool fixedMoveTime;          // st: time no longer changes the budget until level or new
extern bool analysisDue;            // analyze mode: the position changed, a new analysis starts
extern int32_t timeAdjust;          // the "time" budget divides the clock by 100 - timeAdjust
extern bool useBookthinker;         // swaps "white" and "black"
extern bool suppressEmptyMoveError; // the first empty move after a new game is silent
extern bool positionEdited;         // set once by edit mode; enables the mate note
extern bool boardReady;             // a position has been set up (new game or edit)
extern bool positionRefused;        // the last setboard position was refused: no move, no search

// Engine turn and game-end policy.
extern bool resignEnabled;
extern int32_t resignThreshold;
extern int32_t resignCount;
extern int32_t badScoreCount;
extern bool claimInsufficientDraw;
extern bool insufficientMaterial;
extern bool drawOffersEnabled;
extern bool drawOfferPending;
extern bool futilePosition;
extern bool futileNoticeShown;
extern int16_t lastScore;

// Puts every value above back to its value at program start (tests and fuzzing).
void ResetDriverState();

}  // namespace driver
