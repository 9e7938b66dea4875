/*
 * Evaluates constant expressions by recursive descent over a token list, computing values while it
 * parses instead of building a tree. Control runs from Parse through Expression and the levels of
 * Binary down to Unary and Primary, and results come back up through Apply and ApplyUnary. An
 * empty optional means an error has been recorded and is handed straight up. A Value that is not
 * known stands for a symbol without a value yet; parsing goes on and the result of an operator on
 * it is unknown too. The methods share the token position, the nesting depth, the first error and
 * the first undefined name.
 */
#include "asm/expression.h"

#include <array>
#include <bit>
#include <cmath>
#include <utility>

#include "core/instruction_table.h"

namespace virk::pasm {

namespace {

// The clock settings are single bits, so they combine by adding: XTAL1 + PLL16X is $408. ClockOf
// in debug_image.cpp tests the same bits. PI holds the bits of a float.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 16> Constants = {{
    {"TRUE", 0xFFFFFFFF},
    {"FALSE", 0},
    {"POSX", 0x7FFFFFFF},
    {"NEGX", 0x80000000},
    {"RCFAST", 0x001},
    {"RCSLOW", 0x002},
    {"XINPUT", 0x004},
    {"XTAL1", 0x008},
    {"XTAL2", 0x010},
    {"XTAL3", 0x020},
    {"PLL1X", 0x040},
    {"PLL2X", 0x080},
    {"PLL4X", 0x100},
    {"PLL8X", 0x200},
    {"PLL16X", 0x400},
    {"PI", 0x40490FDB},
}};

// Parentheses, function arguments and prefix operators together; far beyond what a
// person writes, and shallow enough for the stack of an instrumented build.
constexpr int MaxDepth = 100;

// Binary operator levels from the loosest; NOT (a prefix) sits between AND and
// the comparisons.
enum Level : int { LOr, LAnd, LNot, LCompare, LLimit, LAdd, LMul, LOrXor, LBitAnd, LShift, LCount };

// Returns -1 for a token that is no binary operator, which ends the loops in Binary. NOT gets -1
// as well, since Binary handles it as a prefix.
int LevelOf(const Token& t) {
  if (t.kind == TokenKind::Identifier) {
    if (t.upper == "OR") return LOr;
    if (t.upper == "AND") return LAnd;
    return -1;
  }
  if (t.kind != TokenKind::Operator) return -1;
  const std::string_view s = t.text;
  if (s == "<" || s == ">" || s == "<>" || s == "==" || s == "=<" || s == "=>") return LCompare;
  if (s == "#>" || s == "<#") return LLimit;
  if (s == "+" || s == "-") return LAdd;
  if (s == "*" || s == "**" || s == "/" || s == "//") return LMul;
  if (s == "|" || s == "^") return LOrXor;
  if (s == "&") return LBitAnd;
  if (s == "->" || s == "<-" || s == ">>" || s == "<<" || s == "~>" || s == "><") return LShift;
  return -1;
}

// NOT is missing here on purpose of precedence: it binds looser than the comparisons, while these
// bind tighter than the binary operators. For + and - the position in the expression decides which
// meaning applies.
bool IsUnaryOperator(const Token& t) {
  if (t.kind != TokenKind::Operator) return false;
  const std::string_view s = t.text;
  return s == "-" || s == "+" || s == "!" || s == "||" || s == "|<" || s == ">|" || s == "^^" || s == "~" ||
         s == "~~";
}

float F(Value v) { return std::bit_cast<float>(v.bits); }
Value FromFloat(float f) { return {std::bit_cast<std::uint32_t>(f), true, true}; }
// Truth values are integers even when floats were compared, so the result of 1.0 < 2.0 cannot be
// added to a float.
Value Bool(bool b) { return Value::Int(b ? 0xFFFFFFFFu : 0u); }
Value Unknown() { return {0, false, false}; }

