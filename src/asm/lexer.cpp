/*
 * Turns source text into one flat list of tokens in a single forward pass, with errors collected
 * beside them instead of stopping the scan. Run calls Step until the text is used up; each Step
 * looks at the character at pos_ and consumes a line end, a piece of blank or comment, or a whole
 * token. Line, column and the blank-before flag are shared state that Push stamps on each token,
 * so a token is pushed before the line state moves on. BlockOf later works on a finished token
 * alone.
 */
#include "asm/lexer.h"

#include <array>
#include <bit>
#include <cctype>
#include <cstdlib>

namespace virk::pasm {

namespace {

// Longest first, so that "<#" wins over "<".
constexpr std::array<std::string_view, 26> Operators = {"->", "<-", ">>", "<<", "~>", "><", "~~", "||", "|<",
                                                        ">|", "^^", "**", "//", "#>", "<#", "<>", "==", "=<",
                                                        "=>", ":=", "@@", "..", "++", "--", "+=", "-="};

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// 99 is above every base in use, so one comparison with the base tests for a digit and for its
// range. The '\0' that At gives past the end also yields 99, which stops the digit loops there.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  LexResult Run() {
    while (pos_ < text_.size()) Step();
    // Uses the position saved at the opening brace, since line_ has by now moved to the end of the
    // text.
    if (depth_ > 0 || docDepth_ > 0)
      result_.errors.push_back({commentLine_, commentColumn_, "comment is not closed"});
    Push(TokenKind::End, pos_, pos_);
    return std::move(result_);
  }

