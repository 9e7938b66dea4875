// The methods' bytecode. Each method is compiled again until its labels stop moving: a jump takes
// one offset byte while its distance allows and two from then on, and CASE and LOOKUP push the
// address where they end, whose constant grows with it.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "spinc/object.h"

namespace virk::spinc {

namespace {

using pasm::Token;
using pasm::TokenKind;

// Upper bound on the passes Run makes, so a layout whose labels keep moving cannot keep it going
// for ever.
constexpr int MostPasses = 24;
// Stands for "no such token" wherever a token position is optional, as in Ref's index and bit or
// the STEP of a REPEAT.
constexpr std::size_t None = static_cast<std::size_t>(-1);

// The numbers go straight into the bytecode: Access ORs them into the low two bits of a memory
// byte, shifts them to bits 5 and 6 of a register byte, and adds them to 0x24 for SPR. Using
// expects an operation byte after the access.
enum class Access : std::uint8_t { Push = 0, Pop = 1, Using = 2, Address = 3 };

// The math operators by their bytecode less $E0.
enum Op : std::uint8_t {
  // The order is the encoding, so an enumerator must not be moved or inserted. The same number
  // serves two places: Add is 0x0C, which gives 0xEC as an operator on the stack and 0x4C as the
  // operation byte of a "+=" statement.
  Ror = 0x00,
  Rol,
  Shr,
  Shl,
  Min,
  Max,
  Neg,
  Com,
  BitAnd,
  Abs,
  BitOr,
  BitXor,
  Add,
  Sub,
  Sar,
  Rev,
  LogAnd,
  Encode,
  LogOr,
  Decode,
  Mul,
  MulHigh,
  Div,
  Mod,
  Sqrt,
  Less,
  Greater,
  NotEqual,
  Equal,
  LessEqual,
  GreaterEqual,
  LogNot
};

// Binary operator levels from the loosest, as the constant evaluator has them.
enum Level : int { LOr, LAnd, LNot, LCompare, LLimit, LAdd, LMul, LOrXor, LBitAnd, LShift, LCount };

// Gives the level and opcode of a token read as a binary operator, or nothing. Binary compares the
// level with the one it is working on. No token maps to LNot, since NOT takes one operand and
// Binary handles it itself.
std::optional<std::pair<int, Op>> BinaryOf(const Token& t) {
  if (t.kind == TokenKind::Identifier) {
    if (t.upper == "OR") return std::pair{LOr, LogOr};
    if (t.upper == "AND") return std::pair{LAnd, LogAnd};
    return std::nullopt;
  }
  if (t.kind != TokenKind::Operator) return std::nullopt;
  const std::string_view s = t.text;
  if (s == "<") return std::pair{LCompare, Less};
  if (s == ">") return std::pair{LCompare, Greater};
  if (s == "<>") return std::pair{LCompare, NotEqual};
  if (s == "==") return std::pair{LCompare, Equal};
  if (s == "=<") return std::pair{LCompare, LessEqual};
  if (s == "=>") return std::pair{LCompare, GreaterEqual};
  // The opcodes are named for the limit they set: "x #> 5" gives at least 5, "x <# 5" at most 5.
  if (s == "#>") return std::pair{LLimit, Min};
  if (s == "<#") return std::pair{LLimit, Max};
  if (s == "+") return std::pair{LAdd, Add};
  if (s == "-") return std::pair{LAdd, Sub};
  if (s == "*") return std::pair{LMul, Mul};
  if (s == "**") return std::pair{LMul, MulHigh};
  if (s == "/") return std::pair{LMul, Div};
  if (s == "//") return std::pair{LMul, Mod};
  if (s == "|") return std::pair{LOrXor, BitOr};
  if (s == "^") return std::pair{LOrXor, BitXor};
  if (s == "&") return std::pair{LBitAnd, BitAnd};
  if (s == "->") return std::pair{LShift, Ror};
  if (s == "<-") return std::pair{LShift, Rol};
  if (s == ">>") return std::pair{LShift, Shr};
  if (s == "<<") return std::pair{LShift, Shl};
  if (s == "~>") return std::pair{LShift, Sar};
  if (s == "><") return std::pair{LShift, Rev};
  return std::nullopt;
}

// Reads the token as a prefix operator; "-" is Neg here and Sub in BinaryOf, so the caller's
// position in the expression decides which applies. NOT is absent because it binds more loosely
// than these and belongs to Binary.
std::optional<Op> UnaryOf(const Token& t) {
  if (t.kind != TokenKind::Operator) return std::nullopt;
  const std::string_view s = t.text;
  if (s == "-") return Neg;
  if (s == "!") return Com;
  if (s == "||") return Abs;
  if (s == "|<") return Decode;
  if (s == ">|") return Encode;
  if (s == "^^") return Sqrt;
  return std::nullopt;
}

// ++x and the other operators that change a variable, as the assignment byte carries them.
std::optional<std::uint8_t> PrefixOf(const Token& t) {
  // Codes from 0x20 up still lack the variable's size, which the caller ORs into bits 1 and 2; the
  // lower ones go out as they are. "++" on a long in memory becomes 0x20 | 3 << 1 = 0x26, on a
  // byte 0x22.
  if (t.kind != TokenKind::Operator) return std::nullopt;
  if (t.text == "++") return 0x20;
  if (t.text == "--") return 0x30;
  if (t.text == "~") return 0x10;
  if (t.text == "~~") return 0x14;
  if (t.text == "?") return 0x08;
  return std::nullopt;
}

// The same operators written after the variable: each is its prefix code plus 8, except "?", which
// is plus 4. The size rule of PrefixOf holds here too.
std::optional<std::uint8_t> PostfixOf(const Token& t) {
  if (t.kind != TokenKind::Operator) return std::nullopt;
  if (t.text == "++") return 0x28;
  if (t.text == "--") return 0x38;
  if (t.text == "~") return 0x18;
  if (t.text == "~~") return 0x1C;
  if (t.text == "?") return 0x0C;
  return std::nullopt;
}

// The list must stay in the order of the cog's register addresses, $1F0 for PAR up to $1FF for
// VSCL, because the position gives the low five bits of the address: PAR is 0x10, OUTA 0x14, VSCL
// 0x1F.
std::optional<std::uint32_t> RegisterOf(const std::string& upper) {
  static const char* const names[] = {"PAR",  "CNT",  "INA",  "INB",  "OUTA", "OUTB", "DIRA", "DIRB",
                                      "CTRA", "CTRB", "FRQA", "FRQB", "PHSA", "PHSB", "VCFG", "VSCL"};
  for (std::uint32_t i = 0; i < 16; ++i)
    if (upper == names[i]) return 0x10 + i;
  return std::nullopt;
}

// A variable as an access will reach it; its index expressions are compiled when it is.
struct Ref {
  // Memory uses size, base, offset, address and index; Register uses reg and the two bit
  // positions; Special, which is SPR[..], uses index alone.
  enum class Kind : std::uint8_t { Memory, Register, Special } kind = Kind::Memory;
  int size = 2;  // 0 byte, 1 word, 2 long
  int base = 0;  // 0 an address on the stack, 1 the object, 2 VAR, 3 locals
  std::uint32_t offset = 0;
  std::size_t address = None;  // the address expression of BYTE[..]
  // A token position, not a value: Access compiles the expression found there at the moment the
  // bytecode needs it on the stack.
  std::size_t index = None;
  std::uint32_t reg = 0;
  // Token positions for a register's bits: OUTA[3] sets bit alone, OUTA[7..0] sets both, and a
  // whole register leaves both at None.
  std::size_t bit = None;
  std::size_t bit2 = None;
};

// One statement line as a half-open range of token positions. The indent is a column and is what
// decides which block the line belongs to.
struct Line {
  std::size_t begin;
  std::size_t end;
  int indent;
};

// Compiles one method by walking its tokens and emitting bytecode as it goes, with no tree in
// between. Where the bytecode wants another order than the source, the code remembers a token
// position and comes back to it with CompileAt. The unit, the list of units and the method are
// held by reference and must outlive the compiler.
class MethodCompiler {
 public:
  // The base is where the method's first byte will lie; it is added to each label and string
  // address, so a method compiled for one place cannot be moved to another.
  MethodCompiler(Unit& u, const std::vector<Unit*>& units, const Method& m, std::uint32_t base)
      : u_(u), units_(units), m_(m), base_(base) {}

  std::vector<std::uint8_t> Run();