// Swaps neighbouring bits, then pairs, nibbles, bytes and halves: 1 becomes $80000000.
std::uint32_t Reverse(std::uint32_t v) {
  v = (v >> 1 & 0x55555555u) | (v & 0x55555555u) << 1;
  v = (v >> 2 & 0x33333333u) | (v & 0x33333333u) << 2;
  v = (v >> 4 & 0x0F0F0F0Fu) | (v & 0x0F0F0F0Fu) << 4;
  v = (v >> 8 & 0x00FF00FFu) | (v & 0x00FF00FFu) << 8;
  return v >> 16 | v << 16;
}

// Rounds down. The loops correct an estimate that is off by rounding. They multiply in 64 bits
// because for $FFFFFFFF the root is 65535, and 65536 squared would wrap to 0 in 32 bits and keep
// the second loop running.
std::uint32_t IntegerSqrt(std::uint32_t v) {
  std::uint32_t r = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(v)));
  while (static_cast<std::uint64_t>(r) * r > v) --r;
  while (static_cast<std::uint64_t>(r + 1) * (r + 1) <= v) ++r;
  return r;
}

}  // namespace

// LOOP and WAIT give "LOOP:WAIT". Labels must be entered in the symbol table under the same form,
// or lookups miss them.
std::string LocalKey(std::string_view scope, std::string_view upperName) {
  std::string key(scope);
  key.push_back(':');
  key.append(upperName);
  return key;
}

// The name must already be upper case. Only PI is marked as a float, by its name, so another float
// constant would need this test extended.
std::optional<Value> BuiltinConstant(std::string_view upperName) {
  for (const auto& [name, bits] : Constants)
    if (name == upperName) return Value{bits, name == "PI", true};
  return std::nullopt;
}

// Later errors do not replace the first. Only the token's address is kept, so the token must
// outlive the error. The empty result lets callers fail in one return statement.
std::optional<Value> ExpressionParser::Fail(const Token& at, std::string message) {
  if (!error_.at) error_ = {&at, std::move(message)};
  return std::nullopt;
}

// Stops before the first token that cannot continue the expression and does not reject it: 1 + 2,
// 3 gives 3 and leaves the comma to the caller.
std::optional<Value> ExpressionParser::Parse() { return Expression(); }

// Counts the parser's own recursion, which parentheses, prefixes and function
// arguments drive; a hostile source must not run the stack out.
class ExpressionParser::Nesting {
 public:
  // Counts up before the check, and the destructor counts down on failing returns too. Starting
  // from 0, the top expression is level 1, so 99 nested parentheses pass and the 100th fails.
  explicit Nesting(int& depth) : depth_(++depth) {}
  ~Nesting() { --depth_; }
  bool TooDeep() const { return depth_ > MaxDepth; }

 private:
  int& depth_;
};

// A whole expression: the top level, one in parentheses or a function's argument.
std::optional<Value> ExpressionParser::Expression() {
  const Nesting nesting(depth_);
  if (nesting.TooDeep()) return Fail(Peek(), "expression is nested too deeply");
  return Binary(LOr);
}

// Operands come from the next tighter level, and the loop joins operators of equal level from the
// left: 10 - 4 - 3 is 3.
std::optional<Value> ExpressionParser::Binary(int level) {
  if (level == LCount) return Unary();
  // The operand reaches over comparisons, so NOT 1 == 2 means NOT (1 == 2) and gives -1. Calling
  // the same level again allows NOT NOT x.
  if (level == LNot) {
    if (!Peek().IsWord("NOT")) return Binary(LCompare);
    const Token& op = Take();
    auto v = Binary(LNot);
    if (!v) return v;
    return ApplyUnary(op, *v);
  }
  auto left = Binary(level + 1);
  while (left && LevelOf(Peek()) == level) {
    const Token& op = Take();
    auto right = Binary(level + 1);
    if (!right) return right;
    left = Apply(op, *left, *right);
  }
  return left;
}

