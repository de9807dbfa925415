// The settings file "orvanti.ini": "*", a key and a value, read at every new game.
#pragma once
#include <cstdint>

namespace config {

constexpr int SettingKeyCount = 27;  // the keys the file knows
constexpr int MaxKeyLength = 119;
constexpr int MaxValueLength = 3999;

// The use_resign value of the latest reading that set it, kept across readings.
extern int32_t rememberedUseResign;

// Reads the file and applies every known key in file order; a key the file does not contain keeps
// its setting, except time_adjust, which every reading resets to 0.
void ReadSettings(const char* fileName);
// Applies one key; unknown keys and value nullptr (the key is not in the file) change nothing.
void HandleSetting(const char* name, const char* value);
// Start-of-program values of the settings owned here (tests and fuzzing).
void ResetSettings();

}  // namespace config