 private:
  // What NEXT and QUIT need to know about a loop around them: the two target labels, and how deep
  // the stack must be on arrival at each.
  struct Loop {
    int next;
    int quit;
    int depthAtNext;  // stack bytes the loop's NEXT target expects
    // Differs from depthAtNext only in REPEAT count, where the count lies on the stack during the
    // body and is gone after the loop.
    int depthAtQuit;
  };

  [[noreturn]] void Fail(const Token& at, const std::string& message) { Fault(u_, at, message); }
  // Not held back by end_: at the end of a line it shows the token that closes the line, which
  // matches no operator or word and so stops the parsers. Past the last token it keeps giving the
  // last one.
  const Token& Peek(std::size_t ahead = 0) const {
    return u_.tokens[std::min(pos_ + ahead, u_.tokens.size() - 1)];
  }
  // At the end of the line it returns the current token without moving, so a loop that consumes
  // tokens must test AtEnd() or it will not finish.
  const Token& Take() {
    const Token& t = u_.tokens[pos_];
    if (pos_ < end_) ++pos_;
    return t;
  }
  void Expect(std::string_view op) {
    if (!Peek().Is(op)) Fail(Peek(), "expected \"" + std::string(op) + "\"");
    Take();
  }
  bool AtEnd() const { return pos_ >= end_; }

  // Code.
  void Emit(std::uint32_t b) { code_.push_back(static_cast<std::uint8_t>(b)); }
  // Address of the next byte to be emitted, in the same terms as base_ and the labels.
  std::uint32_t Here() const { return base_ + static_cast<std::uint32_t>(code_.size()); }
  int NewLabel() {
    // Unknown in the first pass: as far as it can be, so that what depends on it starts long.
    if (labels_.size() <= static_cast<std::size_t>(nextLabel_)) labels_.push_back(0xFFFF);
    // Numbers restart at 0 in each pass. They mean the same label from pass to pass because the
    // source is walked in the same order each time; code that made a label in some passes and not
    // in others would mix them up.
    return nextLabel_++;
  }
  // Fixes the label at the next byte. The address is kept apart from labels_, so jumps compiled
  // earlier in this pass were measured against the old one, and Run can compare the two
  // afterwards.
  void Place(int label) {
    if (placed_.size() <= static_cast<std::size_t>(label))
      placed_.resize(static_cast<std::size_t>(label) + 1);
    placed_[static_cast<std::size_t>(label)] = Here();
    if (placedNow_.size() <= static_cast<std::size_t>(label))
      placedNow_.resize(static_cast<std::size_t>(label) + 1);
    placedNow_[static_cast<std::size_t>(label)] = true;
  }
  // A label this pass has placed already is exact; one ahead comes from the pass before.
  std::uint32_t Address(int label) const {
    const auto i = static_cast<std::size_t>(label);
    return i < placedNow_.size() && placedNow_[i] ? placed_[i] : labels_[i];
  }
  bool Behind(int label) const {
    const auto i = static_cast<std::size_t>(label);
    return i < placedNow_.size() && placedNow_[i];
  }
  void Jump(std::uint32_t op, int label);
  void Offset(int label);
  void PushConstant(std::uint32_t v);
  // An address the code pushes (where a CASE or LOOKUP ends, a hub location) goes as plain bytes.
  void PushAddress(std::uint32_t v) {
    // The opcode tells how many bytes follow, 0x38 for one up to 0x3B for four, high byte first:
    // 0x1234 goes as 0x39 0x12 0x34. The shorter encodings of PushConstant are not tried.
    const int bytes = v < 0x100 ? 1 : v < 0x10000 ? 2 : v < 0x1000000 ? 3 : 4;
    Emit(0x37 + static_cast<std::uint32_t>(bytes));
    for (int i = bytes - 1; i >= 0; --i) Emit(v >> (8 * i));
  }
  void PushAddressOf(int label) { PushAddress(Address(label)); }
  // Variable offsets take one byte below 0x80 and two from there on, with the top bit of the first
  // as the mark: 0x123 goes as 0x81 0x23. Fifteen bits fit, up to 0x7FFF.
  void EmitUnsigned(std::uint32_t v) {
    if (v < 0x80) {
      Emit(v);
    } else {
      Emit(0x80 | (v >> 8));
      Emit(v & 0xFF);
    }
  }

  // Statements.
  int Column(const Token& t) const;
  void Block(std::size_t& line, int parentIndent);
  void Statement(std::size_t& line);
  void If(std::size_t& line, bool negate);
  void Repeat(std::size_t& line);
  void Case(std::size_t& line);
  void NextOrQuit(const Token& t, bool quit);
  void PopStack(int bytes);
  void StatementExpression();
  void Body(std::size_t& line, int indent) { Block(line, indent); }
  // Confines Take() and AtEnd() to one line; a statement must call this before it parses a line
  // other than the one it started on.
  void SetLine(const Line& l) {
    pos_ = l.begin;
    end_ = l.end;
  }

  // Expressions.
  void Expression();
  std::optional<pasm::Value> ConstantAt(std::size_t& pos);
  std::uint32_t ConstantExpression(const char* what);
  std::optional<pasm::Value> TermConstant(std::size_t& pos);
  void Binary(int level);
  void Unary();
  void Primary();
  std::optional<Ref> TryRef();
  Ref RefAfterName(const Token& name);
  void MemberForms(Ref& r);
  void Access(const Ref& r, Access a, std::optional<std::uint32_t> assign = std::nullopt);
  void CompileAt(std::size_t pos);
  std::size_t SkipBrackets();
  bool Call(bool value);
  void Arguments(int expected, const Token& at);
  bool Builtin(const Token& t, bool value);
  void Lookup(bool down, bool zero);
  void String();

