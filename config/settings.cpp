#include "config/settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "board/output.h"
#include "eval/values.h"
#include "hash/table_size.h"
#include "hash/ttable.h"
#include "hash/ttstats.h"

namespace config {

Settings settings;

namespace {

// Decimal conversion as the C library's string-to-integer: leading blanks and a sign, stops at
// the first non-digit, 0 when there is no number; out-of-range values are clamped.
int32_t ValueOf(const char* text) {
  errno = 0;
  const long v = std::strtol(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// One key of the file. A value outside low..high is refused with an error line and changes
// nothing. An accepted value goes to `value` (0 included); a non-zero one, when it needs no
// use_resign or one is remembered, then switches on `onSwitch`, goes to `apply` and is confirmed
// with `message`.
struct KeyDescriptor {
  const char* name;
  int32_t* value = nullptr;
  bool* onSwitch = nullptr;  // never switched off again
  void (*apply)(int32_t) = nullptr;
  int32_t low = INT32_MIN;
  int32_t high = INT32_MAX;
  const char* limits = nullptr;  // the reason given for a refusal
  bool needsUseResign = false;
  const char* message = nullptr;  // printf format; a "%d" shows the value, a message without one ignores it
  bool marksDefault = false;      // the confirmation ends in " (default)" for defaultValue
  int32_t defaultValue = 0;
};

// 10 × v without overflow, kept within ±INT32_MAX so that the engine turn can negate it.
void SetResignThreshold(int32_t v) {
  const int64_t threshold = int64_t{10} * v;
  settings.resignThreshold =
      static_cast<int32_t>(threshold > INT32_MAX ? INT32_MAX : threshold < -INT32_MAX ? -INT32_MAX : threshold);
}

// The time budget divides the clock by 100 - time_adjust, hence its limit; 0 leaves it as it is.
void SetTimeAdjust(int32_t v) { settings.timeAdjust = v; }

void SetTableSize(int32_t v) {
  board::Note("\n[orvanti] using hashsize %dmb selected\n", v);
  const uint8_t bits = hash::TableBitsForSize(v);
  if (bits == 0) {
    board::Note("[orvanti] hash size selected not supported\n");
    board::Note("[orvanti] using default 32mb hash size\n");
    return;
  }
  hash::RequestTableBits(bits);
  hash::transposition.memoryCommandAllowed = false;
}

// The table scaling divides 1000 by the pawn value.
constexpr int32_t PawnLow = 1, PawnHigh = 1000;
constexpr const char* PawnLimits = "it must lie between 1 and 1000";

constexpr KeyDescriptor keyDescriptors[] = {
    {.name = "use_bookthinker",
     .onSwitch = &settings.useBookthinker,
     .message = "\n[orvanti] using bookthinker selected"},
    {.name = "use_resign",
     .value = &settings.rememberedUseResign,
     .onSwitch = &settings.resignEnabled,
     .message = "\n[orvanti] using resign selected"},
    {.name = "pawn_value",
     .value = &eval::values.middleGameValues.pawn,
     .low = PawnLow,
     .high = PawnHigh,
     .limits = PawnLimits,
     .message = "\n[orvanti] pawn value   = %d"},
    {.name = "knight_value",
     .value = &eval::values.middleGameValues.knight,
     .message = "\n[orvanti] knight value = %d"},
    {.name = "bishop_value",
     .value = &eval::values.middleGameValues.bishop,
     .message = "\n[orvanti] bishop value = %d"},
    {.name = "rook_value",
     .value = &eval::values.middleGameValues.rook,
     .message = "\n[orvanti] rook value   = %d"},
    {.name = "queen_value",
     .value = &eval::values.middleGameValues.queen,
     .message = "\n[orvanti] queen value  = %d"},
    {.name = "king_value",
     .value = &eval::values.middleGameValues.king,
     .message = "\n[orvanti] king value   = %d"},
    {.name = "Use_New",
     .value = &hash::transposition.keepSwitches.useNew,
     .message = "\n[orvanti] hashtable keep method = new"},
    {.name = "Use_Big1",
     .value = &hash::transposition.keepSwitches.useBig1,
     .message = "\n[orvanti] hashtable keep method = big1"},
    {.name = "Use_BigAll",
     .value = &hash::transposition.keepSwitches.useBigAll,
     .message = "\n[orvanti] hashtable keep method = bigall"},
    {.name = "Use_Deep",
     .value = &hash::transposition.keepSwitches.useDeep,
     .message = "\n[orvanti] hashtable keep method = deep"},
    {.name = "Use_Old",
     .value = &hash::transposition.keepSwitches.useOld,
     .message = "\n[orvanti] hashtable keep method = old"},
    {.name = "show_hash_stats",
     .value = &hash::transposition.showHashStats,
     .message = "\n[orvanti] show hash stats       = yes"},
    {.name = "castling_incentive",
     .value = &board::weights.castleBonus,
     .message = "\n[orvanti] castle bonus = %d"},
    {.name = "use_draw_offer",
     .onSwitch = &settings.drawOffersEnabled,
     .message = "\n[orvanti] using offer-drw selected"},
    {.name = "use_hashsize", .apply = SetTableSize},
    {.name = "time_adjust",
     .apply = SetTimeAdjust,
     .high = 99,
     .limits = "it must be below 100",
     .message = "\n[orvanti] time adjust  = %d",
     .marksDefault = true,
     .defaultValue = 70},
    {.name = "resign_count",
     .value = &settings.resignCount,
     .needsUseResign = true,
     .message = "\n[orvanti] resign count = %d",
     .marksDefault = true,
     .defaultValue = 3},
    {.name = "resign_score",
     .apply = SetResignThreshold,
     .needsUseResign = true,
     .message = "\n[orvanti] resign score = -%d",
     .marksDefault = true,
     .defaultValue = 900},
    {.name = "pawn_value_endgame",
     .value = &eval::values.endgameValues.pawn,
     .low = PawnLow,
     .high = PawnHigh,
     .limits = PawnLimits,
     .message = "\n[orvanti] end pawn val   = %d"},
    {.name = "knight_value_endgame",
     .value = &eval::values.endgameValues.knight,
     .message = "\n[orvanti] end knight val = %d"},
    {.name = "bishop_value_endgame",
     .value = &eval::values.endgameValues.bishop,
     .message = "\n[orvanti] end bishop val = %d"},
    {.name = "rook_value_endgame",
     .value = &eval::values.endgameValues.rook,
     .message = "\n[orvanti] end rook val   = %d"},
    {.name = "queen_value_endgame",
     .value = &eval::values.endgameValues.queen,
     .message = "\n[orvanti] end queen val  = %d"},
    {.name = "king_value_endgame",
     .value = &eval::values.endgameValues.king,
     .message = "\n[orvanti] end king val   = %d"},
    {.name = "use_insuf_draw",
     .onSwitch = &settings.claimInsufficientDraw,
     .message = "\n[orvanti] using insuf-drw selected"},
};
static_assert(std::size(keyDescriptors) == SettingKeyCount);

const KeyDescriptor* FindKey(const char* name) {
  for (const KeyDescriptor& key : keyDescriptors)
    if (std::strcmp(key.name, name) == 0) return &key;
  return nullptr;
}

void ApplyValue(const KeyDescriptor& key, int32_t v) {
  if (v < key.low || v > key.high) {
    board::Note("ERROR: %s %d refused, %s\n", key.name, v, key.limits);
    return;
  }
  if (key.value != nullptr) *key.value = v;
  if (v == 0 || (key.needsUseResign && settings.rememberedUseResign == 0)) return;
  if (key.onSwitch != nullptr) *key.onSwitch = true;
  if (key.apply != nullptr) key.apply(v);
  if (key.message == nullptr) return;
  board::Note(key.message, v);
  board::Note(key.marksDefault && v == key.defaultValue ? " (default)\n" : "\n");
}

// Reads one blank-delimited word; characters beyond the limit are skipped, never stored.
// Returns false at end of file before any character of the word.
bool ReadWord(std::FILE* file, char* word, int limit) {
  int c;
  do c = std::fgetc(file);
  while (c != EOF && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'));
  if (c == EOF) return false;
  int n = 0;
  while (c != EOF && !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')) {
    if (n < limit) word[n++] = static_cast<char>(c);
    c = std::fgetc(file);
  }
  word[n] = '\0';
  return true;
}

char keyWord[MaxKeyLength + 1];
char valueWord[MaxValueLength + 1];

}  // namespace

void HandleSetting(const char* name, const char* value) {
  const KeyDescriptor* key = FindKey(name);
  if (key != nullptr && value != nullptr) ApplyValue(*key, ValueOf(value));
}

void ReadSettings(const char* fileName) {
  settings.timeAdjust = 0;
  std::FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) {
    board::Note("\nNo %s file found - setting internal default values.\n\n", fileName);
    return;
  }
  board::Note("\n%s found. Loading values....   \n\n", fileName);
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    if (c != '*') continue;
    if (!ReadWord(file, keyWord, MaxKeyLength)) break;
    if (!ReadWord(file, valueWord, MaxValueLength)) break;
    HandleSetting(keyWord, valueWord);
  }
  board::Note("\ndone. \n\n");
  std::fclose(file);
}

}  // namespace config
