#include "driver/state.h"

namespace driver {

uint8_t computerSide = 0;
bool forceMode = true;
bool analyzeMode = false;
bool xboardMode = false;
bool icsMode = false;
bool initDone = false;
bool startWithBlack = false;
int32_t moveCount = 0;
bool postThinking = true;
int8_t maxSearchDepth = 96;
int32_t moveTimeBudget = 0;
int32_t clockTime = 0;
int32_t levelMoves = 40;
int32_t levelIncrement = 0;
bool budgetGiven = false;
bool fixedMoveTime = false;
bool analysisDue = false;
int32_t timeAdjust = 60;
bool useBookthinker = false;
bool suppressEmptyMoveError = false;
bool positionEdited = false;
bool boardReady = false;
bool positionRefused = false;

bool resignEnabled = false;
int32_t resignThreshold = 900;
int32_t resignCount = 3;
int32_t badScoreCount = 0;
bool claimInsufficientDraw = false;
bool insufficientMaterial = false;
bool drawOffersEnabled = false;
bool drawOfferPending = false;
bool futilePosition = false;
bool futileNoticeShown = false;
int16_t lastScore = 0;

void ResetDriverState() {
  computerSide = 0;
  forceMode = true;
  analyzeMode = false;
  xboardMode = false;
  icsMode = false;
  initDone = false;
  startWithBlack = false;
  moveCount = 0;
  postThinking = true;
  maxSearchDepth = 96;
  moveTimeBudget = 0;
  clockTime = 0;
  levelMoves = 40;
  levelIncrement = 0;
  budgetGiven = false;
  fixedMoveTime = false;
  analysisDue = false;
  timeAdjust = 60;
  useBookthinker = false;
  suppressEmptyMoveError = false;
  positionEdited = false;
  boardReady = false;
  positionRefused = false;
  resignEnabled = false;
  resignThreshold = 900;
  resignCount = 3;
  badScoreCount = 0;
  claimInsufficientDraw = false;
  insufficientMaterial = false;
  drawOffersEnabled = false;
  drawOfferPending = false;
  futilePosition = false;
  futileNoticeShown = false;
  lastScore = 0;
}

}  // namespace driver
