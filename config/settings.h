// The settings file "orvanti.ini": "*", a key and a value, read at every new game.
#pragma once
#include <cstdint>

namespace config {

constexpr int KeySlots = 200;
constexpr int SettingKeyCount = 27;
constexpr int MaxKeyLength = 119;
constexpr int MaxValueLength = 3999;

// The use_resign value of the latest reading that set it, kept across readings.
extern int32_t rememberedUseResign;

// Reads the file and applies every known key in file order, then hands every key the file did
// not contain to the handler without a value (which keeps its setting).
void ReadSettings(const char* fileName);
// Applies one key; value nullptr means the file did not contain the key: the setting is kept.
void HandleSetting(const char* key, const char* value);
// Start-of-program values of the settings owned here (tests and fuzzing).
void ResetSettings();

}  // namespace config
