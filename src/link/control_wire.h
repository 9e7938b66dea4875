#pragma once

// The simulated board's control channel, beside the kernel's line: what only a simulator can
// answer (the whole chip, not just the debugged cog). Text, one request a line:
//
//   request:  NAME [ARG]...\n     words split at spaces and tabs; at most ControlLineBytes
//   answer:   ok COUNT\n          then COUNT lines of text
//             error TEXT\n        the request failed; TEXT says why
//
// Answers come in the order of the requests. Numbers are decimal unless a request says
// otherwise. docs/control-channel.md lists the requests.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace virk {

// The longest request line, its newline included.
inline constexpr std::size_t ControlLineBytes = 4096;

// What a request gets: its lines, or why it failed.
using ControlAnswer = Result<std::vector<std::string>, std::string>;

// A request line (without its newline) as its words; none for a blank line.
[[nodiscard]] std::vector<std::string> ControlWords(std::string_view line);

// The answer as it goes on the wire. A line break inside a line would end it early: it goes as
// a space.
[[nodiscard]] std::string ControlAnswerText(const ControlAnswer& answer);

// Reads answers from the bytes as they come, in pieces of any size.
class ControlAnswerReader {
 public:
  void Feed(std::string_view bytes) { pending_.append(bytes); }
  // The next whole answer, once all of it has come. A head that is neither "ok COUNT" nor
  // "error TEXT" comes back as a failure that says so, and the reader keeps nothing after it.
  [[nodiscard]] std::optional<ControlAnswer> Take();

 private:
  std::string pending_;
};

}  // namespace virk
