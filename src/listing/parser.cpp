#include "listing/parser.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/cog_words.h"
#include "core/instruction.h"
#include "core/number_text.h"
#include "listing/line_map.h"
#include "listing/listing_model.h"

namespace virk {

namespace {

constexpr std::string_view IgnoredOrgNote = " '<-- ignored by VIRK";

// The counter is signed 32-bit; sums are taken in 64 bits and saturate, so a huge
// res count or a pile of commas can neither overflow nor wrap to a small address.
constexpr std::int64_t CounterMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t CounterMax = std::numeric_limits<std::int32_t>::max();
std::int64_t Saturate(std::int64_t value) { return std::clamp(value, CounterMin, CounterMax); }

// A-Z and 0xC0..0xDE move up by 32; every other byte stays.
char Lower(char ch) {
  const auto b = static_cast<unsigned char>(ch);
  if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE)) return static_cast<char>(b + 32);
  return ch;
}

bool Contains(std::string_view text, std::string_view word) { return text.find(word) != text.npos; }

// What the keyword rules ask of a code part, found in one scan of " " + code + " "
// rather than one search per keyword. Each test keeps its own padding: " org " may
// use both added blanks, " fit " and the res-at-end " res " only the one behind,
// the data directives neither.
struct CodeFacts {
  bool brace = false;
  bool org = false;         // " org " in " " + code + " "
  bool fit = false;         // " fit " in code + " "
  bool resBehind = false;   // " res " in code + " "
  bool longs = false;       // " long " in code
  bool words = false;       // " word " in code
  bool bytes = false;       // " byte " in code
  std::size_t resEnd = 0;   // in code, just past the first " res "; 0 for none
  std::int64_t commas = 0;  // in code
};

CodeFacts ScanCode(std::string_view padded) {
  CodeFacts f;
  const std::size_t n = padded.size();
  // A match of length L at s lies in code + " " when s >= 1, in code when also s + L <= n - 1.
  for (std::size_t s = 0; s < n; ++s) {
    const char ch = padded[s];
    if (ch == ',') {
      ++f.commas;
    } else if (ch == '{') {
      f.brace = true;
    } else if (ch == ' ') {
      if (s + 5 <= n && padded[s + 4] == ' ') {
        const std::string_view word = padded.substr(s + 1, 3);
        if (word == "org") {
          f.org = true;
        } else if (s >= 1 && word == "fit") {
          f.fit = true;
        } else if (s >= 1 && word == "res") {
          f.resBehind = true;
          if (f.resEnd == 0 && s + 5 <= n - 1) f.resEnd = s + 4;  // s - 1 + 5
        }
      }
      if (s >= 1 && s + 6 <= n - 1 && padded[s + 5] == ' ') {
        const std::string_view word = padded.substr(s + 1, 4);
        if (word == "long") f.longs = true;
        if (word == "word") f.words = true;
        if (word == "byte") f.bytes = true;
      }
    }
  }
  return f;
}

// Total length of the first five double-quoted strings: fields 2, 4, 6, 8 and 10
// of the text split at the double quote.
std::int64_t QuotedLength(std::string_view text) {
  std::int64_t length = 0;
  int field = 1;
  for (char ch : text) {
    if (ch == '"') {
      if (++field > 10) break;
    } else if (field % 2 == 0) {
      ++length;
    }
  }
  return length;
}

// Everything up to and including the last "\" or "/"; the search from the end gives
// up at a "|", and then there is no directory part.
std::string DirectoryPart(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/|");
  if (cut == path.npos || path[cut] == '|') return {};
  return path.substr(0, cut + 1);
}

bool IsTerminator(char ch) {
  return static_cast<unsigned char>(ch) <= '\r' && (ch == '\n' || ch == '\r' || ch == '\0');
}

// One parse: the per-line rules and the completion. Nothing of it outlives Parse.
class SourceParser {
 public:
  SourceParser(const CogWords& cog, const CogWords& saved, ListingModel& listing)
      : cog_(cog), saved_(saved), listing_(listing) {}

  // line: the line's number in the source, counted from 0.
  void Line(std::string_view raw, int line);
  ParseResult Finish(const std::string& path);

 private:
  void AddressLine(int row, const CodeFacts& facts);

  const CogWords& cog_;
  const CogWords& saved_;
  ListingModel& listing_;
  ParseResult result_;
  int mode_ = 0;  // 0 before the first org, 1 code, 2 CON section or brace comment
  std::int64_t counter_ = 0;
  int resCheck_ = 0;  // 0 no res yet, 1 res seen, 2 code after a res
  int firstResRow_ = -1;
  // " " + code part in lower case + " ", reused so that a line costs no allocation
  // beyond its row.
  std::string padded_;
};

