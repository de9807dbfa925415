// The settings file "orvanti.ini": "*", a key and a value, read at every new game.
#pragma once
#include <cstdint>

namespace config {

constexpr int SettingKeyCount = 27;  // the keys the file knows
constexpr int MaxKeyLength = 119;
constexpr int MaxValueLength = 3999;

// What the file sets for the game to read (piece values, table switches and the table size live
// with their subsystems). One instance; `settings = Settings{}` gives the program-start values.
struct Settings {
  bool useBookthinker = false;      // swaps "white" and "black"
  bool resignEnabled = false;
  int32_t resignThreshold = 900;    // a score below minus this counts as bad
  int32_t resignCount = 3;          // bad scores in a row that make the engine resign
  bool drawOffersEnabled = false;
  bool claimInsufficientDraw = false;
  int32_t timeAdjust = 60;          // the "time" budget divides the clock by 100 - timeAdjust
  int32_t rememberedUseResign = 0;  // use_resign of the latest reading that set it, kept across readings
};
extern Settings settings;

// Reads the file and applies every known key in file order; a key the file does not contain keeps
// its setting, except time_adjust, which every reading resets to 0.
void ReadSettings(const char* fileName);
// Applies one key; unknown keys and value nullptr (the key is not in the file) change nothing.
void HandleSetting(const char* name, const char* value);

}  // namespace config
