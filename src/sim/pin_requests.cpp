#include "sim/pin_requests.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/pin_record_lines.h"
#include "sim/board.h"

namespace virk::sim {

namespace {

// The record a peer reads page by page, held at one clock while the chip runs on.
struct HeldRecord {
  std::optional<PinRecord> record;
};

ControlAnswer Head(HeldRecord& held, Board& board, std::span<const std::string> args) {
  if (!args.empty()) return Failure{std::string("pin-record takes no arguments")};
  held.record = board.PinRecordNow();
  if (!held.record)
    return Failure{std::string("the board keeps no pin record (pin-record-limit CHANGES starts one)")};
  return PinRecordHead(*held.record);
}

ControlAnswer Changes(HeldRecord& held, std::span<const std::string> args) {
  if (args.size() != 2) return Failure{std::string("pin-record-changes takes FIRST and COUNT")};
  const auto first = ControlNumber(args[0], "pin-record-changes");
  if (!first) return Failure{first.error()};
  const auto count = ControlNumber(args[1], "pin-record-changes");
  if (!count) return Failure{count.error()};
  if (!held.record) return Failure{std::string("no pin record is held (ask pin-record first)")};
  const std::size_t changes = held.record->changes.size();
  if (*first > changes) return Failure{"the record holds " + std::to_string(changes) + " changes"};
  const std::size_t take = std::min({static_cast<std::size_t>(*count), PinRecordPage, changes - *first});
  std::vector<std::string> lines;
  lines.reserve(take);
  for (std::size_t i = *first; i < *first + take; ++i)
    lines.push_back(PinChangeLine(held.record->changes[i]));
  return lines;
}

ControlAnswer Limit(Board& board, std::span<const std::string> args) {
  if (args.size() > 1) return Failure{std::string("pin-record-limit takes at most one number")};
  if (args.size() == 1) {
    const auto limit = ControlNumber(args[0], "pin-record-limit");
    if (!limit) return Failure{limit.error()};
    board.RecordPins(*limit);
  }
  return std::vector<std::string>{std::to_string(board.PinRecordLimit())};
}

}  // namespace

void AddPinRecordRequests(ControlTable& table) {
  auto held = std::make_shared<HeldRecord>();
  table.Add("pin-record", "pin-record: holds the pin record as it stands; its record and levels lines",
            [held](Board& board, std::span<const std::string> args) { return Head(*held, board, args); });
  table.Add("pin-record-changes",
            "pin-record-changes FIRST COUNT: the held record's changes from FIRST, at most COUNT (and " +
                std::to_string(PinRecordPage) + "), one a line: CLOCK COG OUT DIR",
            [held](Board&, std::span<const std::string> args) { return Changes(*held, args); });
  table.Add("pin-record-limit",
            "pin-record-limit [CHANGES]: the changes the pin record keeps (0: none), set when given", Limit);
}

}  // namespace virk::sim