void SourceParser::Line(std::string_view raw, int line) {
  // Semicolon rule: with a leading ";" every ";" becomes "'", so the code part is empty.
  const bool semicolonLine = !raw.empty() && raw.front() == ';';
  const std::string_view rawCode = semicolonLine ? std::string_view{} : raw.substr(0, raw.find('\''));
  padded_.resize(rawCode.size() + 2);
  padded_.front() = ' ';
  padded_.back() = ' ';
  std::transform(rawCode.begin(), rawCode.end(), padded_.begin() + 1, Lower);
  const std::string_view code = std::string_view(padded_).substr(1, rawCode.size());
  const CodeFacts facts = ScanCode(padded_);

  if (mode_ > 0 && (facts.brace || code == "con" || code.starts_with("con "))) mode_ = 2;

  bool ignoredOrg = false;
  if (facts.org) {
    if (mode_ == 0)
      counter_ = 0;
    else
      ignoredOrg = true;
    mode_ = 1;
  }
  if (mode_ == 0) return;

  std::string text(raw);
  if (semicolonLine) std::replace(text.begin(), text.end(), ';', '\'');
  if (ignoredOrg) text += IgnoredOrgNote;

  std::string address;
  if (mode_ == 1 && code.find_first_not_of(' ') != code.npos && !facts.fit) {
    address = AddressText(cog_, saved_, counter_);
    // A label alone, or one word in column 1, has no address.
    const std::size_t blank = code.find(' ');
    const bool oneWord = blank == code.npos || code.find_first_not_of(' ', blank) == code.npos;
    if (code.front() != ' ' && oneWord) address.clear();
    if (facts.org) address.clear();
    if (resCheck_ == 1 && !facts.resBehind) resCheck_ = 2;
  }

  if (mode_ == 2) {
    if (Contains(text, "}")) {
      mode_ = 1;
    } else if (text.size() == 3 && Lower(text[0]) == 'd' && Lower(text[1]) == 'a' && Lower(text[2]) == 't') {
      mode_ = 1;
    }
  }

  const bool hasAddress = !address.empty();
  const bool breakpointMark = Contains(text, "<BP>");
  const bool watchpointMark = Contains(text, "<WP>");
  const int row = listing_.AppendRow(std::move(address), std::move(text));
  if (row == 0) listing_.SetFirstSourceLine(line);

  // For a row without an address this is the address the next addressed row gets.
  if (CogWordAt(cog_, counter_) == BreakInstruction || breakpointMark || watchpointMark)
    listing_.SetRowState(row, RowChecked);
  if (watchpointMark) listing_.SetColour(row, ColourKind::Front, WatchColour, 0);

  if (hasAddress) AddressLine(row, facts);
}

void SourceParser::AddressLine(int row, const CodeFacts& facts) {
  // Addresses outside cog RAM have no line map entry, and no breakpoint there is ever met.
  if (counter_ >= 0 && counter_ < CogLongs) {
    result_.lineMap.SetRow(counter_, row);
  } else {
    listing_.SetCodeWarning(row);
    ++result_.rowsBeyondCog;
  }
  counter_ = Saturate(counter_ + 1);

  if (facts.longs) counter_ = Saturate(counter_ + facts.commas);
  if (facts.words) counter_ = Saturate(counter_ + facts.commas / 2);
  if (facts.bytes) {
    std::int64_t bytes = QuotedLength(listing_.RowText(row, 1));
    if (bytes > 0) --bytes;
    counter_ = Saturate(counter_ + (bytes + facts.commas) / 4);
  }
  if (facts.resEnd != 0) {
    const std::string_view code = std::string_view(padded_).substr(1, padded_.size() - 2);
    counter_ = Saturate(counter_ + ReadDecimal(code.substr(facts.resEnd)).Saturated() - 1);
    if (resCheck_ == 0) {
      resCheck_ = 1;
      firstResRow_ = row;
    }
  }
}

ParseResult SourceParser::Finish(const std::string& path) {
  result_.lineMap.SetCodedCount(static_cast<std::int32_t>(counter_));
  result_.folder = DirectoryPart(path);
  if (resCheck_ == 2) result_.resNotAtEndRow = firstResRow_;
  return std::move(result_);
}

}  // namespace

ParseResult Parse(std::string_view text, const std::string& path, const CogWords& cog, const CogWords& saved,
                  ListingModel& listing) {
  listing.Clear();
  SourceParser parser(cog, saved, listing);
  const std::size_t size = text.size();
  std::size_t pos = 0;
  int lineNumber = 0;
  while (pos < size) {
    std::size_t stop = pos;
    while (stop < size && !IsTerminator(text[stop])) ++stop;
    const std::string_view line = text.substr(pos, stop - pos);
    pos = stop;
    if (pos < size) pos += text[pos] == '\r' && pos + 1 < size && text[pos + 1] == '\n' ? 2 : 1;
    parser.Line(line, lineNumber++);
  }
  return parser.Finish(path);
}

}  // namespace virk
