/*
 * Keeps one table of engine options and serves both protocols from it. A typed name goes through
 * FindOption, its text through ReadOptionValue, which checks it and turns it into a number, and
 * SetOption then hands that number to the row's setter, which writes into the game, search, hash,
 * evaluation or settings state. Values given for settings-file keys are also remembered by row, so
 * that ReapplyInterfaceValues can put them back after the file has been read again. The two print
 * functions walk the same table to announce the options in each protocol's syntax.
 */
#include "driver/options.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "board/output.h"
#include "config/settings.h"
#include "driver/state.h"
#include "eval/values.h"
#include "hash/table_size.h"
#include "hash/ttable.h"
#include "search/strength.h"
#include "search/think.h"
#include "search/threads.h"

namespace driver {

namespace {

// Rows with these two bounds take any 32-bit value. Larger numbers are still refused, because
// ReadWholeNumber compares in 64 bits before anything is narrowed.
constexpr int32_t Int32Low = INT32_MIN;
constexpr int32_t Int32High = INT32_MAX;

// The keep methods, in the order of hash::KeepMethod.
constexpr const char* KeepMethodChoices = "New|Old|Deep|Big1|BigAll";

// Returns a reference into eval::values, so assigning to the result changes the setting itself.
// The type runs from 0 (pawn) to 5 (king) in the order of the array below and is not checked; the
// rows pass it as a template argument.
int32_t& PieceValue(bool endgame, int type) {
  eval::PieceValueSettings& v = endgame ? eval::values.endgameValues : eval::values.middleGameValues;
  int32_t* values[6] = {&v.pawn, &v.knight, &v.bishop, &v.rook, &v.queen, &v.king};
  return *values[type];
}

// Phase and piece are template arguments so that each table row gets its own function with the
// one-argument signature that apply needs. Null means the value was accepted.
template <bool Endgame, int Type>
const char* SetPieceValue(int32_t v) {
  PieceValue(Endgame, Type) = v;
  return nullptr;
}

// The value is the choice's position in KeepMethodChoices, 0 to 4, which ReadOptionValue
// guarantees for a typed name. It indexes the array below unchecked, so the choices, the array and
// hash::KeepMethod must keep the same order.
const char* SetKeepMethod(int32_t v) {
  // All five switches are cleared first, so exactly one is on afterwards. "Deep", for example, is
  // 2: useDeep becomes 1 and the others stay 0.
  hash::transposition.keepSwitches = hash::KeepMethodSwitches{0, 0, 0, 0, 0};
  int32_t* switches[5] = {&hash::transposition.keepSwitches.useNew, &hash::transposition.keepSwitches.useOld,
                          &hash::transposition.keepSwitches.useDeep, &hash::transposition.keepSwitches.useBig1,
                          &hash::transposition.keepSwitches.useBigAll};
  *switches[v] = 1;
  // The same choice is also kept as a number, and the two forms have to change together.
  hash::transposition.ttSettings.keepMethod = static_cast<uint8_t>(v);
  return nullptr;
}

// A returned text is the reason for refusal, and the table size then stays as it was.
const char* SetHash(int32_t megabytes) {
  if (!hash::transposition.memoryCommandAllowed)
    return "Hash is not changed: a table-size option or use_hashsize has chosen the size";
  // This only requests the size. The resize is marked as due when a board is already set up;
  // before that the flag is left clear.
  hash::RequestTableBits(hash::TableBitsFitting(megabytes));
  game.tableResizeDue = game.boardReady;
  return nullptr;
}

const char* SetResignScore(int32_t v) {
  // The product is formed in 64 bits because ten times a 32-bit value may not fit in 32: 300000000
  // gives 3000000000, which is cut to 2147483647. The default 90 gives 900.
  const int64_t threshold = int64_t{10} * v;
  // The lower limit is -INT32_MAX rather than INT32_MIN because ResignsAfterBadScore negates the
  // threshold, and INT32_MIN has no positive counterpart in 32 bits.
  config::settings.resignThreshold = static_cast<int32_t>(
      threshold > INT32_MAX ? INT32_MAX : threshold < -INT32_MAX ? -INT32_MAX : threshold);
  return nullptr;
}

// Rows in the order the interfaces list them: the engine's own options first, then the settings
// file's keys in the file's order.
constexpr Option options[] = {
    {.name = "Hash", .kind = OptionKind::Spin, .defaultValue = 10, .low = 1, .high = 1024, .unit = "megabytes",
     .xboardCommand = true, .apply = SetHash},
    {.name = "Clear Hash", .kind = OptionKind::Button,
     .apply = [](int32_t) -> const char* {
       hash::ClearTable();
       return nullptr;
     }},
    {.name = "Move Overhead", .kind = OptionKind::Spin, .defaultValue = 30, .low = 0, .high = 5000,
     .unit = "milliseconds",
     .apply = [](int32_t v) -> const char* {
       game.moveOverhead = v;
       return nullptr;
     },
     .current = [] { return game.moveOverhead; }},
    {.name = "Ponder", .kind = OptionKind::Check, .xboardCommand = true,
     .apply = [](int32_t v) -> const char* {
       game.ponder = v != 0;
       return nullptr;
     }},
    {.name = "Time Management", .kind = OptionKind::Combo, .choices = "Managed|Classic",
     .apply = [](int32_t v) -> const char* {
       // The value is the position in "Managed|Classic", so 1 is Classic. Reordering the choices
       // would need this test and the one in current changed too.
       game.classicClock = v == 1;
       return nullptr;
     },
     .current = [] { return game.classicClock ? 1 : 0; }},
    {.name = "Threads", .kind = OptionKind::Spin, .defaultValue = 1, .low = 1, .high = search::MaxThreads,
     .xboardCommand = true,
     .apply = [](int32_t v) -> const char* {
       search::state.threads = v;
       return nullptr;
     }},
    {.name = "MultiPV", .kind = OptionKind::Spin, .defaultValue = 1, .low = 1, .high = search::MaxLines,
     .apply = [](int32_t v) -> const char* {
       game.lines = v;
       return nullptr;
     },
     .current = [] { return game.lines; }},
    {.name = "UCI_LimitStrength", .kind = OptionKind::Check,
     .apply = [](int32_t v) -> const char* {
       game.limitStrength = v != 0;
       return nullptr;
     },
     .current = [] { return game.limitStrength ? 1 : 0; }},
    {.name = "UCI_Elo", .kind = OptionKind::Spin, .defaultValue = search::MaxElo, .low = search::MinElo,
     .high = search::MaxElo,
     .apply = [](int32_t v) -> const char* {
       game.elo = v;
       return nullptr;
     },
     .current = [] { return game.elo; }},
    {.name = "use_bookthinker", .kind = OptionKind::Check, .fileKey = true,
     .apply = [](int32_t v) -> const char* {
       config::settings.useBookthinker = v != 0;
       return nullptr;
     }},
    {.name = "use_resign", .kind = OptionKind::Check, .misreadByXboard = true, .fileKey = true,
     .apply = [](int32_t v) -> const char* {
       // This is the flag ResignsAfterBadScore tests before it looks at any score.
       config::settings.resignEnabled = v != 0;
       config::settings.rememberedUseResign = v;
       return nullptr;
     }},
    {.name = "pawn_value", .kind = OptionKind::Spin, .defaultValue = 80, .low = 1, .high = 1000, .fileKey = true,
     .apply = SetPieceValue<false, 0>},
    {.name = "knight_value", .kind = OptionKind::Spin, .defaultValue = 325, .low = Int32Low, .high = Int32High,
     .fileKey = true, .apply = SetPieceValue<false, 1>},
    {.name = "bishop_value", .kind = OptionKind::Spin, .defaultValue = 325, .low = Int32Low, .high = Int32High,
     .fileKey = true, .apply = SetPieceValue<false, 2>},
    {.name = "rook_value", .kind = OptionKind::Spin, .defaultValue = 500, .low = Int32Low, .high = Int32High,
     .fileKey = true, .apply = SetPieceValue<false, 3>},
    {.name = "queen_value", .kind = OptionKind::Spin, .defaultValue = 975, .low = Int32Low, .high = Int32High,
     .fileKey = true, .apply = SetPieceValue<false, 4>},
    {.name = "king_value", .kind = OptionKind::Spin, .defaultValue = 3200, .low = Int32Low, .high = Int32High,
     .fileKey = true, .apply = SetPieceValue<false, 5>},
    // Use_New ... Use_Old of the file as one choice.
    {.name = "keep_method", .kind = OptionKind::Combo, .defaultValue = hash::Big1, .choices = KeepMethodChoices,
     .fileKey = true, .apply = SetKeepMethod},
    {.name = "show_hash_stats", .kind = OptionKind::Check, .fileKey = true,
     .apply = [](int32_t v) -> const char* {
       hash::transposition.showHashStats = v;
       return nullptr;
     }},
    {.name = "castling_incentive", .kind = OptionKind::Spin, .defaultValue = 80, .low = Int32Low,
     .high = Int32High, .fileKey = true,
     .apply = [](int32_t v) -> const char* {
       board::weights.castleBonus = v;
       return nullptr;
     }},
    {.name = "use_draw_offer", .kind = OptionKind::Check, .misreadByXboard = true, .fileKey = true,
     .apply = [](int32_t v) -> const char* {
       config::settings.drawOffersEnabled = v != 0;
       return nullptr;
     }},
    // Every reading of the file without the key leaves 0: the budget divides the clock by 100.
    {.name = "time_adjust", .kind = OptionKind::Spin, .defaultValue = 0, .low = Int32Low, .high = 99,
     .fileKey = true,
     .apply = [](int32_t v) -> const char* {
       config::settings.timeAdjust = v;
       return nullptr;
     }},
    {.name = "resign_count", .kind = OptionKind::Spin, .defaultValue = 3, .low = Int32Low, .high = Int32High,
     .misreadByXboard = true, .fileKey = true,
     .apply = [](int32_t v) -> const char* {
       // With 3, the third bad score in a row makes the engine resign, since one acceptable score
       // resets the run. With 0 or less it never resigns, because the run's length is never below
       // the limit.
       config::settings.resignCount = v;
       return nullptr;
     }},
    // The bad score in tenths of what the engine compares (the file's 900 is 9000 centipawns).
    {.name = "resign_score", .kind = OptionKind::Spin, .defaultValue = 90, .low = Int32Low, .high = Int32High,
     .misreadByXboard = true, .fileKey = true, .apply = SetResignScore},
    {.name = "pawn_value_endgame", .kind = OptionKind::Spin, .defaultValue = 80, .low = 1, .high = 1000,
     .fileKey = true, .apply = SetPieceValue<true, 0>},
    {.name = "knight_value_endgame", .kind = OptionKind::Spin, .defaultValue = 325, .low = Int32Low,
     .high = Int32High, .fileKey = true, .apply = SetPieceValue<true, 1>},
    {.name = "bishop_value_endgame", .kind = OptionKind::Spin, .defaultValue = 325, .low = Int32Low,
     .high = Int32High, .fileKey = true, .apply = SetPieceValue<true, 2>},
    {.name = "rook_value_endgame", .kind = OptionKind::Spin, .defaultValue = 500, .low = Int32Low,
     .high = Int32High, .fileKey = true, .apply = SetPieceValue<true, 3>},
    {.name = "queen_value_endgame", .kind = OptionKind::Spin, .defaultValue = 975, .low = Int32Low,
     .high = Int32High, .fileKey = true, .apply = SetPieceValue<true, 4>},
    {.name = "king_value_endgame", .kind = OptionKind::Spin, .defaultValue = 3200, .low = Int32Low,
     .high = Int32High, .fileKey = true, .apply = SetPieceValue<true, 5>},
    {.name = "use_insuf_draw", .kind = OptionKind::Check, .fileKey = true,
     .apply = [](int32_t v) -> const char* {
       // Read twice in a turn: before the search, when the draw is noted, and after it, when the
       // draw is claimed.
       config::settings.claimInsufficientDraw = v != 0;
       return nullptr;
     }},
};
// Taken from the table itself, so the remembered values below grow with it when a row is added.
constexpr int RowCount = static_cast<int>(std::size(options));

// What the interface has set of the settings file's keys.
struct InterfaceValues {
  // Indexed by row, like options. A separate flag is needed because 0 is a legitimate value, such
  // as false for a check.
  bool set[RowCount]{};
  int32_t value[RowCount]{};
};
// Only SetOption fills this, and only for rows marked fileKey.
InterfaceValues remembered;

std::string Lower(const std::string& text) {
  std::string lower = text;
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF, which a signed char above 127 would become.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The choices of a combo, one by one.
template <typename Visit>
void ForEachChoice(const Option& option, Visit visit) {
  // Calls visit with each choice and its position from 0: "Managed|Classic" gives 0 "Managed",
  // then 1 "Classic". The choices must not be null, so this is for combo rows only. The walk
  // cannot be stopped early by the visitor.
  const char* start = option.choices;
  for (int index = 0;; ++index) {
    const char* end = std::strchr(start, '|');
    const std::string choice = end != nullptr ? std::string(start, end) : std::string(start);
    visit(index, choice);
    if (end == nullptr) return;
    start = end + 1;
  }
}

// "Managed or Classic", "New, Old, Deep, Big1 or BigAll".
std::string ChoiceList(const Option& option) {
  // A first pass counts the choices, because the second must know which one is last to put " or "
  // before it instead of a comma.
  int count = 0;
  ForEachChoice(option, [&](int, const std::string&) { ++count; });
  std::string list;
  ForEachChoice(option, [&](int index, const std::string& choice) {
    if (index > 0) list += index == count - 1 ? " or " : ", ";
    list += choice;
  });
  return list;
}

bool ReadWholeNumber(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  // Without this test an empty text would pass as 0, since strtoll converts nothing and leaves end
  // at the terminator.
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so a leftover ERANGE would refuse a good
  // number.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // Anything left after the digits refuses the text, so "12x" fails. The caller's value is written
  // only on success.
  if (*end != '\0' || errno == ERANGE || v < low || v > high) return false;
  value = v;
  return true;
}

}  // namespace

int OptionCount() { return RowCount; }

// The index must lie from 0 to OptionCount() - 1; it is not checked.
const Option& OptionAt(int index) { return options[index]; }

// Names match whole but without regard to case, so "hash" finds "Hash". The pointer leads into the
// table itself, as SetOption requires; null means no such option.
const Option* FindOption(const std::string& name) {
  const std::string wanted = Lower(name);
  for (const Option& option : options)
    if (Lower(option.name) == wanted) return &option;
  return nullptr;
}

// Only reads and checks; nothing is applied until SetOption. On failure refusal holds a message
// for the user and value is untouched.
bool ReadOptionValue(const Option& option, const std::string& text, int32_t& value, std::string& refusal) {
  const std::string name = option.name;
  switch (option.kind) {
    case OptionKind::Spin: {
      int64_t number = 0;
      if (ReadWholeNumber(text, option.low, option.high, number)) {
        value = static_cast<int32_t>(number);
        return true;
      }
      // For Hash and the text "0" this reads: Hash takes a whole number of megabytes from 1 to
      // 1024, not '0'.
      refusal = name + " takes a whole number " + (option.unit != nullptr ? std::string("of ") + option.unit + " " : "") +
                "from " + std::to_string(option.low) + " to " + std::to_string(option.high) + ", not '" + text + "'";
      return false;
    }
    case OptionKind::Check: {
      const std::string flag = Lower(text);
      if (flag == "true" || flag == "1" || flag == "false" || flag == "0") {
        value = flag == "true" || flag == "1" ? 1 : 0;
        return true;
      }
      refusal = name + " takes true or false, not '" + text + "'";
      return false;
    }
    case OptionKind::Combo: {
      bool found = false;
      ForEachChoice(option, [&](int index, const std::string& choice) {
        // The first match counts; the flag is tested because the walk goes on through the
        // remaining choices.
        if (!found && Lower(choice) == Lower(text)) {
          value = index;
          found = true;
        }
      });
      if (!found) refusal = name + " takes " + ChoiceList(option) + ", not '" + text + "'";
      return found;
    }
    case OptionKind::Button:
      // A button carries no value, so whatever text came with it is ignored.
      value = 0;
      return true;
  }
  return false;
}

// The value must already have passed ReadOptionValue, as most setters check nothing. It is
// remembered only once the setter has accepted it.
const char* SetOption(const Option& option, int32_t value) {
  const char* error = option.apply(value);
  if (error == nullptr && option.fileKey) {
    // The row number comes from the reference's place in the table, so the option must be the
    // table's own element; a copy would give a meaningless index.
    const int index = static_cast<int>(&option - options);
    remembered.set[index] = true;
    remembered.value[index] = value;
  }
  return error;
}

void ReapplyInterfaceValues() {
  // The setters are called directly, as the values are already remembered. Their results can be
  // dropped because every setter of a fileKey row returns null.
  for (int i = 0; i < RowCount; ++i)
    if (remembered.set[i]) options[i].apply(remembered.value[i]);
}

// Drops the memory only; settings already applied keep their values until something else writes
// them.
void ForgetInterfaceValues() { remembered = InterfaceValues{}; }

// Lists every row with its default, whatever the present value is, as UCI expects.
void PrintUciOptions() {
  for (const Option& option : options) {
    switch (option.kind) {
      case OptionKind::Spin:
        board::Print("option name %s type spin default %d min %d max %d\n", option.name, option.defaultValue,
                     option.low, option.high);
        break;
      case OptionKind::Check:
        board::Print("option name %s type check default %s\n", option.name, option.defaultValue ? "true" : "false");
        break;
      case OptionKind::Combo: {
        std::string line = std::string("option name ") + option.name + " type combo default ";
        // The row stores its default as a position, but the protocol wants the word: "type combo
        // default Managed var Managed var Classic".
        ForEachChoice(option, [&](int index, const std::string& choice) {
          if (index == option.defaultValue) line += choice;
        });
        ForEachChoice(option, [&](int, const std::string& choice) { line += " var " + choice; });
        board::Print("%s\n", line.c_str());
        break;
      }
      case OptionKind::Button:
        board::Print("option name %s type button\n", option.name);
        break;
    }
  }
}

void PrintXboardOptions() {
  for (const Option& option : options) {
    // Rows with a command of their own in the xboard protocol, or flagged as misread there, are
    // not announced, though FindOption still finds them.
    if (option.xboardCommand || option.misreadByXboard) continue;
    const int index = static_cast<int>(&option - options);
    // Unlike the UCI list, this shows the value in force where it is known: first what the
    // interface set, then what the row's reader reports, and the default when there is neither.
    const int32_t now = remembered.set[index]          ? remembered.value[index]
                        : option.current != nullptr ? option.current()
                                                    : option.defaultValue;
    switch (option.kind) {
      case OptionKind::Spin:
        board::Print("feature option=\"%s -spin %d %d %d\"\n", option.name, now, option.low, option.high);
        break;
      case OptionKind::Check:
        board::Print("feature option=\"%s -check %d\"\n", option.name, now != 0 ? 1 : 0);
        break;
      case OptionKind::Combo: {
        std::string line = std::string(option.name) + " -combo";
        // Here index counts choices and hides the row number outside. The star marks the present
        // choice: "Time Management -combo *Managed /// Classic".
        ForEachChoice(option, [&](int index, const std::string& choice) {
          line += (index > 0 ? " /// " : " ") + std::string(index == now ? "*" : "") + choice;
        });
        board::Print("feature option=\"%s\"\n", line.c_str());
        break;
      }
      case OptionKind::Button:
        board::Print("feature option=\"%s -button\"\n", option.name);
        break;
    }
  }
}

}  // namespace driver
