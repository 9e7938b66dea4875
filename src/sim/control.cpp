/*
 * Answers one-line text requests about a board. A line is split into words, the first word picks a
 * table entry, and the words after it go to that entry's handler, which returns either lines of
 * text or a Failure with a message. The handlers here share one number parser and one cog argument
 * check, and keep no state of their own: they read and change the board they are given. The table
 * has to be filled before it can answer more than the built-in list request.
 */
#include "sim/control.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

#include "sim/board.h"
#include "sim/cog_states.h"
#include "sim/pin_requests.h"

namespace virk::sim {

void ControlTable::Add(std::string name, std::string usage, ControlHandler handler) {
  // The search must come before the entry is built, because the lambda compares against name,
  // which is moved from just below.
  const auto same =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
  Entry entry{std::move(name), std::move(usage), std::move(handler)};
  // A second Add under the same name replaces the first in place, so names stay unique and the
  // entry keeps its position in the list of requests.
  if (same != entries_.end()) {
    *same = std::move(entry);
  } else {
    entries_.push_back(std::move(entry));
  }
}

ControlAnswer ControlTable::Answer(Board& board, std::string_view line) const {
  const std::vector<std::string> words = ControlWords(line);
  if (words.empty()) return Failure{std::string("empty request")};
  // Always there, and always up to date with the table.
  if (words[0] == "requests") {
    if (words.size() > 1) return Failure{std::string("requests takes no arguments")};
    std::vector<std::string> usages{"requests: the requests, one a line"};
    for (const Entry& e : entries_) usages.push_back(e.usage);
    return usages;
  }
  const auto entry =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == words[0]; });
  if (entry == entries_.end()) return Failure{"unknown request '" + words[0] + "' (try 'requests')"};
  // The arguments are a view into words, which lives only until this call returns, so a handler
  // must copy what it wants to keep. A request without arguments gives an empty span.
  return entry->handler(board, std::span(words).subspan(1));
}

Result<std::uint32_t, std::string> ControlNumber(std::string_view text, std::string_view what) {
  std::string_view digits = text;
  int base = 10;
  // from_chars does not accept a base prefix itself, so it is cut off here: 0x1F and $1F both give
  // 31, and plain 31 is read as decimal.
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
    base = 16;
  } else if (digits.starts_with("$")) {
    digits.remove_prefix(1);
    base = 16;
  }
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // Each test catches a different input: a bare "$" leaves no digits, 4294967296 sets ec because
  // it exceeds 32 bits, and "12z" stops with end short of the text.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
    return Failure{std::string(what) + " takes a number, not '" + std::string(text) + "'"};
  return value;
}

namespace {

// Which cog a request names: its one argument, 0 to 7.
Result<int, std::string> CogArgument(std::string_view name, std::span<const std::string> args) {
  if (args.size() != 1) return Failure{std::string(name) + " takes a cog, 0 to 7"};
  const auto cog = ControlNumber(args[0], name);
  if (!cog) return Failure{cog.error()};
  // Compared while still unsigned, so that a value such as 0xFFFFFFFF is refused here and cannot
  // become a negative index in the cast below.
  if (*cog >= static_cast<std::uint32_t>(CogCount))
    return Failure{std::string(name) + " takes a cog, 0 to 7, not " + args[0]};
  return static_cast<int>(*cog);
}

std::string Hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// The 512 longs of a cog's RAM, one a line in hexadecimal, as its instructions read them
// (PAR, CNT, INA and PHSx live).
ControlAnswer CogRam(Board& board, std::span<const std::string> args) {
  const auto cog = CogArgument("cog-ram", args);
  if (!cog) return Failure{cog.error()};
  const Cog& c = board.Chip().CogAt(*cog);
  std::vector<std::string> lines;
  lines.reserve(CogLongs);
  for (std::uint32_t a = 0; a < CogLongs; ++a) lines.push_back(Hex8(c.Peek(a)));
  return lines;
}

// Every cog's mode, program counter and state (sim/cog_states.h), one a line.
ControlAnswer Cogs(Board& board, std::span<const std::string> args) {
  if (!args.empty()) return Failure{std::string("cogs takes no arguments")};
  std::vector<std::string> lines;
  for (int id = 0; id < CogCount; ++id) lines.push_back(CogStateLine(board.Chip(), id));
  return lines;
}

// profile on|off|reset: counting in every cog; profile [COG]: the counts of COG (by default the
// debugged cog), "AAA\tCOUNT\tCLOCKS" for each address that ran.
ControlAnswer ProfileRequest(Board& board, std::span<const std::string> args) {
  Propeller& chip = board.Chip();
  // The keywords are tried before the argument is read as a cog number.
  if (args.size() == 1 && (args[0] == "on" || args[0] == "off" || args[0] == "reset")) {
    for (int id = 0; id < CogCount; ++id) {
      Cog& cog = chip.CogAt(id);
      if (args[0] == "reset") {
        cog.ClearProfile();
      } else {
        cog.SetProfiling(args[0] == "on");
      }
    }
    // Success with nothing to report is an empty list, not a Failure.
    return std::vector<std::string>{};
  }
  int id = board.DebuggedCog();
  if (!args.empty()) {
    const auto cog = CogArgument("profile", args);
    // Replaces CogArgument's own message, which would not mention the keywords.
    if (!cog) return Failure{"profile takes on, off, reset or a cog, 0 to 7"};
    id = *cog;
  }
  // A negative id can only come from the board's default here, since CogArgument gives 0 to 7.
  if (id < 0) return Failure{std::string("profile: no cog is debugged; name one, 0 to 7")};
  const Cog::Profile* profile = chip.CogAt(id).Profiling();
  if (!profile) return Failure{std::string("profile: counting is off ('profile on' starts it)")};
  std::vector<std::string> lines;
  char text[64];
  for (std::uint32_t a = 0; a < CogLongs; ++a) {
    if (profile->count[a] == 0) continue;
    std::snprintf(text, sizeof text, "%03X\t%llu\t%llu", a,
                  static_cast<unsigned long long>(profile->count[a]),
                  static_cast<unsigned long long>(profile->clocks[a]));
    lines.emplace_back(text);
  }
  return lines;
}

}  // namespace

// The order of these calls is the order in which "requests" lists them.
ControlTable BoardRequests() {
  ControlTable table;
  table.Add("cogs", "cogs: N MODE PC STATE of each cog, tab-separated", Cogs);
  table.Add("profile",
            "profile on|off|reset|[COG]: count instructions and clocks in every cog; COG's counts "
            "(the debugged cog's by default), AAA COUNT CLOCKS for each address that ran",
            ProfileRequest);
  table.Add("cog-ram", "cog-ram COG: the cog's 512 longs, one a line in hexadecimal", CogRam);
  AddHistoryRequests(table);
  AddPinRecordRequests(table);
  return table;
}

}  // namespace virk::sim
