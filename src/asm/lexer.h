#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace virk::pasm {

enum class TokenKind : std::uint8_t {
  Identifier,  // upper holds the name in upper case
  Integer,     // value
  Float,       // value holds the IEEE single bits
  String,      // upper holds the characters between the quotes, as written
  Operator,    // text; any character the lexer does not know is a one-character operator
  Newline,     // end of a source line (not emitted inside block comments)
  End,
};

struct Token {
  TokenKind kind = TokenKind::End;
  int line = 0;              // from 1
  int column = 0;            // from 1, in bytes of the decoded line
  bool spaceBefore = false;  // blank, tab or comment between it and the token before
  std::string_view text;     // as written in the source
  std::string upper;
  std::uint32_t value = 0;

  bool Is(std::string_view op) const { return kind == TokenKind::Operator && text == op; }
  bool IsWord(std::string_view name) const { return kind == TokenKind::Identifier && upper == name; }
  bool EndsStatement() const { return kind == TokenKind::Newline || kind == TokenKind::End; }
};

struct LexError {
  int line = 0;
  int column = 0;
  std::string message;
};

struct LexResult {
  std::vector<Token> tokens;     // always ends with End
  std::vector<LexError> errors;  // bad numbers, open strings; the tokens go on after them
};

// The blocks of a source; a block's keyword stands at the start of its line.
enum class Block : std::uint8_t { Con, Var, Obj, Pub, Pri, Dat };

// The block t starts, if it is a block's keyword in the first column.
std::optional<Block> BlockOf(const Token& t);

// text must outlive the tokens.
LexResult Lex(std::string_view text);

}  // namespace virk::pasm
