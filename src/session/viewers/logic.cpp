#include "session/viewers/logic.h"

#include <cstdint>
#include <span>
#include <vector>

#include "files/write_file.h"
#include "link/pin_record_lines.h"
#include "session/session.h"
#include "session/viewers/viewer_commands.h"
#include "viewers/logic_model.h"

namespace virk {

namespace {
// As many changes as the board sends in one answer at most.
constexpr int PageChanges = 20'000;
}  // namespace

Result<PinRecord, std::string> FetchPinRecord(Session& s) {
  if (!OnSimulatedBoard(s)) return Failure{std::string(SimulatedOnlyTip)};
  SimulatedBoard* board = s.services.board;
  auto head = board->Control("pin-record");
  if (!head) return Failure{head.error()};
  std::vector<std::string> lines = std::move(*head);
  // The board holds the record at one clock while its pages come, whatever it runs meanwhile.
  for (;;) {
    const std::size_t have = lines.size() < 2 ? 0 : lines.size() - 2;
    auto page =
        board->Control("pin-record-changes " + std::to_string(have) + " " + std::to_string(PageChanges));
    if (!page) return Failure{page.error()};
    if (page->empty()) break;
    lines.insert(lines.end(), std::make_move_iterator(page->begin()), std::make_move_iterator(page->end()));
  }
  return ReadPinRecordLines(lines);
}

void CommandLogic(Session& s) {
  if (!OnSimulatedBoard(s)) {
    if (s.services.windows) s.services.windows->ErrorBox(SimulatedOnlyTip);
    return;
  }
  if (s.services.logic) s.services.logic->Open();
}

PinNames SourcePinNames(const Session& s) { return PinNamesFrom(s.sourceConstants); }

Result<void, std::string> WriteVcdFile(Session& s, const std::string& path) {
  const auto record = FetchPinRecord(s);
  if (!record) return Failure{record.error()};
  const std::string text = VcdText(*record, SourcePinNames(s));
  const auto written =
      WriteFileReplacing(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!written) return Failure{"cannot write " + path + ": " + written.error()};
  return {};
}

}  // namespace virk
