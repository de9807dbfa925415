// The game as the interface drives it: colours, modes, clocks and limits (Game), and the
// engine's game-end policy (Policy). One instance of each, process-wide; resetting is
// `game = Game{}` and `policy = Policy{}`.
#pragma once
#include <cstdint>

#include "board/movegen.h"
#include "board/types.h"

namespace driver {

constexpr const char* versionText = "1.29wb QX";  // in the banner and the protocol's name
constexpr const char* authorText = "T.Pellaroy";

enum class PonderState : uint8_t { None, Pondering, Hit };

struct Game {
  uint8_t computerSide = 0;            // colour the engine plays: 1 White, 0 Black
  bool forceMode = true;               // the engine never starts thinking by itself
  bool analyzeMode = false;
  bool xboardMode = false;             // suppresses the prompt
  bool icsMode = false;                // "tellics" lines are written
  bool initDone = false;               // the new-game set-up has run
  bool startWithBlack = false;         // set by the first-move word "a2a3"
  int32_t moveCount = 0;               // opponent moves accepted, plus one per "black"
  bool postThinking = true;
  int8_t maxSearchDepth = 96;
  int32_t moveTimeBudget = 0;          // milliseconds
  int32_t clockTime = 0;               // centiseconds, from "time"
  int32_t levelMoves = 40;
  int32_t levelIncrement = 0;          // milliseconds (the protocol gives seconds, with a fraction)
  bool budgetGiven = false;            // a time, st, sd or level with a positive base since the new game
  bool fixedMoveTime = false;          // st: time no longer changes the budget until level or new
  bool analysisDue = false;            // analyze mode: the position changed, a new analysis starts
  bool suppressEmptyMoveError = false; // the first empty move after a new game is silent
  bool positionEdited = false;         // set once by edit mode; enables the mate note
  bool boardReady = false;             // a position has been set up (new game or edit)
  bool positionRefused = false;        // the last setboard position was refused: no move, no search
  bool setUpWaits = false;             // a set-up (setboard, edit) starts no turn: go or a move does
  bool forceSent = false;              // the interface has sent "force" (a first move before "new" then keeps force mode)
  int16_t lastScore = 0;               // the score of the last search
  bool uciMode = false;                // the interface speaks UCI (its first line, or -uci)
  int32_t moveOverhead = 30;           // UCI "Move Overhead": milliseconds taken off every budget
  bool tableResizeDue = false;         // UCI "Hash" asked for a size the table does not have yet
  bool classicClock = false;           // "Time Management" Classic (UCI, -coord): the clock rule, not the time manager
  bool ponder = false;                 // think on the opponent's time: UCI "Ponder", -coord "hard"/"easy"
  board::Move ponderMove{};            // the reply to ponder on after the engine's move (none: no pondering)
  PonderState ponderState = PonderState::None;
  bool budgetFromClock = false;        // the budget comes from "time" or "level", not from "st" or "sd"
  // Root moves left out by "exclude" (-coord), for the position of key excludedAt only: any other
  // position has every move again.
  board::Move excludedMoves[board::MoveBufferSize]{};
  int excludedCount = 0;
  int lines = 1;                       // MultiPV: root moves shown with their lines, best first
  bool limitStrength = false;          // UCI_LimitStrength: searches for a move play at the level of elo
  int32_t elo = 1750;                  // UCI_Elo (search/strength.h)
  board::HashKey excludedAt{};
};

struct Policy {
  int32_t badScoreCount = 0;
  bool insufficientMaterial = false;
  bool drawOfferPending = false;
  bool futilePosition = false;
  bool futileNoticeShown = false;
};

extern Game game;
extern Policy policy;

}  // namespace driver