 private:
  char At(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  void Error(std::size_t at, std::string message) {
    result_.errors.push_back({line_, Column(at), std::move(message)});
  }
  int Column(std::size_t at) const { return static_cast<int>(at - lineStart_) + 1; }

  // The returned reference holds only until the next Push, which may reallocate the vector. The
  // column is counted from lineStart_, so begin must lie on the current line.
  Token& Push(TokenKind kind, std::size_t begin, std::size_t end) {
    Token t;
    t.kind = kind;
    t.line = line_;
    t.column = Column(begin);
    t.spaceBefore = space_;
    t.text = text_.substr(begin, end - begin);
    space_ = false;
    result_.tokens.push_back(std::move(t));
    return result_.tokens.back();
  }

  void NewLine(std::size_t at) {
    // CR LF is one line end; a lone CR or LF is one too.
    std::size_t next = at + 1;
    if (text_[at] == '\r' && At(next) == '\n') ++next;
    // Pushed before line_ advances, so the Newline token carries the number of the line it ends.
    // Inside a block comment none is pushed, and a statement can go on after a comment that spans
    // lines.
    if (depth_ == 0 && docDepth_ == 0) Push(TokenKind::Newline, at, at);
    ++line_;
    lineStart_ = next;
    pos_ = next;
    space_ = false;
  }

  void Step() {
    const char c = text_[pos_];
    // Tested ahead of the comment states so that lines are still counted inside block comments.
    if (c == '\r' || c == '\n') return NewLine(pos_);
    if (docDepth_ > 0) {  // inside {{ }}: only }} ends it
      if (c == '}' && At(pos_ + 1) == '}') {
        docDepth_ = 0;
        pos_ += 2;
      } else {
        ++pos_;
      }
      return;
    }
    // For "{a{b}c}" the depth goes 1, 2, 1, 0, and only the last brace ends the comment.
    if (depth_ > 0) {  // inside { }: braces nest
      if (c == '{') ++depth_;
      if (c == '}') --depth_;
      ++pos_;
      return;
    }
    if (c == ' ' || c == '\t' || c == '\0' || c == '\f') {
      space_ = true;
      ++pos_;
      return;
    }
    if (c == '{') {
      space_ = true;
      commentLine_ = line_;
      commentColumn_ = Column(pos_);
      if (At(pos_ + 1) == '{') {
        docDepth_ = 1;
        pos_ += 2;
      } else {
        depth_ = 1;
        ++pos_;
      }
      return;
    }
    if (c == '\'') {  // to the end of the line
      while (pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
      space_ = true;
      return;
    }
    if (c == '"') return String();
    if (IsIdentStart(c)) return Identifier();
    if (std::isdigit(static_cast<unsigned char>(c))) return Decimal();
    // Each prefix needs a digit right after it; otherwise it falls through and becomes an
    // operator, as a lone $ does. "%%12" is read in base 4 and gives 1 * 4 + 2 = 6.
    if (c == '$' && DigitValue(At(pos_ + 1)) < 16) return Based(1, 16);
    if (c == '%' && At(pos_ + 1) == '%' && DigitValue(At(pos_ + 2)) < 4) return Based(2, 4);
    if (c == '%' && DigitValue(At(pos_ + 1)) < 2) return Based(1, 2);
    for (std::string_view op : Operators) {
      if (text_.substr(pos_, op.size()) == op) {
        Push(TokenKind::Operator, pos_, pos_ + op.size());
        pos_ += op.size();
        return;
      }
    }
    Push(TokenKind::Operator, pos_, pos_ + 1);
    ++pos_;
  }

  void String() {
    const std::size_t begin = pos_;
    std::size_t end = pos_ + 1;
    while (end < text_.size() && text_[end] != '"' && text_[end] != '\r' && text_[end] != '\n') ++end;
    // The token is still pushed, without a closing quote, and pos_ stays on the line end so that
    // the Newline follows as usual.
    if (At(end) != '"') {
      Error(begin, "string is not closed on its line");
      Token& t = Push(TokenKind::String, begin, end);
      t.upper = std::string(text_.substr(begin + 1, end - begin - 1));
      pos_ = end;
      return;
    }
    Token& t = Push(TokenKind::String, begin, end + 1);
    t.upper = std::string(text_.substr(begin + 1, end - begin - 1));
    pos_ = end + 1;
  }

  void Identifier() {
    const std::size_t begin = pos_;
    while (IsIdentChar(At(pos_))) ++pos_;
    Token& t = Push(TokenKind::Identifier, begin, pos_);
    t.upper.reserve(pos_ - begin);
    for (char ch : t.text) t.upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
  }

  // $hex, %binary, %%quaternary: digits with '_' between them.
  void Based(std::size_t prefix, int base) {
    const std::size_t begin = pos_;
    pos_ += prefix;
    std::uint64_t value = 0;
    bool overflow = false;
    while (DigitValue(At(pos_)) < base || At(pos_) == '_') {
      if (At(pos_) != '_') {
        value = value * base + DigitValue(At(pos_));
        // The flag is set once and kept: value passes 32 bits well before 64-bit arithmetic could
        // wrap, so later digits cannot hide the overflow.
        if (value > 0xFFFFFFFFull) overflow = true;
      }
      ++pos_;
    }
    if (overflow) Error(begin, "constant does not fit in 32 bits");
    Push(TokenKind::Integer, begin, pos_).value = static_cast<std::uint32_t>(value);
  }

  void Decimal() {
    const std::size_t begin = pos_;
    std::string digits;
    auto takeDigits = [&] {
      while (std::isdigit(static_cast<unsigned char>(At(pos_))) || At(pos_) == '_') {
        if (At(pos_) != '_') digits.push_back(At(pos_));
        ++pos_;
      }
    };
    takeDigits();
    bool isFloat = false;
    // A point counts only with a digit behind it, so "0..5" gives 0, the operator ".." and 5.
    if (At(pos_) == '.' && std::isdigit(static_cast<unsigned char>(At(pos_ + 1)))) {
      isFloat = true;
      digits.push_back('.');
      ++pos_;
      takeDigits();
    }
    const char e = At(pos_);
    if (e == 'e' || e == 'E') {
      std::size_t look = pos_ + 1;
      if (At(look) == '+' || At(look) == '-') ++look;
      // Without a digit after the e and its optional sign, pos_ has not moved, and the e starts
      // the next token as an identifier.
      if (std::isdigit(static_cast<unsigned char>(At(look)))) {
        isFloat = true;
        digits.push_back('e');
        digits.append(text_.substr(pos_ + 1, look - pos_ - 1));
        pos_ = look;
        takeDigits();
      }
    }
    if (isFloat) {
      const float f = std::strtof(digits.c_str(), nullptr);
      // The float travels as its bit pattern: 1.0 is stored as 0x3F800000.
      Push(TokenKind::Float, begin, pos_).value = std::bit_cast<std::uint32_t>(f);
      return;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    for (char d : digits) {
      value = value * 10 + static_cast<std::uint64_t>(d - '0');
      if (value > 0xFFFFFFFFull) overflow = true;
    }
    if (overflow) Error(begin, "constant does not fit in 32 bits");
    // Only the low 32 bits are kept after an overflow: 4_294_967_296 reports the error and yields
    // a token of value 0.
    Push(TokenKind::Integer, begin, pos_).value = static_cast<std::uint32_t>(value);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t lineStart_ = 0;
  int line_ = 1;
  int depth_ = 0;     // nesting of { } comments
  int docDepth_ = 0;  // inside {{ }}
  int commentLine_ = 0;
  int commentColumn_ = 0;
  bool space_ = false;
  LexResult result_;
};

}  // namespace

LexResult Lex(std::string_view text) { return Lexer(text).Run(); }

// Matching on upper makes "pub" and "PUB" alike; an indented keyword is an ordinary identifier
// here.
std::optional<Block> BlockOf(const Token& t) {
  if (t.kind != TokenKind::Identifier || t.column != 1) return std::nullopt;
  if (t.upper == "CON") return Block::Con;
  if (t.upper == "VAR") return Block::Var;
  if (t.upper == "OBJ") return Block::Obj;
  if (t.upper == "PUB") return Block::Pub;
  if (t.upper == "PRI") return Block::Pri;
  if (t.upper == "DAT") return Block::Dat;
  return std::nullopt;
}

}  // namespace virk::pasm