// Prefixes apply from the innermost outwards: ||-5 negates first and gives 5, and -1 << 2 is (-1)
// << 2.
std::optional<Value> ExpressionParser::Unary() {
  if (!IsUnaryOperator(Peek())) return Primary();
  const Nesting nesting(depth_);
  if (nesting.TooDeep()) return Fail(Peek(), "expression is nested too deeply");
  const Token& op = Take();
  auto v = Unary();
  if (!v) return v;
  return ApplyUnary(op, *v);
}

std::optional<Value> ExpressionParser::ApplyUnary(const Token& op, Value a) {
  // Must come before the operator tests, which would otherwise compute with the placeholder bits.
  if (!a.known) return Unknown();
  const std::string_view s = op.text;
  if (a.isFloat) {
    const float f = F(a);
    if (s == "-") return FromFloat(-f);
    if (s == "+") return a;
    if (s == "||") return FromFloat(std::fabs(f));
    if (s == "^^") {
      if (f < 0) return Fail(op, "square root of a negative number");
      return FromFloat(std::sqrt(f));
    }
    return Fail(op, "operator " + std::string(op.text) + " is not allowed in a floating-point expression");
  }
  const std::uint32_t v = a.bits;
  if (op.IsWord("NOT")) return Bool(v == 0);
  if (s == "-") return Value::Int(0u - v);
  if (s == "+") return a;
  if (s == "!") return Value::Int(~v);
  if (s == "||") return Value::Int(a.Signed() < 0 ? 0u - v : v);
  // Only the low five bits of the operand count: |< 33 gives 2.
  if (s == "|<") return Value::Int(1u << (v & 31));
  // The number of the highest set bit plus one: 8 gives 4, NEGX gives 32 and 0 gives 0.
  if (s == ">|") return Value::Int(v == 0 ? 0u : 32u - static_cast<std::uint32_t>(std::countl_zero(v)));
  if (s == "^^") return Value::Int(IntegerSqrt(v));
  // Extends the sign of the low byte: $80 becomes $FFFFFF80. The next operator does so for the low
  // 16 bits.
  if (s == "~") return Value::Int(static_cast<std::uint32_t>(static_cast<std::int8_t>(v)));
  if (s == "~~") return Value::Int(static_cast<std::uint32_t>(static_cast<std::int16_t>(v)));
  return Fail(op, "unexpected operator " + std::string(op.text));
}

