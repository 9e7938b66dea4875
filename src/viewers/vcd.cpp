#include "viewers/vcd.h"

#include <cstddef>
#include <cstdint>

namespace virk {

namespace {

// One printable character per variable: pins from '!', then the outside, then two per cog.
char PinCode(int pin) { return static_cast<char>('!' + pin); }
char InputsCode() { return static_cast<char>('!' + PinCount); }
char CogCode(int cog, int which) { return static_cast<char>('!' + PinCount + 1 + 2 * cog + which); }

std::string Reference(int pin, const std::string& name) {
  std::string text = "P" + std::to_string(pin);
  if (name.empty()) return text;
  text += '_';
  for (const char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    text += plain ? c : '_';
  }
  return text;
}

std::uint64_t Picoseconds(std::uint64_t clock, std::uint32_t frequency) {
  if (frequency == 0) return clock;
  constexpr std::uint64_t PerSecond = 1'000'000'000'000u;
  // In parts that each fit 64 bits: whole seconds, then the rest of a second.
  const std::uint64_t seconds = clock / frequency;
  const std::uint64_t rest = clock % frequency;
  return seconds * PerSecond + rest * (PerSecond / frequency) + rest * (PerSecond % frequency) / frequency;
}

void Vector(std::string& text, std::uint32_t value, char code) {
  text += 'b';
  if (value == 0) {
    text += '0';
  } else {
    bool leading = true;
    for (int bit = 31; bit >= 0; --bit) {
      const bool one = ((value >> bit) & 1u) != 0;
      if (one) leading = false;
      if (!leading) text += one ? '1' : '0';
    }
  }
  text += ' ';
  text += code;
  text += '\n';
}

// What changed from `before` to `after`, or everything when `all`.
void Values(std::string& text, const PinLevels& before, const PinLevels& after, bool all) {
  const std::uint32_t pinsBefore = before.Pins();
  const std::uint32_t pins = after.Pins();
  for (int pin = 0; pin < PinCount; ++pin) {
    const std::uint32_t bit = 1u << pin;
    if (!all && ((pins ^ pinsBefore) & bit) == 0) continue;
    text += (pins & bit) != 0 ? '1' : '0';
    text += PinCode(pin);
    text += '\n';
  }
  if (all || after.inputs != before.inputs) Vector(text, after.inputs, InputsCode());
  for (int cog = 0; cog < RecordedCogs; ++cog) {
    const auto i = static_cast<std::size_t>(cog);
    if (all || after.out[i] != before.out[i]) Vector(text, after.out[i], CogCode(cog, 0));
    if (all || after.dir[i] != before.dir[i]) Vector(text, after.dir[i], CogCode(cog, 1));
  }
}

}  // namespace

std::string VcdText(const PinRecord& record, const PinNames& names) {
  std::string text;
  text += "$version VIRK $end\n";
  text += "$comment clock " + std::to_string(record.frequency) + " Hz, " + std::to_string(record.dropped) +
          " older changes dropped $end\n";
  text += "$timescale 1 ps $end\n";
  text += "$scope module chip $end\n";
  for (int pin = 0; pin < PinCount; ++pin) {
    text += "$var wire 1 ";
    text += PinCode(pin);
    text += " " + Reference(pin, names[static_cast<std::size_t>(pin)]) + " $end\n";
  }
  text += "$var wire 32 ";
  text += InputsCode();
  text += " outside [31:0] $end\n";
  for (int cog = 0; cog < RecordedCogs; ++cog) {
    text += "$scope module cog" + std::to_string(cog) + " $end\n";
    text += "$var wire 32 ";
    text += CogCode(cog, 0);
    text += " out [31:0] $end\n$var wire 32 ";
    text += CogCode(cog, 1);
    text += " dir [31:0] $end\n$upscope $end\n";
  }
  text += "$upscope $end\n$enddefinitions $end\n";

  const auto stamp = [&](std::uint64_t clock) {
    text += '#' + std::to_string(Picoseconds(clock, record.frequency)) + '\n';
  };
  stamp(record.start);
  text += "$dumpvars\n";
  Values(text, record.first, record.first, true);
  text += "$end\n";

  PinLevels levels = record.first;
  std::uint64_t last = record.start;
  std::size_t i = 0;
  while (i < record.changes.size()) {
    // Every change of one clock makes one step: the pins show where the clock leaves them.
    const std::uint64_t clock = record.changes[i].clock;
    const PinLevels before = levels;
    for (; i < record.changes.size() && record.changes[i].clock == clock; ++i)
      ApplyChange(levels, record.changes[i]);
    if (levels == before) continue;
    if (clock != last) stamp(clock);
    last = clock;
    Values(text, before, levels, false);
  }
  if (record.end > last) stamp(record.end);
  return text;
}

}  // namespace virk
