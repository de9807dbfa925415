// The engine's options, one row each, below both front ends: UCI prints its "option name ..." lines
// from the table and xboard's coordinate mode its "feature option=..." lines; both parse and set
// values through it. Rows of settings-file keys carry the key's name, range and default; a value
// the interface sets holds over the file's value for that key (re-applied after every reading of
// the file at a new game) until the interface sets another.
#pragma once
#include <cstdint>
#include <string>

namespace driver {

enum class OptionKind : uint8_t { Spin, Check, Combo, Button };

struct Option {
  const char* name;
  OptionKind kind;
  int32_t defaultValue = 0;    // spin: the number; check: 0 or 1; combo: index of the choice
  int32_t low = 0;             // spin
  int32_t high = 0;
  const char* unit = nullptr;  // spin: "a whole number of UNIT from ..." in the refusal
  const char* choices = nullptr;  // combo: the choices separated by '|'
  // The xboard protocol has a command of its own for it (memory, cores, hard/easy): not offered
  // as an option there.
  bool xboardCommand = false;
  // Its name holds words that interfaces of the xboard protocol read as a resignation or a draw
  // offer wherever they stand in a line: not offered there (the settings file sets it).
  bool misreadByXboard = false;
  bool fileKey = false;        // a settings-file key: the interface's value holds over the file's
  // Sets the value (already checked against the row); an error text when it cannot be set now.
  const char* (*apply)(int32_t value) = nullptr;
  // The value in force, when it is not the default or the interface's (xboard shows it as the
  // default); settings-file rows show the interface's value or the default.
  int32_t (*current)() = nullptr;
};

int OptionCount();
const Option& OptionAt(int index);
// The row of that name, letters compared without case; nullptr when there is none.
const Option* FindOption(const std::string& name);

// Reads a value for the option: a whole number in range (spin), true or false (UCI check), 1 or 0
// (xboard check, true and false accepted too), a choice by name without case (combo); a button
// takes none. False with the refusal's text ("NAME takes ...") when the text does not fit.
bool ReadOptionValue(const Option& option, const std::string& text, int32_t& value, std::string& refusal);
// Sets the value; a settings-file key's value is remembered for the next readings of the file.
// The error text when it cannot be set, else nullptr.
const char* SetOption(const Option& option, int32_t value);
// After a reading of the settings file: every remembered value once more.
void ReapplyInterfaceValues();
// The remembered values forgotten (process reset).
void ForgetInterfaceValues();

void PrintUciOptions();
// The "feature option=..." lines of coordinate mode, each with the value the interface has set
// (or the value in force) as its default.
void PrintXboardOptions();

}  // namespace driver