std::optional<Value> ExpressionParser::Apply(const Token& op, Value a, Value b) {
  // Comes before the checks for mixed types and division by zero, so an unknown divisor raises no
  // false error. AND and OR do not short-circuit: 0 AND 1/0 still fails.
  if (!a.known || !b.known) return Unknown();
  const std::string_view s = op.text;
  if (a.isFloat != b.isFloat) return Fail(op, "integer and floating-point values cannot be mixed");
  if (a.isFloat) {
    const float x = F(a), y = F(b);
    if (s == "+") return FromFloat(x + y);
    if (s == "-") return FromFloat(x - y);
    if (s == "*") return FromFloat(x * y);
    if (s == "/") {
      if (y == 0) return Fail(op, "division by zero");
      return FromFloat(x / y);
    }
    if (s == "#>") return FromFloat(x < y ? y : x);
    if (s == "<#") return FromFloat(x < y ? x : y);
    if (s == "<") return Bool(x < y);
    if (s == ">") return Bool(x > y);
    if (s == "<>") return Bool(x != y);
    if (s == "==") return Bool(x == y);
    if (s == "=<") return Bool(x <= y);
    if (s == "=>") return Bool(x >= y);
    if (op.IsWord("AND")) return Bool(x != 0 && y != 0);
    if (op.IsWord("OR")) return Bool(x != 0 || y != 0);
    return Fail(op, "operator " + std::string(op.text) + " is not allowed in a floating-point expression");
  }
  // The same bits in two views: unsigned arithmetic wraps without undefined behaviour, while
  // comparison and division need the sign.
  const std::uint32_t x = a.bits, y = b.bits;
  const std::int32_t sx = a.Signed(), sy = b.Signed();
  if (op.IsWord("AND")) return Bool(x != 0 && y != 0);
  if (op.IsWord("OR")) return Bool(x != 0 || y != 0);
  if (s == "<") return Bool(sx < sy);
  if (s == ">") return Bool(sx > sy);
  if (s == "<>") return Bool(sx != sy);
  if (s == "==") return Bool(sx == sy);
  if (s == "=<") return Bool(sx <= sy);
  if (s == "=>") return Bool(sx >= sy);
  // A lower limit, then an upper one: 3 #> 5 and 9 <# 5 both give 5.
  if (s == "#>") return Value::Int(sx < sy ? y : x);
  if (s == "<#") return Value::Int(sx < sy ? x : y);
  if (s == "+") return Value::Int(x + y);
  if (s == "-") return Value::Int(x - y);
  if (s == "*") return Value::Int(x * y);
  // The upper half of the signed 64-bit product: $40000000 ** 8 is 2.
  if (s == "**") {
    const std::int64_t p = static_cast<std::int64_t>(sx) * sy;
    return Value::Int(static_cast<std::uint32_t>(static_cast<std::uint64_t>(p) >> 32));
  }
  if (s == "/" || s == "//") {
    if (y == 0) return Fail(op, "division by zero");
    // NEGX / -1 overflows in C++; the chip's answer is NEGX again (and 0 for //).
    if (sx == INT32_MIN && sy == -1) return Value::Int(s == "/" ? x : 0u);
    return Value::Int(static_cast<std::uint32_t>(s == "/" ? sx / sy : sx % sy));
  }
  if (s == "|") return Value::Int(x | y);
  if (s == "^") return Value::Int(x ^ y);
  if (s == "&") return Value::Int(x & y);
  // Masking the count to 0..31 keeps the C++ shifts defined: 1 << 33 gives 2.
  if (s == "->") return Value::Int(std::rotr(x, static_cast<int>(y & 31)));
  if (s == "<-") return Value::Int(std::rotl(x, static_cast<int>(y & 31)));
  if (s == ">>") return Value::Int(x >> (y & 31));
  if (s == "<<") return Value::Int(x << (y & 31));
  if (s == "~>") return Value::Int(static_cast<std::uint32_t>(sx >> (y & 31)));
  // Reverses the low y bits and clears the others: 1 >< 4 gives 8. The two limits keep the final
  // shift count within 1..31.
  if (s == "><") {
    if (sy <= 0) return Value::Int(0);
    if (sy >= 32) return Value::Int(Reverse(x));
    return Value::Int(Reverse(x) >> (32 - sy));
  }
  return Fail(op, "unexpected operator " + std::string(op.text));
}

std::optional<Value> ExpressionParser::Primary() {
  const Token& t = Peek();
  switch (t.kind) {
    case TokenKind::Integer:
      Take();
      return Value::Int(t.value);
    case TokenKind::Float:
      Take();
      return Value{t.value, true, true};
    case TokenKind::String:
      Take();
      if (t.upper.size() != 1) return Fail(t, "a string in an expression must hold one character");
      // The cast to an unsigned byte keeps character codes above 127 from turning negative.
      return Value::Int(static_cast<std::uint8_t>(t.upper[0]));
    case TokenKind::Identifier:
      return Name(Take());
    case TokenKind::Newline:
    case TokenKind::End:
      return Fail(t, "expression expected");
    case TokenKind::Operator:
      break;
  }
  if (t.Is("(")) {
    Take();
    auto v = Expression();
    if (!v) return v;
    if (!Peek().Is(")")) return Fail(Peek(), "')' expected");
    Take();
    return v;
  }
  if (t.Is("$") && ctx_.names == Names::Dat) {
    Take();
    return Value::Int(ctx_.here);
  }
  // A blank after the colon means this is no local label. The look at the next token relies on the
  // list going on after an operator.
  const bool local =
      t.Is(":") && tokens_[pos_ + 1].kind == TokenKind::Identifier && !tokens_[pos_ + 1].spaceBefore;
  if (local || (t.Is("@") && ctx_.names == Names::Dat)) {
    Take();
    const bool hub = t.Is("@");
    const bool localName = !hub || (Peek().Is(":") && tokens_[pos_ + 1].kind == TokenKind::Identifier);
    if (hub && localName) Take();
    if (Peek().kind != TokenKind::Identifier) return Fail(Peek(), "label expected after @");
    const Token& name = Take();
    const std::string key = localName ? LocalKey(ctx_.scope, name.upper) : name.upper;
    // Without a table the iterator is a mere placeholder; the pointer test in the next condition
    // keeps it from being compared.
    auto it = ctx_.symbols ? ctx_.symbols->find(key) : SymbolTable::const_iterator{};
    if (!ctx_.symbols || it == ctx_.symbols->end()) {
      // A label may be defined further down, so the lenient pass notes the first such name and
      // carries on with an unknown value.
      if (ctx_.pass == Pass::Lenient) {
        if (!undefined_) undefined_ = &name;
        return Unknown();
      }
      return Fail(name, "undefined symbol " + std::string(localName ? ":" : "") + std::string(name.text));
    }
    if (!hub) return it->second.value;
    if (it->second.kind != SymbolKind::Label)
      return Fail(name, std::string(name.text) + " is a constant; @ needs a DAT label");
    return Value::Int(it->second.hub);
  }
  return Fail(t, "unexpected '" + std::string(t.text) + "' in expression");
}

