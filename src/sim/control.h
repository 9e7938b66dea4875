#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/control_wire.h"

namespace virk::sim {

class Board;

// One request of the control channel: it gets the board between two runs of the chip and the
// request's words after its name.
using ControlHandler = std::function<ControlAnswer(Board& board, std::span<const std::string> args)>;

// The requests the control channel answers, by name; "requests" itself lists them.
class ControlTable {
 public:
  struct Entry {
    std::string name;
    std::string usage;  // "NAME ARGS: what it answers", for the list of requests
    ControlHandler handler;
  };
  // A name given twice keeps the later handler.
  void Add(std::string name, std::string usage, ControlHandler handler);
  // The answer to one request line (without its newline).
  [[nodiscard]] ControlAnswer Answer(Board& board, std::string_view line) const;
  [[nodiscard]] const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// Every request the simulated board answers. Each feature adds its own handlers here.
[[nodiscard]] ControlTable BoardRequests();
// step-back, run-back and history (history_requests.cpp).
void AddHistoryRequests(ControlTable& table);

// A request's number argument: decimal, or hexadecimal with 0x or $; the failure names `what`.
[[nodiscard]] Result<std::uint32_t, std::string> ControlNumber(std::string_view text, std::string_view what);

}  // namespace virk::sim
