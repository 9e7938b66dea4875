#include "listing/source_syntax.h"

#include <array>
#include <string>

#include "core/instruction_table.h"

namespace virk {

namespace {

bool NameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool NameChar(char c) { return NameStart(c) || (c >= '0' && c <= '9'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool HexDigit(char c) { return Digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string Upper(std::string_view name) {
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

constexpr std::array<std::string_view, 6> Sections = {"CON", "VAR", "OBJ", "PUB", "PRI", "DAT"};
constexpr std::array<std::string_view, 7> Directives = {"ORG", "FIT", "RES", "LONG", "WORD", "BYTE", "FILE"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& words, std::string_view upper) {
  for (const std::string_view word : words)
    if (word == upper) return true;
  return false;
}

// The kind of a name other than a label: the words the assembler reserves.
SyntaxKind NameKind(std::string_view upper) {
  if (OneOf(Directives, upper)) return SyntaxKind::Directive;
  if (FindCondition(upper)) return SyntaxKind::Condition;
  if (FindEffect(upper)) return SyntaxKind::Effect;
  if (FindMnemonic(upper)) return SyntaxKind::Mnemonic;
  return SyntaxKind::Plain;
}

// Past the end of a { } comment that is `depth` deep at `i`; depth 0 when it closed.
std::size_t SkipBraceComment(std::string_view line, std::size_t i, int& depth) {
  for (; i < line.size() && depth > 0; ++i) {
    if (line[i] == '{') ++depth;
    if (line[i] == '}') --depth;
  }
  return i;
}

std::size_t NumberEnd(std::string_view line, std::size_t i) {
  const char c = line[i];
  if (c == '$') {
    ++i;
    while (i < line.size() && (HexDigit(line[i]) || line[i] == '_')) ++i;
    return i;
  }
  if (c == '%') {
    const bool quaternary = i + 1 < line.size() && line[i + 1] == '%';
    i += quaternary ? 2 : 1;
    const char top = quaternary ? '3' : '1';
    while (i < line.size() && ((line[i] >= '0' && line[i] <= top) || line[i] == '_')) ++i;
    return i;
  }
  while (i < line.size() && (Digit(line[i]) || line[i] == '_')) ++i;
  if (i + 1 < line.size() && line[i] == '.' && Digit(line[i + 1])) {
    ++i;
    while (i < line.size() && Digit(line[i])) ++i;
  }
  return i;
}

bool StartsNumber(std::string_view line, std::size_t i) {
  const char c = line[i];
  if (Digit(c) || c == '$') return true;
  if (c != '%' || i + 1 >= line.size()) return false;
  const char next = line[i + 1];
  return next == '0' || next == '1' ||
         (next == '%' && i + 2 < line.size() && line[i + 2] >= '0' && line[i + 2] <= '3');
}

}  // namespace

std::vector<SyntaxSpan> SourceSyntax(std::string_view line, int& braceDepth) {
  std::vector<SyntaxSpan> spans;
  auto add = [&spans](std::size_t start, std::size_t end, SyntaxKind kind) {
    if (end > start) spans.push_back({static_cast<int>(start), static_cast<int>(end - start), kind});
  };
  std::size_t i = 0;
  if (braceDepth > 0) {
    i = SkipBraceComment(line, 0, braceDepth);
    add(0, i, SyntaxKind::Comment);
  }
  while (i < line.size()) {
    const char c = line[i];
    const std::size_t start = i;
    if (c == '{') {
      braceDepth = 1;
      i = SkipBraceComment(line, i + 1, braceDepth);
      add(start, i, SyntaxKind::Comment);
    } else if (c == '\'') {
      add(start, line.size(), SyntaxKind::Comment);
      break;
    } else if (c == '"') {
      const std::size_t close = line.find('"', i + 1);
      i = close == line.npos ? line.size() : close + 1;
      add(start, i, SyntaxKind::String);
    } else if (StartsNumber(line, i)) {
      i = NumberEnd(line, i);
      add(start, i, SyntaxKind::Number);
    } else if (c == ':' && i + 1 < line.size() && NameStart(line[i + 1])) {
      i += 2;
      while (i < line.size() && NameChar(line[i])) ++i;
      add(start, i, SyntaxKind::LocalLabel);
    } else if (NameStart(c)) {
      while (i < line.size() && NameChar(line[i])) ++i;
      const std::string upper = Upper(line.substr(start, i - start));
      SyntaxKind kind = NameKind(upper);
      // A name in the first column starts a section or is a label, unless the assembler
      // reserves it.
      if (start == 0) {
        if (OneOf(Sections, upper))
          kind = SyntaxKind::Section;
        else if (kind == SyntaxKind::Plain)
          kind = SyntaxKind::Label;
      }
      if (kind != SyntaxKind::Plain) add(start, i, kind);
    } else {
      ++i;
    }
  }
  return spans;
}

SyntaxStyle SyntaxStyleOf(SyntaxKind kind, ColourTheme theme) {
  // 0x00BBGGRR, as every colour of the core.
  const bool dark = theme == ColourTheme::Dark;
  switch (kind) {
    case SyntaxKind::Plain:
      return {};
    case SyntaxKind::Section:
      return {dark ? 0xC086C5 : 0xDB00AF, true, false};
    case SyntaxKind::Directive:
      return {dark ? 0xFFC14F : 0xC17000, false, false};
    case SyntaxKind::Mnemonic:
      return {dark ? 0xD69C56 : 0xC00000, true, false};
    case SyntaxKind::Condition:
      return {dark ? 0xB0C94E : 0x997F26, false, false};
    case SyntaxKind::Effect:
      return {dark ? 0x7DBAD7 : 0x005AB0, false, false};
    case SyntaxKind::Number:
      return {dark ? 0xA8CEB5 : 0x588609, false, false};
    case SyntaxKind::String:
      return {dark ? 0x7891CE : 0x1515A3, false, false};
    case SyntaxKind::Comment:
      return {dark ? 0x559969 : 0x7D736A, false, true};
    case SyntaxKind::Label:
      return {dark ? 0xAADCDC : 0x265E79, true, false};
    case SyntaxKind::LocalLabel:
      return {dark ? 0xFEDC9C : 0x2D52A0, false, false};
  }
  return {};
}

std::optional<DataDirective> LineDataDirective(std::string_view line) {
  auto directive = [](std::string_view name) -> std::optional<DataDirective> {
    const std::string upper = Upper(name);
    if (upper == "LONG") return DataDirective::Long;
    if (upper == "WORD") return DataDirective::Word;
    if (upper == "BYTE") return DataDirective::Byte;
    if (upper == "RES") return DataDirective::Res;
    return std::nullopt;
  };
  std::size_t i = 0;
  // The name in the first column is the label, or the directive itself where there is none.
  while (i < line.size() && NameChar(line[i])) ++i;
  if (i > 0 && NameStart(line[0])) {
    if (const auto found = directive(line.substr(0, i))) return found;
  } else {
    i = 0;
  }
  while (i < line.size() && Blank(line[i])) ++i;
  if (i + 1 < line.size() && line[i] == ':' && NameStart(line[i + 1])) {
    ++i;
    while (i < line.size() && NameChar(line[i])) ++i;
    while (i < line.size() && Blank(line[i])) ++i;
  }
  std::size_t end = i;
  while (end < line.size() && NameChar(line[end])) ++end;
  return directive(line.substr(i, end - i));
}

}  // namespace virk
