#include "link/control_wire.h"

#include <algorithm>
#include <charconv>

namespace virk {

std::vector<std::string> ControlWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t begin = line.find_first_not_of(" \t\r", at);
    if (begin == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t\r", begin), line.size());
    words.emplace_back(line.substr(begin, end - begin));
    at = end;
  }
  return words;
}

namespace {
void AppendLine(std::string& text, std::string_view line) {
  const std::size_t from = text.size();
  text.append(line);
  std::replace_if(
      text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
      [](char c) { return c == '\n' || c == '\r'; }, ' ');
  text.push_back('\n');
}
}  // namespace

std::string ControlAnswerText(const ControlAnswer& answer) {
  std::string text;
  if (!answer) {
    AppendLine(text, "error " + answer.error());
    return text;
  }
  text = "ok " + std::to_string(answer->size()) + "\n";
  for (const std::string& line : *answer) AppendLine(text, line);
  return text;
}

std::optional<ControlAnswer> ControlAnswerReader::Take() {
  const std::size_t headEnd = pending_.find('\n');
  if (headEnd == std::string::npos) return std::nullopt;
  const std::string_view head(pending_.data(), headEnd);
  if (head.starts_with("error ") || head == "error") {
    std::string why(head.substr(std::min<std::size_t>(6, head.size())));
    pending_.erase(0, headEnd + 1);
    return ControlAnswer(Failure{std::move(why)});
  }
  std::size_t count = 0;
  const char* first = head.data() + 3;
  const char* last = head.data() + head.size();
  const bool counted = head.starts_with("ok ") && first < last &&
                       std::from_chars(first, last, count).ec == std::errc() &&
                       std::from_chars(first, last, count).ptr == last;
  if (!counted) {
    std::string bad(head.substr(0, 80));
    pending_.clear();
    return ControlAnswer(Failure{"not a control answer: " + bad});
  }
  std::vector<std::string> lines;
  std::size_t at = headEnd + 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t end = pending_.find('\n', at);
    if (end == std::string::npos) return std::nullopt;
    lines.emplace_back(pending_, at, end - at);
    at = end + 1;
  }
  pending_.erase(0, at);
  return ControlAnswer(std::move(lines));
}

}  // namespace virk
