#include "config/settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/state.h"
#include "eval/values.h"
#include "hash/table_size.h"
#include "hash/ttable.h"
#include "hash/ttstats.h"

namespace config {

int32_t rememberedUseResign = 0;

namespace {

// The key table: 27 keys, the remaining slots empty.
constexpr const char* settingKeys[SettingKeyCount] = {
    "use_bookthinker", "use_resign", "pawn_value", "knight_value", "bishop_value", "rook_value",
    "queen_value", "king_value", "Use_New", "Use_Big1", "Use_BigAll", "Use_Deep", "Use_Old",
    "show_hash_stats", "castling_incentive", "use_draw_offer", "use_hashsize", "time_adjust",
    "resign_count", "resign_score", "pawn_value_endgame", "knight_value_endgame",
    "bishop_value_endgame", "rook_value_endgame", "queen_value_endgame", "king_value_endgame",
    "use_insuf_draw"};

bool seen[KeySlots];

const char* SlotKey(int slot) { return slot < SettingKeyCount ? settingKeys[slot] : nullptr; }

// Decimal conversion as the C library's string-to-integer: leading blanks and a sign, stops at
// the first non-digit, 0 when there is no number; out-of-range values are clamped.
int32_t ValueOf(const char* text) {
  errno = 0;
  const long v = std::strtol(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void PrintDefaultMark(int32_t v, int32_t defaultValue) {
  std::printf(v == defaultValue ? " (default)\n" : "\n");
}

void SetTableSize(int32_t v) {
  std::printf("\n[orvanti] using hashsize %dmb selected\n", v);
  const uint8_t bits = hash::TableBitsForSize(v);
  if (bits == 0) {
    std::printf("[orvanti] hash size selected not supported\n");
    std::printf("[orvanti] using default 32mb hash size\n");
    return;
  }
  hash::RequestTableBits(bits);
  hash::memoryCommandAllowed = false;
}

// The time budget divides the clock by 100 - time_adjust, so 100 or more is refused.
void SetTimeAdjust(int32_t v) {
  if (v >= 100) {
    std::printf("ERROR: time_adjust %d refused, it must be below 100\n", v);
    return;
  }
  driver::game.timeAdjust = v;
  std::printf("\n[orvanti] time adjust  = %d", v);
  PrintDefaultMark(v, 70);
}

// The table scaling divides 1000 by the pawn value, so it must lie in 1..1000.
bool PawnValueAccepted(const char* key, int32_t v) {
  if (v >= 1 && v <= 1000) return true;
  std::printf("ERROR: %s %d refused, it must lie between 1 and 1000\n", key, v);
  return false;
}

void SetPieceValue(int32_t& setting, int32_t v, const char* format) {
  setting = v;
  if (v != 0) std::printf(format, v);
}

void SetKeepSwitch(int32_t& setting, int32_t v, const char* name) {
  setting = v;
  if (v != 0) std::printf("\n[orvanti] hashtable keep method = %s\n", name);
}

void HandleValue(const char* key, int32_t v) {
  auto is = [key](const char* name) { return std::strcmp(key, name) == 0; };
  eval::PieceValueSettings& mid = eval::middleGameValues;
  eval::PieceValueSettings& end = eval::endgameValues;
  if (is("use_bookthinker")) {
    if (v != 0) {
      driver::game.useBookthinker = true;
      std::printf("\n[orvanti] using bookthinker selected\n");
    }
  } else if (is("use_resign")) {
    rememberedUseResign = v;
    if (v != 0) {
      driver::policy.resignEnabled = true;
      std::printf("\n[orvanti] using resign selected\n");
    }
  } else if (is("resign_score")) {
    if (v != 0 && rememberedUseResign != 0) {
      // 10 × v without overflow, kept within ±INT32_MAX so that the engine turn can negate it.
      const int64_t threshold = int64_t{10} * v;
      driver::policy.resignThreshold =
          static_cast<int32_t>(threshold > INT32_MAX ? INT32_MAX : threshold < -INT32_MAX ? -INT32_MAX : threshold);
      std::printf("\n[orvanti] resign score = -%d", v);
      PrintDefaultMark(v, 900);
    }
  } else if (is("resign_count")) {
    driver::policy.resignCount = v;
    if (v != 0 && rememberedUseResign != 0) {
      std::printf("\n[orvanti] resign count = %d", v);
      PrintDefaultMark(v, 3);
    }
  } else if (is("time_adjust")) {
    if (v != 0) SetTimeAdjust(v);
  } else if (is("pawn_value")) {
    if (PawnValueAccepted(key, v)) SetPieceValue(mid.pawn, v, "\n[orvanti] pawn value   = %d\n");
  } else if (is("knight_value")) {
    SetPieceValue(mid.knight, v, "\n[orvanti] knight value = %d\n");
  } else if (is("bishop_value")) {
    SetPieceValue(mid.bishop, v, "\n[orvanti] bishop value = %d\n");
  } else if (is("rook_value")) {
    SetPieceValue(mid.rook, v, "\n[orvanti] rook value   = %d\n");
  } else if (is("queen_value")) {
    SetPieceValue(mid.queen, v, "\n[orvanti] queen value  = %d\n");
  } else if (is("king_value")) {
    SetPieceValue(mid.king, v, "\n[orvanti] king value   = %d\n");
  } else if (is("pawn_value_endgame")) {
    if (PawnValueAccepted(key, v)) SetPieceValue(end.pawn, v, "\n[orvanti] end pawn val   = %d\n");
  } else if (is("knight_value_endgame")) {
    SetPieceValue(end.knight, v, "\n[orvanti] end knight val = %d\n");
  } else if (is("bishop_value_endgame")) {
    SetPieceValue(end.bishop, v, "\n[orvanti] end bishop val = %d\n");
  } else if (is("rook_value_endgame")) {
    SetPieceValue(end.rook, v, "\n[orvanti] end rook val   = %d\n");
  } else if (is("queen_value_endgame")) {
    SetPieceValue(end.queen, v, "\n[orvanti] end queen val  = %d\n");
  } else if (is("king_value_endgame")) {
    SetPieceValue(end.king, v, "\n[orvanti] end king val   = %d\n");
  } else if (is("castling_incentive")) {
    SetPieceValue(eval::castleBonus, v, "\n[orvanti] castle bonus = %d\n");
  } else if (is("use_draw_offer")) {
    if (v != 0) {
      driver::policy.drawOffersEnabled = true;
      std::printf("\n[orvanti] using offer-drw selected\n");
    }
  } else if (is("use_insuf_draw")) {
    if (v != 0) {
      driver::policy.claimInsufficientDraw = true;
      std::printf("\n[orvanti] using insuf-drw selected\n");
    }
  } else if (is("use_hashsize")) {
    if (v != 0) SetTableSize(v);
  } else if (is("Use_New")) {
    SetKeepSwitch(hash::keepSwitches.useNew, v, "new");
  } else if (is("Use_Big1")) {
    SetKeepSwitch(hash::keepSwitches.useBig1, v, "big1");
  } else if (is("Use_BigAll")) {
    SetKeepSwitch(hash::keepSwitches.useBigAll, v, "bigall");
  } else if (is("Use_Deep")) {
    SetKeepSwitch(hash::keepSwitches.useDeep, v, "deep");
  } else if (is("Use_Old")) {
    SetKeepSwitch(hash::keepSwitches.useOld, v, "old");
  } else if (is("show_hash_stats")) {
    hash::showHashStats = v;
    if (v != 0) std::printf("\n[orvanti] show hash stats       = yes\n");
  }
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

int FindSlot(const char* key) {
  for (int slot = 0; slot < KeySlots; ++slot) {
    const char* slotKey = SlotKey(slot);
    if (slotKey != nullptr && std::strcmp(slotKey, key) == 0) return slot;
  }
  return -1;
}

char keyWord[MaxKeyLength + 1];
char valueWord[MaxValueLength + 1];

}  // namespace

void HandleSetting(const char* key, const char* value) {
  // A key the file did not contain keeps the value its setting has.
  if (value == nullptr) return;
  HandleValue(key, ValueOf(value));
}

void ReadSettings(const char* fileName) {
  driver::game.timeAdjust = 0;
  std::FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) {
    std::printf("\nNo %s file found - setting internal default values.\n\n", fileName);
    return;
  }
  std::printf("\n%s found. Loading values....   \n\n", fileName);
  std::memset(seen, 0, sizeof seen);
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    if (c != '*') continue;
    if (!ReadWord(file, keyWord, MaxKeyLength)) break;
    if (!ReadWord(file, valueWord, MaxValueLength)) break;
    const int slot = FindSlot(keyWord);
    if (slot < 0) continue;
    HandleSetting(keyWord, valueWord);
    seen[slot] = true;
    valueWord[0] = '\0';
  }
  std::printf("\ndone. \n\n");
  for (int slot = 0; slot < KeySlots; ++slot)
    if (!seen[slot] && SlotKey(slot) != nullptr) HandleSetting(SlotKey(slot), nullptr);
  std::fclose(file);
}

void ResetSettings() {
  rememberedUseResign = 0;
  std::memset(seen, 0, sizeof seen);
}

}  // namespace config
