#pragma once

// Constant expressions with the Spin operators, their precedence and the
// integer/floating-point split of the language.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "asm/lexer.h"

namespace virk::pasm {

struct Value {
  std::uint32_t bits = 0;
  bool isFloat = false;
  bool known = true;  // false in a first pass while a name is not defined yet

  std::int32_t Signed() const { return static_cast<std::int32_t>(bits); }
  static Value Int(std::uint32_t v) { return {v, false, true}; }
};

enum class SymbolKind : std::uint8_t { Constant, Label };

struct SymbolEntry {
  SymbolKind kind = SymbolKind::Constant;
  Value value;             // a label's value is its cog address
  std::uint32_t hub = 0;   // labels: object-relative hub address
  std::string name;        // as written
  std::uint32_t size = 4;  // labels: bytes of the data they name, as Spin code reads them
};

// Keys are upper case; a local label's key is "SCOPE:NAME" with the upper-case
// name of the global label before it.
using SymbolTable = std::unordered_map<std::string, SymbolEntry>;

std::string LocalKey(std::string_view scope, std::string_view upperName);

// OBJECT#CONSTANT: its value, or why there is none ("" when the object or its
// constant is unknown; else what kept the object's file from being read).
using ObjectConstant = std::variant<Value, std::string>;
using ObjectConstantLookup =
    std::function<ObjectConstant(const std::string& object, const std::string& name)>;

enum class Names : std::uint8_t {
  Constants,  // CON: constants only
  Dat,        // DAT: also labels, $, @label and the special registers
};

enum class Pass : std::uint8_t {
  Lenient,  // undefined names give an unknown value, and what depends on it is not checked
  Final,    // every name must be defined
};

struct EvalContext {
  const SymbolTable* symbols = nullptr;
  const ObjectConstantLookup* objects = nullptr;
  std::string_view scope;  // upper-case name of the last global label
  std::uint32_t here = 0;  // value of $
  Names names = Names::Constants;
  Pass pass = Pass::Final;
};

struct EvalError {
  const Token* at = nullptr;
  std::string message;
};

// Evaluates one expression starting at tokens[pos]; pos is left on the first
// token after it. Expressions end at a token that cannot continue them.
class ExpressionParser {
 public:
  ExpressionParser(const std::vector<Token>& tokens, std::size_t& pos, const EvalContext& ctx)
      : tokens_(tokens), pos_(pos), ctx_(ctx) {}

  [[nodiscard]] std::optional<Value> Parse();
  const EvalError& Error() const { return error_; }
  // The first name that was not defined (Lenient pass), or nullptr.
  const Token* FirstUndefined() const { return undefined_; }

 private:
  std::optional<Value> Expression();
  std::optional<Value> Binary(int level);
  std::optional<Value> Unary();
  std::optional<Value> Primary();
  std::optional<Value> Name(const Token& t);
  std::optional<Value> Apply(const Token& op, Value a, Value b);
  std::optional<Value> ApplyUnary(const Token& op, Value a);
  std::optional<Value> Fail(const Token& at, std::string message);
  class Nesting;

  const Token& Peek() const { return tokens_[pos_]; }
  const Token& Take() { return tokens_[pos_ == tokens_.size() - 1 ? pos_ : pos_++]; }

  const std::vector<Token>& tokens_;
  std::size_t& pos_;
  const EvalContext& ctx_;
  EvalError error_;
  const Token* undefined_ = nullptr;
  int depth_ = 0;
};

// Built-in constants that an expression can name (DAT expressions also name the special registers).
std::optional<Value> BuiltinConstant(std::string_view upperName);

}  // namespace virk::pasm