// The order of lookups matters: a symbol from the table hides a built-in constant of the same
// name, and register names come last. FLOAT, ROUND and TRUNC are functions only before a
// parenthesis.
std::optional<Value> ExpressionParser::Name(const Token& t) {
  const std::string& n = t.upper;
  if ((n == "FLOAT" || n == "ROUND" || n == "TRUNC") && Peek().Is("(")) {
    Take();
    auto v = Expression();
    if (!v) return v;
    if (!Peek().Is(")")) return Fail(Peek(), "')' expected");
    Take();
    if (!v->known) return Unknown();
    if (n == "FLOAT") {
      if (v->isFloat) return Fail(t, "float() needs an integer");
      return FromFloat(static_cast<float>(v->Signed()));
    }
    if (!v->isFloat) return Fail(t, std::string(t.text) + "() needs a floating-point value");
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. A double holds the upper limit
    // 2147483647 exactly, a float does not; the negated test also rejects NaN.
    const double f = n == "ROUND" ? std::round(F(*v)) : std::trunc(F(*v));
    if (!(f >= -2147483648.0 && f <= 2147483647.0))
      return Fail(t, "floating-point value out of integer range");
    return Value::Int(static_cast<std::uint32_t>(static_cast<std::int32_t>(f)));
  }
  // OBJECT#CONSTANT, written without blanks.
  if (Peek().Is("#") && !Peek().spaceBefore && tokens_[pos_ + 1].kind == TokenKind::Identifier &&
      !tokens_[pos_ + 1].spaceBefore) {
    Take();
    const Token& name = Take();
    // An empty string means failure without a reason, so a missing lookup function ends in the
    // same error as a failed one.
    ObjectConstant v = std::string();
    if (ctx_.objects && *ctx_.objects) v = (*ctx_.objects)(t.upper, name.upper);
    if (const auto* why = std::get_if<std::string>(&v)) {
      return Fail(t, "cannot resolve object constant " + std::string(t.text) + "#" + std::string(name.text) +
                         (why->empty() ? "" : ": " + *why));
    }
    return std::get<Value>(v);
  }
  if (ctx_.symbols) {
    auto it = ctx_.symbols->find(n);
    if (it != ctx_.symbols->end()) return it->second.value;
  }
  if (auto c = BuiltinConstant(n)) return c;
  // Outside DAT a register name is treated like an undefined symbol.
  if (ctx_.names == Names::Dat)
    if (auto r = FindSpecialRegister(n)) return Value::Int(*r);
  if (ctx_.pass == Pass::Lenient) {
    if (!undefined_) undefined_ = &t;
    return Unknown();
  }
  return Fail(t, "undefined symbol " + std::string(t.text));
}

}  // namespace virk::pasm
