#include "link/pin_record_lines.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/number_text.h"

namespace virk {

namespace {

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t begin = line.find_first_not_of(' ', at);
    if (begin == std::string_view::npos) break;
    const std::size_t end = std::min(line.find(' ', begin), line.size());
    words.push_back(line.substr(begin, end - begin));
    at = end;
  }
  return words;
}

template <class T>
bool Number(std::string_view word, T& value, int base = 10) {
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  return ec == std::errc() && end == word.data() + word.size() && !word.empty();
}

}  // namespace

std::vector<std::string> PinRecordHead(const PinRecord& record) {
  std::vector<std::string> lines;
  lines.push_back("record " + std::to_string(record.frequency) + " " + std::to_string(record.start) + " " +
                  std::to_string(record.end) + " " + std::to_string(record.dropped) + " " +
                  std::to_string(record.changes.size()));
  std::string levels = "levels " + HexText(record.first.inputs, 8);
  for (std::size_t cog = 0; cog < RecordedCogs; ++cog)
    levels += " " + HexText(record.first.out[cog], 8) + " " + HexText(record.first.dir[cog], 8);
  lines.push_back(std::move(levels));
  return lines;
}

std::string PinChangeLine(const PinChange& change) {
  return std::to_string(change.clock) + " " + std::to_string(change.cog) + " " + HexText(change.out, 8) +
         " " + HexText(change.dir, 8);
}

std::vector<std::string> PinRecordLines(const PinRecord& record) {
  std::vector<std::string> lines = PinRecordHead(record);
  lines.reserve(record.changes.size() + 2);
  for (const PinChange& change : record.changes) lines.push_back(PinChangeLine(change));
  return lines;
}

Result<PinRecord, std::string> ReadPinRecordLines(const std::vector<std::string>& lines) {
  PinRecord record;
  const auto bad = [&](std::size_t line) {
    return Failure{"pin record line " + std::to_string(line + 1) + " does not read: " +
                   (line < lines.size() ? lines[line].substr(0, 80) : std::string("(missing)"))};
  };
  if (lines.size() < 2) return bad(lines.size());
  const auto head = Words(lines[0]);
  std::size_t count = 0;
  if (head.size() != 6 || head[0] != "record" || !Number(head[1], record.frequency) ||
      !Number(head[2], record.start) || !Number(head[3], record.end) || !Number(head[4], record.dropped) ||
      !Number(head[5], count) || count != lines.size() - 2)
    return bad(0);
  const auto levels = Words(lines[1]);
  if (levels.size() != 2 + 2 * RecordedCogs || levels[0] != "levels" ||
      !Number(levels[1], record.first.inputs, 16))
    return bad(1);
  for (std::size_t cog = 0; cog < RecordedCogs; ++cog) {
    if (!Number(levels[2 + 2 * cog], record.first.out[cog], 16) ||
        !Number(levels[3 + 2 * cog], record.first.dir[cog], 16))
      return bad(1);
  }
  record.changes.reserve(count);
  std::uint64_t last = record.start;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const auto words = Words(lines[i]);
    PinChange change;
    int cog = 0;
    if (words.size() != 4 || !Number(words[0], change.clock) || !Number(words[1], cog) || cog < -1 ||
        cog >= RecordedCogs || !Number(words[2], change.out, 16) || !Number(words[3], change.dir, 16) ||
        change.clock < last || change.clock > record.end)
      return bad(i);
    change.cog = static_cast<std::int8_t>(cog);
    last = change.clock;
    record.changes.push_back(change);
  }
  return record;
}

}  // namespace virk