  Unit& u_;
  const std::vector<Unit*>& units_;
  const Method& m_;
  std::uint32_t base_;
  std::vector<Line> lines_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::vector<std::uint8_t> code_;
  std::vector<std::uint32_t> labels_;  // from the pass before
  std::vector<std::uint32_t> placed_;  // this pass
  std::vector<bool> placedNow_;
  int nextLabel_ = 0;
  // One entry for each call of Offset in a pass, in the order of the calls, and kept from pass to
  // pass. An entry goes from true to false and never back.
  std::vector<bool> longJump_;
  // Counts the calls of Offset in this pass. Run sets it to 0 so that each jump finds its own
  // entry in longJump_ again.
  std::size_t jumpSite_ = 0;
  bool firstPass_ = true;
  // The strings after the code go in the order the source writes them, whatever order the code
  // takes (OTHER's block comes before the other CASE blocks): keyed by their tokens.
  std::map<std::size_t, std::vector<std::uint8_t>> strings_;
  std::map<std::size_t, std::uint32_t> stringOffsets_;  // in the pool, from the pass before
  std::uint32_t stringsAt_ = 0;                         // where the strings began in the pass before
  // The loops open around the current statement, innermost last; NEXT and QUIT act on the last
  // one.
  std::vector<Loop> loops_;
  int depth_ = 0;  // bytes a CASE or REPEAT n keeps on the stack
  // Shared by statements, expressions and unary operators, each of which takes its step back on
  // return. It bounds the recursion, so that deeply nested source ends in a fault and not in an
  // exhausted stack.
  int nesting_ = 0;
};

// Emits the distance to a label, counted from the byte after the offset itself: seven bits with
// sign, or fifteen with the top bit of the first byte set. Jump puts an opcode before it; REPEAT
// FROM uses it alone, after an assignment byte.
void MethodCompiler::Offset(int label) {
  // Backward jumps take an entry too, though they do not read it; skipping them would shift the
  // numbering of the sites that follow.
  if (longJump_.size() <= jumpSite_) longJump_.push_back(true);
  const std::size_t site = jumpSite_++;
  const std::uint32_t target = Address(label);
  if (Behind(label)) {
    // Backwards the distance is known: the short form whenever it reaches.
    const auto d = static_cast<std::int32_t>(target - (Here() + 1));
    // A target 10 bytes back from the byte after the offset gives -10, emitted as 0x76.
    if (d >= -64 && d <= 63) {
      Emit(static_cast<std::uint32_t>(d) & 0x7F);
      return;
    }
  } else if (!firstPass_) {
    // Forwards every jump starts long and shrinks once the pass before shows it reaches short;
    // measured to where the label was then, as the published compiler measures it.
    const auto d = static_cast<std::int32_t>(target - (Here() + 1));
    // A site that has once gone short stays short, so the passes cannot swing between two layouts.
    if (!longJump_[site] || (d >= -64 && d <= 63)) {
      longJump_[site] = false;
      Emit(static_cast<std::uint32_t>(d) & 0x7F);
      return;
    }
  }
  // The long form is itself two bytes, so the distance is counted from one byte further on. A
  // distance of 300 goes as 0x81 0x2C, one of -100 as 0xFF 0x9C.
  const auto d = static_cast<std::int32_t>(target - (Here() + 2));
  Emit(0x80 | ((static_cast<std::uint32_t>(d) >> 8) & 0x7F));
  Emit(static_cast<std::uint32_t>(d) & 0xFF);
}

void MethodCompiler::Jump(std::uint32_t op, int label) {
  Emit(op);
  Offset(label);
}

// Looks for the shortest encoding: one byte for -1, 0 and 1, two for values made from a power of
// two, then plain bytes. The length depends on the value, so addresses that change between passes
// go through PushAddress or the fixed form in String.
void MethodCompiler::PushConstant(std::uint32_t v) {
  if (v == 0xFFFFFFFFu) return Emit(0x34);
  if (v == 0) return Emit(0x35);
  if (v == 1) return Emit(0x36);
  // Tries 2 to $8000_0000, each also less one, complemented, or both. The second byte holds the
  // exponent less one, 0x20 for "less one" and 0x40 for the complement: 0xFF is 256 - 1 and goes
  // as 0x37 0x27, 0xFFFFFFFE is the complement of 2 - 1 and goes as 0x37 0x60.
  for (std::uint32_t n = 0; n < 31; ++n) {
    const std::uint32_t p = 2u << n;
    for (std::uint32_t flags = 0; flags < 4; ++flags) {
      std::uint32_t x = p;
      if (flags & 1) x -= 1;
      if (flags & 2) x = ~x;
      if (x == v) {
        Emit(0x37);
        Emit(n | (flags & 1 ? 0x20 : 0) | (flags & 2 ? 0x40 : 0));
        return;
      }
    }
  }
  auto width = [](std::uint32_t x) { return x < 0x100 ? 1 : x < 0x10000 ? 2 : x < 0x1000000 ? 3 : 4; };
  // A value whose complement is shorter goes as the complement and a NOT.
  const bool complement = width(~v) + 1 < width(v);
  // For -500 the complement is 499, two bytes instead of four, so it goes as 0x39 0x01 0xF3 0xE7.
  // The NOT costs one byte, which is why a three-byte complement gains nothing and the value goes
  // out whole.
  const std::uint32_t x = complement ? ~v : v;
  const int bytes = width(x);
  Emit(0x37 + static_cast<std::uint32_t>(bytes));
  for (int i = bytes - 1; i >= 0; --i) Emit(x >> (8 * i));
  if (complement) Emit(0xE0 + Com);
}

// Splits the body into lines once, then compiles all of it again and again. labels_, longJump_,
// stringOffsets_ and stringsAt_ carry what one pass learned into the next; the rest starts afresh.
std::vector<std::uint8_t> MethodCompiler::Run() {
  // The body's lines, each with its indent.
  std::size_t i = m_.bodyBegin;
  while (i < m_.bodyEnd) {
    std::size_t e = i;
    while (e < m_.bodyEnd && !u_.tokens[e].EndsStatement()) ++e;
    // Empty statements, where two ends follow each other, make no line, so each entry in lines_
    // has at least one token.
    if (e > i) lines_.push_back({i, e, u_.indents[static_cast<std::size_t>(u_.tokens[i].line)]});
    i = e + 1;
  }
  for (int pass = 0; pass < MostPasses; ++pass) {
    code_.clear();
    // Sized by the pass before and cleared, so no label counts as placed until this pass reaches
    // it.
    placed_.assign(labels_.size(), 0);
    placedNow_.assign(labels_.size(), false);
    nextLabel_ = 0;
    jumpSite_ = 0;
    strings_.clear();
    loops_.clear();
    depth_ = 0;
    std::size_t line = 0;
    // No line is indented by -1 or less, so this takes the whole body as one block.
    Block(line, -1);
    Emit(0x32);
    // The strings begin here, right after the return that closes the method. They are laid out one
    // after another by the position of their tokens.
    const std::uint32_t at = Here();
    std::map<std::size_t, std::uint32_t> offsets;
    for (const auto& [key, bytes] : strings_) {
      offsets[key] = Here() - at;
      code_.insert(code_.end(), bytes.begin(), bytes.end());
    }
    const bool stringsStable = offsets == stringOffsets_;
    stringOffsets_ = std::move(offsets);
    placed_.resize(static_cast<std::size_t>(nextLabel_));
    // The code just emitted is right only if each address it used from the pass before is the
    // address this pass arrived at: labels, start of the strings and each string's place among
    // them. The first pass worked from placeholders and cannot count as settled.
    const bool stable = placed_ == labels_ && at == stringsAt_ && stringsStable && !firstPass_;
    firstPass_ = false;
    labels_ = placed_;
    stringsAt_ = at;
    if (stable && pass > 0) return code_;
  }
  return code_;
}

// Finds the token's column by measuring back to the start of its source line, so the token's text
// must be a view into u_.text. A tab moves to the next multiple of 8: after 3 characters to column
// 8, after 8 to column 16.
int MethodCompiler::Column(const Token& t) const {
  const auto at = static_cast<std::size_t>(t.text.data() - u_.text.data());
  std::size_t start = at;
  while (start > 0 && u_.text[start - 1] != '\n' && u_.text[start - 1] != '\r') --start;
  int column = 0;
  for (std::size_t i = start; i < at; ++i) column = u_.text[i] == '\t' ? (column / 8 + 1) * 8 : column + 1;
  return column;
}

// Compiles statements for as long as they are indented further than the parent. Statement moves
// the line on, past nested blocks as well. A body with no lines emits nothing.
void MethodCompiler::Block(std::size_t& line, int parentIndent) {
  while (line < lines_.size() && lines_[line].indent > parentIndent) Statement(line);
}

void MethodCompiler::Statement(std::size_t& line) {
  const Line& l = lines_[line];
  SetLine(l);
  const Token& t = Peek();
  if (++nesting_ > 64) Fail(t, "blocks are nested too deeply");
  if (t.IsWord("IF") || t.IsWord("IFNOT")) {
    // If, Repeat and Case move line past their own blocks; for the simple statements below it is
    // moved here, before they are parsed.
    If(line, t.IsWord("IFNOT"));
  } else if (t.IsWord("REPEAT")) {
    Repeat(line);
  } else if (t.IsWord("CASE")) {
    Case(line);
  } else {
    ++line;
    // If takes the ELSE lines that belong to it, so one that arrives here has no IF at its indent
    // just before it.
    if (t.IsWord("ELSE") || t.IsWord("ELSEIF") || t.IsWord("ELSEIFNOT")) Fail(t, "ELSE without IF");
    if (t.IsWord("RETURN") || t.IsWord("ABORT")) {
      Take();
      const bool abort = t.IsWord("ABORT");
      if (AtEnd()) {
        Emit(abort ? 0x30 : 0x32);
      } else {
        Expression();
        Emit(abort ? 0x31 : 0x33);
      }
    } else if (t.IsWord("NEXT") || t.IsWord("QUIT")) {
      Take();
      NextOrQuit(t, t.IsWord("QUIT"));
    } else {
      StatementExpression();
    }
    if (!AtEnd()) Fail(Peek(), "expected the end of the line");
  }
  --nesting_;
}

// Each test jumps to the label next when it fails, and that label stands before the following
// branch. A branch that ran jumps to end, past the others. One pass of the loop compiles one IF,
// ELSEIF or ELSEIFNOT line with its body.
void MethodCompiler::If(std::size_t& line, bool negate) {
  const int indent = lines_[line].indent;
  const int end = NewLabel();
  for (;;) {
    Take();
    Expression();
    if (!AtEnd()) Fail(Peek(), "expected the end of the line");
    const int next = NewLabel();
    // 0x0A jumps on zero, 0x0B on anything else, so the IFNOT forms need no extra operator.
    Jump(negate ? 0x0B : 0x0A, next);
    ++line;
    Body(line, indent);
    // A further branch counts only at exactly the indent of the IF; one further out is left to the
    // IF around this one.
    const bool more =
        line < lines_.size() && lines_[line].indent <= indent && lines_[line].indent >= 0 &&
        (u_.tokens[lines_[line].begin].IsWord("ELSEIF") ||
         u_.tokens[lines_[line].begin].IsWord("ELSEIFNOT") || u_.tokens[lines_[line].begin].IsWord("ELSE")) &&
        lines_[line].indent == indent;
    if (!more) {
      Place(next);
      break;
    }
    // Emitted only when another branch follows; the last one simply runs on to end.
    Jump(0x04, end);
    Place(next);
    SetLine(lines_[line]);
    const Token& t = Peek();
    if (t.IsWord("ELSE")) {
      Take();
      if (!AtEnd()) Fail(Peek(), "expected the end of the line");
      ++line;
      Body(line, indent);
      break;
    }
    negate = t.IsWord("ELSEIFNOT");
  }
  Place(end);
}

// Drops that many bytes from the stack by pushing the count and 0x14; with nothing to drop no code
// comes out.
void MethodCompiler::PopStack(int bytes) {
  if (bytes <= 0) return;
  PushConstant(static_cast<std::uint32_t>(bytes));
  Emit(0x14);
}

// Leaves the innermost loop's body from any depth of CASE inside it, first bringing the stack to
// what the target expects.
void MethodCompiler::NextOrQuit(const Token& t, bool quit) {
  if (loops_.empty()) Fail(t, std::string(quit ? "QUIT" : "NEXT") + " outside of a REPEAT");
  const Loop& loop = loops_.back();
  // QUIT leaves a REPEAT count by a JNZ, which drops the count on its way out.
  const bool counted = loop.depthAtNext != loop.depthAtQuit;
  // Drops what CASEs opened inside the loop still hold, but not a REPEAT count. For a QUIT in a
  // CASE in REPEAT 10, depth_ is 12 and depthAtNext 4, so 8 bytes go; 0x0B then takes the count,
  // which is not zero during the body, and jumps.
  PopStack(depth_ - loop.depthAtNext);
  Jump(quit && counted ? 0x0B : 0x04, quit ? loop.quit : loop.next);
}

// Handles the forms of REPEAT in turn: bare with an optional closing condition, WHILE or UNTIL at
// the top, a variable running FROM .. TO, and a count. Each pushes its Loop before the body and
// pops it after, so NEXT and QUIT find the right one.
void MethodCompiler::Repeat(std::size_t& line) {
  const int indent = lines_[line].indent;
  Take();
  const int top = NewLabel();
  const int next = NewLabel();
  const int quit = NewLabel();
  if (AtEnd()) {
    // REPEAT, maybe closed by a WHILE or UNTIL line.
    ++line;
    std::size_t after = line;
    while (after < lines_.size() && lines_[after].indent > indent) ++after;
    // The closing line must stand at the indent of the REPEAT itself; deeper ones are part of the
    // body.
    const bool closed =
        after < lines_.size() && lines_[after].indent == indent &&
        (u_.tokens[lines_[after].begin].IsWord("WHILE") || u_.tokens[lines_[after].begin].IsWord("UNTIL"));
    Place(top);
    // NEXT goes to the closing condition, or straight back to the top.
    loops_.push_back({closed ? next : top, quit, depth_, depth_});
    Body(line, indent);
    loops_.pop_back();
    Place(next);
    if (closed) {
      SetLine(lines_[line]);
      const bool isWhile = Take().IsWord("WHILE");
      Expression();
      if (!AtEnd()) Fail(Peek(), "expected the end of the line");
      ++line;
      // The condition at the bottom jumps back to repeat, so WHILE goes on a nonzero value and
      // UNTIL on zero.
      Jump(isWhile ? 0x0B : 0x0A, top);
    } else {
      Jump(0x04, top);
    }
    Place(quit);
    return;
  }
  if (Peek().IsWord("WHILE") || Peek().IsWord("UNTIL")) {
    const bool isWhile = Take().IsWord("WHILE");
    Place(top);
    Expression();
    if (!AtEnd()) Fail(Peek(), "expected the end of the line");
    // The condition at the top jumps out of the loop, so the two opcodes are the other way round
    // from the form closed at the bottom.
    Jump(isWhile ? 0x0A : 0x0B, quit);
    ++line;
    loops_.push_back({top, quit, depth_, depth_});
    Body(line, indent);
    loops_.pop_back();
    Jump(0x04, top);
    Place(quit);
    Place(next);
    return;
  }
  // REPEAT var FROM a TO b [STEP s], or REPEAT count.
  const std::size_t start = pos_;
  // Trying for a variable emits no code, so when FROM does not follow, the position is simply set
  // back and the same tokens are compiled as a count.
  std::optional<Ref> var = TryRef();
  if (var && Peek().IsWord("FROM")) {
    Take();
    // The ends and the step are compiled where the bytecode wants them; here they are only found.
    const std::size_t from = pos_;
    std::size_t to = None;
    std::size_t step = None;
    int nest = 0;
    // Finds where the end and the step begin, passing over TO and STEP inside brackets; STEP
    // counts only after TO has been seen.
    for (std::size_t k = pos_; k < end_; ++k) {
      const Token& x = u_.tokens[k];
      if (x.Is("(") || x.Is("[")) ++nest;
      if (x.Is(")") || x.Is("]")) --nest;
      if (nest == 0 && x.IsWord("TO") && to == None) to = k + 1;
      if (nest == 0 && x.IsWord("STEP") && to != None) step = k + 1;
    }
    if (to == None) Fail(Peek(), "expected TO");
    CompileAt(from);
    Access(*var, Access::Pop);
    ++line;
    Place(top);
    loops_.push_back({next, quit, depth_, depth_});
    Body(line, indent);
    loops_.pop_back();
    Place(next);
    // The bytecode wants step, start and end on the stack in this order. Both limits and the step
    // are compiled inside the loop, so they are evaluated again on each round, and a call in FROM
    // runs once more than the rounds suggest.
    if (step != None) CompileAt(step);
    CompileAt(from);
    CompileAt(to);
    // A single operation on the variable steps it, compares it with the range and branches: 0x06
    // takes a step from the stack, 0x02 does without. It must be followed directly by the offset
    // back to top.
    Access(*var, Access::Using, step != None ? 0x06 : 0x02);
    Offset(top);
    Place(quit);
    return;
  }
  pos_ = start;
  Expression();
  if (!AtEnd()) Fail(Peek(), "expected the end of the line");
  // A count of zero skips the body altogether; otherwise the count stays on the stack for the
  // whole loop.
  Jump(0x08, quit);
  ++line;
  Place(top);
  // NEXT must find the 4-byte count still in place for the countdown at next, while quit lies past
  // the point where it is gone.
  loops_.push_back({next, quit, depth_ + 4, depth_});
  depth_ += 4;
  Body(line, indent);
  depth_ -= 4;
  loops_.pop_back();
  Place(next);
  // Counts down and returns to top while something is left; at zero it runs on to quit.
  Jump(0x09, top);
  Place(quit);
}

// Lays the code out as all the tests, then OTHER's body, then the other bodies in source order.
// The lines are therefore walked twice: first for the tests, with the bodies skipped, then for the
// bodies.
void MethodCompiler::Case(std::size_t& line) {
  const int indent = lines_[line].indent;
  Take();
  const int end = NewLabel();
  // This address lies on the stack under the value being tested for as long as the CASE runs,
  // together the 8 bytes added to depth_ below; 0x0C uses it to leave.
  PushAddressOf(end);
  Expression();
  if (!AtEnd()) Fail(Peek(), "expected the end of the line");
  ++line;
  depth_ += 8;
  struct Item {
    std::size_t line;   // its first line
    std::size_t colon;  // token after its ':'
    int label;
  };
  std::vector<Item> items;
  std::optional<Item> other;
  std::size_t first = line;
  // The tests first, in order; OTHER's body follows them.
  std::size_t l = line;
  while (l < lines_.size() && lines_[l].indent > indent) {
    const int itemIndent = lines_[l].indent;
    SetLine(lines_[l]);
    // The label is made here, before the tests, because they jump to it, and placed later where
    // the item's body begins.
    Item item{l, 0, NewLabel()};
    if (Peek().IsWord("OTHER")) {
      Take();
      Expect(":");
      item.colon = pos_;
      other = item;
    } else {
      for (;;) {
        Expression();
        if (Peek().Is("..")) {
          Take();
          Expression();
          // Each value or range of an item gets its own test, with the same label for all: "1,
          // 5..9:" gives a 0x0D and a 0x0E that both go to one body.
          Jump(0x0E, item.label);
        } else {
          Jump(0x0D, item.label);
        }
        if (Peek().Is(",")) {
          Take();
          continue;
        }
        break;
      }
      Expect(":");
      item.colon = pos_;
      items.push_back(item);
    }
    // Passes over the lines indented under the item without compiling them; the body lambda
    // returns to them.
    ++l;
    while (l < lines_.size() && lines_[l].indent > itemIndent) ++l;
  }
  (void)first;
  // Compiles what belongs to one item: first a statement behind the colon, if there is one, then
  // the lines indented further than the item.
  auto body = [&](const Item& item) {
    std::size_t at = item.line;
    const int itemIndent = lines_[at].indent;
    if (item.colon < lines_[at].end) {
      // A statement on the item's own line: its block is what is indented past its first token.
      Line rest{item.colon, lines_[at].end, Column(u_.tokens[item.colon])};
      std::vector<Line> saved;
      const Line original = lines_[at];
      // The line is swapped for its part after the colon so that Statement can treat it as any
      // other, and put back afterwards because the next pass reads lines_ again.
      lines_[at] = rest;
      std::size_t one = at;
      Statement(one);
      lines_[at] = original;
      // A block statement on the item's line takes the lines indented under the item.
      at = std::max(one, at + 1);
    } else {
      ++at;
    }
    Block(at, itemIndent);
  };
  // No jump leads here: execution falls through to OTHER when none of the tests matched. Without
  // an OTHER it meets the 0x0C straight away.
  if (other) body(*other);
  Emit(0x0C);
  for (const Item& item : items) {
    Place(item.label);
    body(item);
    Emit(0x0C);
  }
  // The 0x0C that ends each way through has taken the 8 bytes, so the code after end starts
  // without them.
  depth_ -= 8;
  Place(end);
  line = l;
}

// Expressions.

std::optional<pasm::Value> MethodCompiler::ConstantAt(std::size_t& pos) {
  // Evaluates the tokens from pos as one constant expression, moving pos past it; a result that is
  // not known counts as none. The context only points to the lookup for OBJ#NAME, so the lookup
  // must live until the parse is done.
  pasm::EvalContext ctx;
  ctx.symbols = &u_.constants;
  ctx.names = pasm::Names::Constants;
  ctx.pass = pasm::Pass::Lenient;
  const pasm::ObjectConstantLookup lookup = ChildConstants(u_, units_);
  ctx.objects = &lookup;
  pasm::ExpressionParser p(u_.tokens, pos, ctx);
  auto v = p.Parse();
  if (!v || !v->known) return std::nullopt;
  return v;
}

// A term that is a constant as the published compiler folds its negation: a number, a constant's
// name or OBJ#NAME (not one in parentheses); pos is left after it.
std::optional<pasm::Value> MethodCompiler::TermConstant(std::size_t& pos) {
  // Names of locals, variables and methods are turned away first, so none of them is mistaken for
  // a constant of the same name.
  const Token& t = u_.tokens[pos];
  std::size_t p = pos;
  std::optional<pasm::Value> v;
  if (t.kind == TokenKind::Integer || t.kind == TokenKind::Float) {
    v = pasm::Value{t.value, t.kind == TokenKind::Float, true};
    ++p;
  } else if (t.kind == TokenKind::Identifier && !m_.offsets.count(t.upper) && !u_.variables.count(t.upper) &&
             !u_.methodIndex.count(t.upper)) {
    const Token& next = u_.tokens[pos + 1];
    if (next.Is("(") || next.Is("[") || next.Is(".")) return std::nullopt;
    if (next.Is("#")) {
      if (u_.tokens[pos + 2].kind != TokenKind::Identifier) return std::nullopt;
      p = pos + 3;
    } else {
      p = pos + 1;
    }
    auto c = u_.constants.find(t.upper);
    if (next.Is("#")) {
      for (const ObjectRef& r : u_.objects)
        if (r.name == t.upper) {
          const auto& table = units_[static_cast<std::size_t>(r.unit)]->constants;
          auto it = table.find(u_.tokens[pos + 2].upper);
          if (it == table.end()) return std::nullopt;
          v = it->second.value;
        }
    } else if (c != u_.constants.end()) {
      v = c->second.value;
    } else if (auto b = pasm::BuiltinConstant(t.upper)) {
      v = *b;
    } else {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  // A postfix operator or an index after the term means it is not a plain constant; pos is then
  // left alone and the caller compiles the negation in the ordinary way.
  if (!v || PostfixOf(u_.tokens[p]) || u_.tokens[p].Is("[")) return std::nullopt;
  pos = p;
  return v;
}

std::uint32_t MethodCompiler::ConstantExpression(const char* what) {
  const Token& at = Peek();
  std::size_t pos = pos_;
  auto v = ConstantAt(pos);
  if (!v) Fail(at, std::string("expected a constant ") + what);
  pos_ = pos;
  return v->bits;
}

// Emits the code of an expression that stands elsewhere in the line, then returns to where parsing
// was. This is how operands reach the stack in the bytecode's order and not the source's, and why
// one expression can be compiled twice.
void MethodCompiler::CompileAt(std::size_t pos) {
  const std::size_t saved = pos_;
  const std::size_t savedEnd = end_;
  pos_ = pos;
  Expression();
  pos_ = saved;
  end_ = savedEnd;
}

std::size_t MethodCompiler::SkipBrackets() {
  // At "[": leaves pos_ after the matching "]" and returns the first token inside.
  const Token& open = Take();
  const std::size_t inside = pos_;
  int nest = 1;
  while (!AtEnd()) {
    const Token& t = Take();
    if (t.Is("[")) ++nest;
    if (t.Is("]") && --nest == 0) return inside;
  }
  Fail(open, "expected \"]\"");
}

// Binary operators with their assignment forms: "x OP= y" is an operator followed at once by "=".
bool IsAssignForm(const std::vector<Token>& toks, std::size_t pos) {
  // ":=", "+=" and "-=" are single tokens, the rest are two: "x |= y" arrives as "|" and "=". A
  // caller that takes such an operator must take the "=" as well.
  const Token& t = toks[pos];
  if (t.Is(":=") || t.Is("+=") || t.Is("-=")) return true;
  if (!BinaryOf(t)) return false;
  return toks[pos + 1].Is("=");
}

// Tries for an assignment first, since only what follows the variable tells it from an ordinary
// expression; otherwise it goes back and starts at the loosest level.
void MethodCompiler::Expression() {
  const int guard = ++nesting_;
  if (guard > 200) Fail(Peek(), "expression is nested too deeply");
  // Constant expressions are not folded: only a literal, a name and CONSTANT() push one value.
  {
    const std::size_t start = pos_;
    std::optional<Ref> r = TryRef();
    if (r && IsAssignForm(u_.tokens, pos_)) {
      const Token& op = Take();
      if (op.Is(":=")) {
        Expression();
        Access(*r, Access::Using, 0x80);
      } else {
        std::uint32_t math = 0;
        if (op.Is("+=")) {
          math = Add;
        } else if (op.Is("-=")) {
          math = Sub;
        } else {
          math = BinaryOf(op)->second;
          Take();
        }
        Expression();
        // 0x80 leaves the result on the stack and 0x40 marks a math operator in the low bits: "x
        // += 3" used as a value ends in 0xCC, where the statement form has 0x4C.
        Access(*r, Access::Using, 0x80 | 0x40 | math);
      }
    } else {
      pos_ = start;
      Binary(LOr);
    }
  }
  --nesting_;
}

// Climbs the levels by recursion: each compiles its left operand one level tighter, then joins on
// operators of its own level, so equal ones group from the left. LCount, past the tightest, goes
// to Unary.
void MethodCompiler::Binary(int level) {
  if (level == LCount) return Unary();
  // NOT is looser than the comparisons, so "NOT a == b" turns the result of the comparison round,
  // and it may be repeated.
  if (level == LNot) {
    if (!Peek().IsWord("NOT")) return Binary(LCompare);
    Take();
    Binary(LNot);
    Emit(0xE0 + LogNot);
    return;
  }
  Binary(level + 1);
  for (;;) {
    auto b = BinaryOf(Peek());
    // The operator of an assignment such as "|=" is left for the code that handles the assignment.
    if (!b || b->first != level || IsAssignForm(u_.tokens, pos_)) break;
    Take();
    Binary(level + 1);
    // The operator follows both operands: 1 + 2 * 3 gives 0x36, 0x37 0x00, 0x37 0x21, then 0xF4
    // for the product and 0xEC for the sum.
    Emit(0xE0 + b->second);
  }
}

void MethodCompiler::Unary() {
  const Token& t = Peek();
  if (++nesting_ > 200) Fail(t, "expression is nested too deeply");
  if (auto op = UnaryOf(t)) {
    Take();
    // The negation of a constant is a constant of its own.
    std::size_t after = pos_;
    std::optional<pasm::Value> c;
    // "-5" becomes the single push 0x37 0x41, while "-(5)" pushes 5 with 0x38 0x05 and negates it
    // with 0xE6. Both give the same value, but their lengths differ. A float has only its sign bit
    // flipped.
    if (*op == Neg) c = TermConstant(after);
    if (c) {
      pos_ = after;
      PushConstant(c->isFloat ? c->bits ^ 0x80000000u : 0u - c->bits);
    } else {
      Unary();
      Emit(0xE0 + *op);
    }
  } else if (t.Is("+")) {
    Take();
    Unary();
  } else if (t.Is("@")) {
    // A register has no hub address, so only memory variables can follow "@".
    Take();
    const Token& at = Peek();
    auto r = TryRef();
    if (!r || r->kind != Ref::Kind::Memory) Fail(at, "expected a variable after @");
    Access(*r, Access::Address);
  } else if (t.Is("@@")) {
    Take();
    Unary();
    // By the layout in Access, 0x97 is the address of a byte in the object, indexed by the value
    // on the stack; with offset 0 the result is the object's base plus that value.
    Emit(0x97);
    Emit(0x00);
  } else if (auto pre = PrefixOf(t)) {
    Take();
    const Token& at = Peek();
    auto r = TryRef();
    if (!r) Fail(at, "expected a variable");
    std::uint32_t code = *pre;
    // Adds the size to the codes that carry one: 2 for a byte, 4 for a word, 6 for a long or a
    // register.
    if (code >= 0x20)
      code |= static_cast<std::uint32_t>(r->kind == Ref::Kind::Memory ? (r->size + 1) << 1 : 6);
    Access(*r, Access::Using, 0x80 | code);
  } else {
    Primary();
  }
  --nesting_;
}

// Compiles the arguments from left to right and insists on the exact number. The parentheses may
// be left out when the method takes none; the token at serves only to place the fault.
void MethodCompiler::Arguments(int expected, const Token& at) {
  int count = 0;
  if (Peek().Is("(")) {
    Take();
    if (!Peek().Is(")")) {
      for (;;) {
        Expression();
        ++count;
        if (Peek().Is(",")) {
          Take();
          continue;
        }
        break;
      }
    }
    Expect(")");
  }
  if (count != expected)
    Fail(at, "method takes " + std::to_string(expected) + " parameter" + (expected == 1 ? "" : "s") +
                 ", not " + std::to_string(count));
}

// A call of a method of this object or a child's; false when the name is no method.
bool MethodCompiler::Call(bool value) {
  const std::size_t start = pos_;
  bool trap = false;
  if (Peek().Is("\\")) {
    trap = true;
    Take();
  }
  const Token& name = Peek();
  if (name.kind != TokenKind::Identifier) {
    pos_ = start;
    return false;
  }
  // Goes out before the arguments. Bit 0 says that the result is dropped, bit 1 that an abort is
  // caught here: "\foo" as a statement gives 3, foo inside an expression 0.
  const std::uint32_t anchor = (trap ? 2u : 0u) | (value ? 0u : 1u);
  if (auto it = u_.methodIndex.find(name.upper); it != u_.methodIndex.end()) {
    Take();
    const Method& callee = u_.methods[static_cast<std::size_t>(it->second)];
    Emit(anchor);
    Arguments(callee.parameters, name);
    Emit(0x05);
    // Methods are numbered from 1 in the object's table, with the child objects after them: with 3
    // methods the first child is entry 4.
    Emit(static_cast<std::uint32_t>(it->second) + 1);
    return true;
  }
  for (const ObjectRef& r : u_.objects) {
    if (r.name != name.upper) continue;
    Take();
    std::size_t index = None;
    // The index is only found here; its code must come after the arguments, directly before the
    // call.
    if (Peek().Is("[")) index = SkipBrackets();
    if (!Peek().Is(".")) {
      // An object's name without "." may be OBJ#CONSTANT, so everything goes back for Primary to
      // try.
      pos_ = start;
      return false;
    }
    Take();
    const Token& method = Take();
    const Unit& child = *units_[static_cast<std::size_t>(r.unit)];
    auto m = child.methodIndex.find(method.upper);
    if (method.kind != TokenKind::Identifier || m == child.methodIndex.end() ||
        !child.methods[static_cast<std::size_t>(m->second)].isPublic)
      Fail(method, "expected a public method of " + std::string(name.text));
    Emit(anchor);
    Arguments(child.methods[static_cast<std::size_t>(m->second)].parameters, method);
    if (index != None) CompileAt(index);
    Emit(index != None ? 0x07 : 0x06);
    Emit(static_cast<std::uint32_t>(u_.methods.size() + 1 + static_cast<std::size_t>(r.first)));
    Emit(static_cast<std::uint32_t>(m->second) + 1);
    return true;
  }
  if (trap) Fail(name, "expected a method after \\");
  pos_ = start;
  return false;
}

// Handles x.BYTE, x.WORD and x.LONG: the offset stays that of x, and only the size and a further
// index change, so x.BYTE[2] is the third byte of x. Anything else after "." is left untouched.
void MethodCompiler::MemberForms(Ref& r) {
  if (!Peek().Is(".")) return;
  const Token& member = Peek(1);
  if (!(member.IsWord("BYTE") || member.IsWord("WORD") || member.IsWord("LONG"))) return;
  Take();
  Take();
  if (r.index != None) Fail(member, "an indexed variable cannot take ." + std::string(member.text));
  r.size = member.IsWord("BYTE") ? 0 : member.IsWord("WORD") ? 1 : 2;
  if (Peek().Is("[")) r.index = SkipBrackets();
}

// Locals hide VAR names, and these hide DAT labels. The DAT lookup is not checked, so the name
// must have passed the test in TryRef first. A local keeps the default size of a long.
Ref MethodCompiler::RefAfterName(const Token& name) {
  Ref r;
  const std::string& n = name.upper;
  if (auto it = m_.offsets.find(n); it != m_.offsets.end()) {
    r.base = 3;
    r.offset = it->second;
  } else if (auto v = u_.variables.find(n); v != u_.variables.end()) {
    r.base = 2;
    r.offset = v->second.offset;
    r.size = v->second.size;
  } else {
    auto l = u_.program.table.find(n);
    r.base = 1;
    r.offset = l->second.hub;
    // The symbol table counts bytes, Ref uses codes: 1, 2 and 4 become 0, 1 and 2.
    r.size = l->second.size == 1 ? 0 : l->second.size == 2 ? 1 : 2;
  }
  if (Peek().Is("[")) r.index = SkipBrackets();
  MemberForms(r);
  return r;
}

// A variable at pos_: left after it, or pos_ unchanged and nothing.
std::optional<Ref> MethodCompiler::TryRef() {
  // Emits no code and only notes where index and address expressions stand, so callers may try it
  // and set pos_ back, as Expression and Primary do.
  const Token& t = Peek();
  if (t.kind != TokenKind::Identifier) return std::nullopt;
  const std::string& n = t.upper;
  if ((n == "BYTE" || n == "WORD" || n == "LONG") && Peek(1).Is("[")) {
    Take();
    Ref r;
    r.size = n == "BYTE" ? 0 : n == "WORD" ? 1 : 2;
    r.base = 0;
    r.address = SkipBrackets();
    if (Peek().Is("[")) r.index = SkipBrackets();
    return r;
  }
  if (n == "SPR" && Peek(1).Is("[")) {
    Take();
    Ref r;
    r.kind = Ref::Kind::Special;
    r.index = SkipBrackets();
    return r;
  }
  // Checked before the object's own names, so a register's name means the register.
  if (auto reg = RegisterOf(n)) {
    Take();
    Ref r;
    r.kind = Ref::Kind::Register;
    r.reg = *reg;
    if (Peek().Is("[")) {
      Take();
      r.bit = pos_;
      int nest = 0;
      // The bit, or the range's two ends.
      while (!AtEnd()) {
        const Token& x = Peek();
        if (x.Is("[")) ++nest;
        // Brackets inside the bit expression are counted, so that only the one that closes the
        // register's own ends the search.
        if (x.Is("]") && nest-- == 0) break;
        if (x.Is("..") && nest == 0) r.bit2 = pos_ + 1;
        Take();
      }
      Expect("]");
    }
    return r;
  }
  // Of the DAT symbols only labels can be variables; the other kinds are left for the constant
  // lookup.
  const bool known = m_.offsets.count(n) || u_.variables.count(n) || [&] {
    auto l = u_.program.table.find(n);
    return l != u_.program.table.end() && l->second.kind == pasm::SymbolKind::Label;
  }();
  if (!known) return std::nullopt;
  Take();
  return RefAfterName(t);
}

// Emits one access: the address and index expressions first, so that they lie on the stack, then
// the access byte, its offset, and the operation byte for Using. For a store, the caller must have
// compiled the value already.
void MethodCompiler::Access(const Ref& r, enum Access a, std::optional<std::uint32_t> assign) {
  const auto access = static_cast<std::uint32_t>(a);
  switch (r.kind) {
    case Ref::Kind::Memory: {
      if (r.address != None) CompileAt(r.address);
      if (r.index != None) CompileAt(r.index);
      // The first eight longs of VAR and of the locals have a one-byte form, provided there is no
      // index: pushing the local at offset 4 is 0x64, popping into it 0x65.
      if (r.base >= 2 && r.size == 2 && r.index == None && r.offset < 32 && r.offset % 4 == 0) {
        Emit(0x40 | (r.base == 3 ? 0x20 : 0) | r.offset | access);
      } else {
        // Size in bits 5 and 6, index flag in bit 4, base in bits 2 and 3, access in the low two:
        // pushing a word of VAR at offset 10 gives 0xA8 0x0A. An address taken from the stack has
        // no offset to follow.
        Emit(0x80 | static_cast<std::uint32_t>(r.size) << 5 | (r.index != None ? 0x10 : 0) |
             static_cast<std::uint32_t>(r.base) << 2 | access);
        if (r.base != 0) EmitUnsigned(r.offset);
      }
      break;
    }
    case Ref::Kind::Register:
      // A prefix tells how much of the register is meant: 0x3D one bit, 0x3E a range, 0x3F all of
      // it. Storing to the whole of OUTA is 0x3F 0xB4.
      if (r.bit != None) {
        CompileAt(r.bit);
        if (r.bit2 != None) CompileAt(r.bit2);
        Emit(r.bit2 != None ? 0x3E : 0x3D);
      } else {
        Emit(0x3F);
      }
      Emit(0x80 | access << 5 | r.reg);
      break;
    case Ref::Kind::Special:
      CompileAt(r.index);
      Emit(0x24 + access);
      break;
  }
  if (a == Access::Using && assign) Emit(*assign);
}

// Compiles an operand by trying the possibilities in a fixed order: literals, parentheses,
// built-ins, variables, method calls, and constants last. A name that fits several is therefore
// taken as the earliest of them.
void MethodCompiler::Primary() {
  const Token& t = Peek();
  switch (t.kind) {
    case TokenKind::Integer:
    case TokenKind::Float:
      Take();
      return PushConstant(t.value);
    case TokenKind::String:
      if (t.upper.size() != 1) Fail(t, "a string in an expression must hold one character; use STRING()");
      Take();
      return PushConstant(static_cast<std::uint8_t>(t.upper[0]));
    case TokenKind::Newline:
    case TokenKind::End:
      Fail(t, "expected an expression");
    case TokenKind::Operator:
      if (t.Is("(")) {
        Take();
        Expression();
        Expect(")");
        return;
      }
      if (t.Is("\\") && Call(true)) return;
      Fail(t, "expected an expression");
    case TokenKind::Identifier:
      break;
  }
  if (Builtin(t, true)) return;
  const std::size_t start = pos_;
  if (auto r = TryRef(); r && IsAssignForm(u_.tokens, pos_)) {
    // An assignment inside a larger expression takes the whole expression after it.
    pos_ = start;
    return Expression();
  }
  pos_ = start;
  if (auto r = TryRef()) {
    if (auto post = PostfixOf(Peek())) {
      Take();
      std::uint32_t code = *post;
      if (code >= 0x20)
        code |= static_cast<std::uint32_t>(r->kind == Ref::Kind::Memory ? (r->size + 1) << 1 : 6);
      return Access(*r, Access::Using, 0x80 | code);
    }
    return Access(*r, Access::Push);
  }
  if (Call(true)) return;
  // A named constant inside a larger expression, or OBJ#CONSTANT.
  std::size_t pos = pos_;
  if (auto v = ConstantAt(pos)) {
    // Only the name itself: what follows belongs to this expression.
    std::size_t one = pos_;
    pasm::EvalContext ctx;
    (void)ctx;
    (void)one;
  }
  {
    Take();
    // The "#" must touch the name before it, so a detached one is not read as OBJ#CONSTANT.
    if (Peek().Is("#") && !Peek().spaceBefore && Peek(1).kind == TokenKind::Identifier) {
      for (const ObjectRef& r : u_.objects)
        if (r.name == t.upper) {
          Take();
          const Token& name = Take();
          const auto& table = units_[static_cast<std::size_t>(r.unit)]->constants;
          auto it = table.find(name.upper);
          if (it == table.end()) Fail(name, "undefined symbol " + std::string(name.text));
          return PushConstant(it->second.value.bits);
        }
    }
    auto c = u_.constants.find(t.upper);
    if (c != u_.constants.end()) return PushConstant(c->second.value.bits);
    if (auto b = pasm::BuiltinConstant(t.upper)) return PushConstant(b->bits);
    Fail(t, "undefined symbol " + std::string(t.text));
  }
}

// Gathers the text into strings_ and pushes the address it will have after the code. The position
// of the "(" identifies the string in all passes.
void MethodCompiler::String() {
  const std::size_t key = pos_;
  Expect("(");
  std::vector<std::uint8_t> bytes;
  for (;;) {
    const Token& t = Peek();
    // A longer string must stand alone between commas; a single character or a number goes through
    // the constant evaluator and adds one byte, its low eight bits.
    if (t.kind == TokenKind::String && t.upper.size() > 1 && (Peek(1).Is(",") || Peek(1).Is(")"))) {
      Take();
      bytes.insert(bytes.end(), t.upper.begin(), t.upper.end());
    } else {
      bytes.push_back(static_cast<std::uint8_t>(ConstantExpression("in STRING()")));
    }
    if (Peek().Is(",")) {
      Take();
      continue;
    }
    break;
  }
  Expect(")");
  bytes.push_back(0);
  const auto known = stringOffsets_.find(key);
  // In the first pass nothing is known yet and the address is provisional; Run repeats until the
  // value used here matches where the string landed.
  const std::uint32_t at = stringsAt_ + (known == stringOffsets_.end() ? 0 : known->second);
  // An expression compiled twice, such as the start of a REPEAT FROM, writes the same entry again,
  // so the string is stored once.
  strings_[key] = std::move(bytes);
  // Strings come after the code, so their address always takes the two-byte form.
  Emit(0x87);
  // This length does not change with the address, so a string that moves leaves the code's size
  // alone: 0x45 goes as 0x80 0x45.
  Emit(0x80 | ((at >> 8) & 0x7F));
  Emit(at & 0xFF);
}

// Puts the first index (0 for the Z forms, otherwise 1), the end address and the sought value on
// the stack, then emits one opcode after each item. 0x0F closes the list, and the end label stands
// behind it.
void MethodCompiler::Lookup(bool down, bool zero) {
  Expect("(");
  const int end = NewLabel();
  PushConstant(zero ? 0 : 1);
  PushAddressOf(end);
  Expression();
  Expect(":");
  for (;;) {
    Expression();
    if (Peek().Is("..")) {
      Take();
      Expression();
      Emit(down ? 0x13 : 0x12);
    } else {
      Emit(down ? 0x11 : 0x10);
    }
    if (Peek().Is(",")) {
      Take();
      continue;
    }
    break;
  }
  Expect(")");
  Emit(0x0F);
  Place(end);
}

// The built-in functions and commands; value asks for the form that leaves a result.
bool MethodCompiler::Builtin(const Token& t, bool value) {
  // Returns false with nothing taken when the name is no built-in, so callers can go on to
  // variables and methods.
  const std::string& n = t.upper;
  auto args = [&](int count) {
    Expect("(");
    for (int i = 0; i < count; ++i) {
      if (i) Expect(",");
      Expression();
    }
    Expect(")");
  };
  auto command = [&](int count, std::uint32_t op) {
    if (value) Fail(t, std::string(t.text) + " gives no value");
    Take();
    args(count);
    Emit(op);
  };
  if (n == "STRING" && Peek(1).Is("(")) {
    Take();
    String();
    return true;
  }
  if (n == "CONSTANT" && Peek(1).Is("(")) {
    Take();
    Take();
    PushConstant(ConstantExpression("in CONSTANT()"));
    Expect(")");
    return true;
  }
  // The name itself is not taken: the constant evaluator reads the function with its argument and
  // folds the expression.
  if ((n == "FLOAT" || n == "ROUND" || n == "TRUNC") && Peek(1).Is("(")) {
    PushConstant(ConstantExpression("here"));
    return true;
  }
  if (n == "LOOKUP" || n == "LOOKUPZ" || n == "LOOKDOWN" || n == "LOOKDOWNZ") {
    Take();
    Lookup(n.starts_with("LOOKDOWN"), n.ends_with("Z"));
    return true;
  }
  if (n == "STRSIZE") {
    Take();
    args(1);
    Emit(0x16);
    return true;
  }
  if (n == "STRCOMP") {
    Take();
    args(2);
    Emit(0x17);
    return true;
  }
  if (n == "CLKFREQ" || n == "CLKMODE" || n == "CHIPVER") {
    // Bytes of the hub that the boot loader keeps: the clock at 0, its mode at 4, the version at $FFFF.
    Take();
    // 0x35 pushes address 0 and 0x34 pushes -1, whose low 16 bits are $FFFF. The byte emitted
    // after that reads through the address on the stack, 0xC0 a long and 0x80 a byte.
    if (n == "CLKFREQ") {
      Emit(0x35);
    } else if (n == "CLKMODE") {
      PushAddress(4);
    } else {
      Emit(0x34);
    }
    Emit(n == "CLKFREQ" ? 0xC0 : 0x80);
    return true;
  }
  if (n == "COGID") {
    Take();
    Emit(0x3F);
    Emit(0x89);
    return true;
  }
  if (n == "RESULT" && false) return false;
  if (n == "BYTEFILL") return command(3, 0x18), true;
  if (n == "WORDFILL") return command(3, 0x19), true;
  if (n == "LONGFILL") return command(3, 0x1A), true;
  if (n == "BYTEMOVE") return command(3, 0x1C), true;
  if (n == "WORDMOVE") return command(3, 0x1D), true;
  if (n == "LONGMOVE") return command(3, 0x1E), true;
  if (n == "WAITPEQ") return command(3, 0x1B), true;
  if (n == "WAITPNE") return command(3, 0x1F), true;
  if (n == "CLKSET") return command(2, 0x20), true;
  if (n == "COGSTOP") return command(1, 0x21), true;
  if (n == "LOCKRET") return command(1, 0x22), true;
  if (n == "WAITCNT") return command(1, 0x23), true;
  if (n == "WAITVID") return command(2, 0x27), true;
  if (n == "REBOOT") {
    if (value) Fail(t, "REBOOT gives no value");
    Take();
    // The same code as CLKSET($80, 0): the top bit of the clock mode resets the chip.
    PushConstant(0x80);
    PushConstant(0);
    Emit(0x20);
    return true;
  }
  if (n == "LOCKNEW") {
    Take();
    // In the lock and cog operations the form that drops its result is the opcode plus 4.
    Emit(value ? 0x29 : 0x2D);
    return true;
  }
  if (n == "LOCKSET" || n == "LOCKCLR") {
    Take();
    args(1);
    Emit((n == "LOCKSET" ? 0x2A : 0x2B) | (value ? 0 : 4));
    return true;
  }
  if (n == "COGNEW" || n == "COGINIT") {
    Take();
    Expect("(");
    const bool init = n == "COGINIT";
    std::size_t id = None;
    if (init) {
      // Remembers where the cog number stands and skips to the comma that ends it; commas inside
      // brackets belong to the expression.
      id = pos_;
      // Compiled after the method's parameters when a Spin method starts.
      int nest = 0;
      while (!AtEnd() && !(nest == 0 && Peek().Is(","))) {
        if (Peek().Is("(") || Peek().Is("[")) ++nest;
        if (Peek().Is(")") || Peek().Is("]")) --nest;
        Take();
      }
      Expect(",");
    }
    const Token& what = Peek();
    auto m = u_.methodIndex.find(what.upper);
    if (what.kind == TokenKind::Identifier && m != u_.methodIndex.end()) {
      Take();
      const Method& callee = u_.methods[static_cast<std::size_t>(m->second)];
      Arguments(callee.parameters, what);
      // Method number in the low byte, parameter count in the next: the object's third method with
      // one parameter gives 0x103.
      PushConstant(static_cast<std::uint32_t>(m->second + 1) | static_cast<std::uint32_t>(callee.parameters)
                                                                   << 8);
      Expect(",");
      Expression();
      Expect(")");
      Emit(0x15);
      if (init) {
        // The cog's number goes over the "any cog" that $15 left three longs down the stack.
        CompileAt(id);
        Emit(0x3F);
        Emit(0x8F);
        PushConstant(0xFFFFFFFCu);
        Emit(0xD1);
      }
    } else {
      if (init) {
        // Assembly code takes the number first, then the two values after it; COGNEW pushes -1 in
        // that place for any free cog.
        CompileAt(id);
      } else {
        Emit(0x34);
      }
      Expression();
      Expect(",");
      Expression();
      Expect(")");
    }
    Emit(value ? 0x28 : 0x2C);
    return true;
  }
  return false;
}

// Compiles an expression that stands as a statement, choosing the forms that leave nothing on the
// stack: operation bytes without 0x80, and calls and built-ins that drop their result.
void MethodCompiler::StatementExpression() {
  const Token& t = Peek();
  if (t.kind == TokenKind::Identifier && Builtin(t, false)) return;
  if (auto pre = PrefixOf(t)) {
    Take();
    const Token& at = Peek();
    auto r = TryRef();
    if (!r) Fail(at, "expected a variable");
    std::uint32_t code = *pre;
    if (code >= 0x20)
      code |= static_cast<std::uint32_t>(r->kind == Ref::Kind::Memory ? (r->size + 1) << 1 : 6);
    return Access(*r, Access::Using, code);
  }
  if (auto op = UnaryOf(t)) {
    const std::size_t start = pos_;
    Take();
    // A lone unary operator on a variable writes back to it: "!x" sends operation byte 0x47.
    // Anything after the variable rules this form out.
    if (auto r = TryRef(); r && AtEnd()) return Access(*r, Access::Using, 0x40 | *op);
    pos_ = start;
  }
  const std::size_t start = pos_;
  if (auto r = TryRef()) {
    if (IsAssignForm(u_.tokens, pos_)) {
      const Token& op = Take();
      if (op.Is(":=")) {
        Expression();
        // Popping straight into the variable saves the operation byte that an assignment used as a
        // value needs.
        return Access(*r, Access::Pop);
      }
      std::uint32_t math = 0;
      if (op.Is("+=")) {
        math = Add;
      } else if (op.Is("-=")) {
        math = Sub;
      } else {
        math = BinaryOf(op)->second;
        Take();
      }
      Expression();
      return Access(*r, Access::Using, 0x40 | math);
    }
    if (auto post = PostfixOf(Peek())) {
      Take();
      std::uint32_t code = *post;
      if (code >= 0x20)
        code |= static_cast<std::uint32_t>(r->kind == Ref::Kind::Memory ? (r->size + 1) << 1 : 6);
      return Access(*r, Access::Using, code);
    }
    pos_ = start;
  }
  if (Call(false)) return;
  // Decides only which fault to give: a name that means nothing here is undefined, a known one is
  // merely no statement.
  if (t.kind == TokenKind::Identifier && !u_.constants.count(t.upper) && !pasm::BuiltinConstant(t.upper) &&
      std::none_of(u_.objects.begin(), u_.objects.end(),
                   [&](const ObjectRef& r) { return r.name == t.upper; }))
    Fail(t, "undefined symbol " + std::string(t.text));
  Fail(t, "expected a statement");
}

}  // namespace

// Compiles the methods in order, back to back, each followed by its own strings, and records where
// each starts. methodOffsets is rebuilt from empty, so its entries match unit.methods one for one.
std::vector<std::uint8_t> CompileMethods(Unit& unit, const std::vector<Unit*>& units,
                                         std::uint32_t objectOffset) {
  std::vector<std::uint8_t> code;
  unit.methodOffsets.clear();
  for (const Method& m : unit.methods) {
    // The start depends on the settled length of all methods before it, so a method must be
    // finished before the next can be compiled.
    const auto at = objectOffset + static_cast<std::uint32_t>(code.size());
    unit.methodOffsets.push_back(at);
    MethodCompiler c(unit, units, m, at);
    const std::vector<std::uint8_t> bytes = c.Run();
    code.insert(code.end(), bytes.begin(), bytes.end());
  }
  return code;
}

}  // namespace virk::spinc
