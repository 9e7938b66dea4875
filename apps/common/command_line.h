#pragma once

#include <charconv>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace virk::apps {

// The exit code of a wrong command line, as the GNU tools use it.
inline constexpr int ExitUsage = 2;

// What a program says about itself: its name, its synopsis ("[OPTION]... PROGRAM"),
// and its --help text: what it does and its options, then what follows the options.
struct ProgramText {
  std::string_view name;
  std::string_view synopsis;
  std::string_view help;
  std::string_view epilogue = {};
};

// --help: the synopsis, the text with the two options every program has, the epilogue.
void PrintHelp(std::ostream& out, const ProgramText& program);
// --version: "NAME (VIRK) VERSION" and the copyright line.
void PrintVersion(std::ostream& out, const ProgramText& program);
// The synopsis and where to find more, after a problem the program told itself.
void PrintShortUsage(std::ostream& err, const ProgramText& program);
// A wrong command line: "NAME: PROBLEM" and the short usage. Returns ExitUsage.
[[nodiscard]] int UsageError(std::ostream& err, const ProgramText& program, std::string_view problem);

// The GNU texts for the usual problems, for UsageError.
[[nodiscard]] std::string UnrecognisedOption(std::string_view option);
[[nodiscard]] std::string MissingArgument(std::string_view option);

// --kernel KIND of the programs that start a simulated board: the kinds virk-target knows.
[[nodiscard]] inline bool IsKernelKind(std::string_view kind) {
  return kind == "native" || kind == "pasm" || kind == "auto";
}
[[nodiscard]] inline std::string BadKernelKind(std::string_view kind) {
  return "--kernel takes native, pasm or auto, not '" + std::string(kind) + "'";
}

// --line-rate N: the fastest line rate in bits a second to ask the open kernel for; 0 for the
// fastest that works, 115200 for none faster.
[[nodiscard]] inline std::optional<int> LineRateOf(std::string_view text) {
  int rate = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
  if (error != std::errc{} || end != text.data() + text.size() || rate < 0) return std::nullopt;
  return rate;
}
[[nodiscard]] inline std::string BadLineRate(std::string_view text) {
  return "--line-rate takes a rate in bits a second (0: the fastest that works), not '" + std::string(text) +
         "'";
}
}  // namespace virk::apps
