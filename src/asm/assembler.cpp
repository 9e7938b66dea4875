#include "asm/assembler.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "asm/expression.h"
#include "asm/lexer.h"
#include "core/instruction_table.h"
#include "core/source_text.h"
#include "files/path_name.h"
#include "files/read_file.h"

namespace virk::pasm {

std::string Diagnostic::Text() const {
  std::ostringstream s;
  s << file << ':' << line << ':' << column << ": error: " << message;
  return s.str();
}

namespace {

constexpr std::uint32_t CogLongs = 496;
constexpr std::uint32_t HubBytes = 0x8000;
constexpr int MaxObjectDepth = 16;

enum class Directive : std::uint8_t { Org, Res, Fit, Long, Word, Byte };

std::optional<Directive> DirectiveOf(const Token& t) {
  if (t.kind != TokenKind::Identifier) return std::nullopt;
  if (t.upper == "ORG") return Directive::Org;
  if (t.upper == "RES") return Directive::Res;
  if (t.upper == "FIT") return Directive::Fit;
  if (t.upper == "LONG") return Directive::Long;
  if (t.upper == "WORD") return Directive::Word;
  if (t.upper == "BYTE") return Directive::Byte;
  return std::nullopt;
}

std::uint32_t SizeOf(Directive d) { return d == Directive::Long ? 4 : d == Directive::Word ? 2 : 1; }

// A name that cannot be a label.
bool IsReserved(const std::string& upper) {
  return FindMnemonic(upper) || FindCondition(upper) || FindEffect(upper) || FindSpecialRegister(upper) ||
         BuiltinConstant(upper) || upper == "ORG" || upper == "RES" || upper == "FIT" || upper == "LONG" ||
         upper == "WORD" || upper == "BYTE";
}

// Tokens [begin, end) of one line of a block, without its line end.
struct Statement {
  std::size_t begin;
  std::size_t end;
  int block;  // counts blocks, so that each CON block restarts its enumeration
};

struct ObjDecl {
  std::size_t name;            // token index
  std::size_t countBegin = 0;  // token of the instance count, 0 when there is none
  std::string file;
};

class Assembler;

// Constants of the objects that OBJ blocks name, read from files beside the source.
class ObjectLibrary {
 public:
  ObjectLibrary(std::filesystem::path directory, int depth)
      : directory_(std::move(directory)), depth_(depth) {}
  ObjectConstant Constant(const std::string& file, const std::string& name);

 private:
  // A child's constants, or nothing and why its file could not be read.
  struct LoadedObject {
    std::optional<SymbolTable> table;
    std::string problem;
  };

  std::filesystem::path Find(const std::string& file) const;

  std::filesystem::path directory_;
  int depth_;
  std::map<std::string, LoadedObject> loaded_;
};

class Assembler {
 public:
  Assembler(std::string_view text, std::string fileName, std::filesystem::path directory, int depth,
            const AssembleOptions* options = nullptr)
      : text_(text), fileName_(std::move(fileName)), objects_(directory, depth + 1), options_(options) {}

  AssembleResult Run();
  // Only the CON blocks (for an object that another one names).
  std::optional<SymbolTable> ConstantsOnly();

 private:
  // Wide enough to count a DAT far beyond the hub, so that the fault can say its size.
  struct Position {
    std::uint64_t hub = 0;  // bytes of DAT so far
    std::uint64_t cog = 0;  // cog address in bytes
  };

  bool Fail(const Token& at, std::string message) {
    if (!error_) error_ = Diagnostic{fileName_, at.line, at.column, std::move(message)};
    return false;
  }
  bool Fail(const EvalError& e) { return Fail(*e.at, e.message); }

  bool Split();
  bool ResolveConstants();
  bool CountObjects();
  bool Dat(Pass pass);
  bool DatStatement(const Statement& st, Pass pass);
  bool DataList(std::size_t& pos, const Statement& st, Directive size, Pass pass);
  bool WithinCog(const Token& at);
  bool Instruction(std::size_t& pos, const Statement& st, const InstructionForm& m, std::uint32_t cond,
                   Pass pass);
  bool DefineLabel(std::size_t tok, bool local, Pass pass);

  EvalContext Context(Pass pass, Names names) const;
  std::optional<Value> Eval(std::size_t& pos, Pass pass, Names names);
  // An expression whose value the first pass already needs: counts, org, fit.
  std::optional<std::uint32_t> EvalNow(std::size_t& pos, Names names);
  std::optional<std::uint32_t> Register(std::size_t& pos, const char* what);

  void Align(std::uint32_t size, Pass pass);
  void Emit(std::uint32_t value, std::uint32_t size, Pass pass);
  void Advance(std::uint64_t bytes);
  std::uint32_t CogLong() const { return static_cast<std::uint32_t>(at_.cog / 4); }
  const Token& Tok(std::size_t i) const { return tokens_[i]; }

  std::string_view text_;  // the caller's; the tokens point into it
  std::string fileName_;
  ObjectLibrary objects_;
  const AssembleOptions* options_;
  ObjectConstantLookup objectLookup_;
  std::vector<Token> tokens_;
  std::vector<LexError> lexErrors_;
  std::vector<Statement> con_, dat_, obj_;
  std::vector<ObjDecl> objDecls_;
  int methods_ = 0;
  std::uint32_t instances_ = 0;
  SymbolTable symbols_;
  std::vector<std::string> labelOrder_;
  std::uint32_t lastSize_ = 1;  // bytes of the last data, code or reservation
  std::optional<Diagnostic> error_;

  // DAT state.
  Position at_;
  std::uint32_t here_ = 0;  // $: the cog address where the statement's code or data starts
  std::string scope_;
  std::uint32_t datOffset_ = 0;
  std::optional<std::uint32_t> firstOrgHub_;
  std::vector<std::uint8_t> datBytes_;
};

std::string ToLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::filesystem::path ObjectLibrary::Find(const std::string& file) const {
  std::string name = file;
  if (!ToLower(name).ends_with(".spin")) name += ".spin";
  std::error_code ec;
  const std::filesystem::path exact = directory_ / name;
  if (std::filesystem::is_regular_file(exact, ec)) return exact;
  // Objects written on case-blind file systems name their children loosely.
  const std::string lower = ToLower(name);
  std::filesystem::directory_iterator it(directory_.empty() ? "." : directory_, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    if (ToLower(NameOf(it->path().filename())) == lower) return it->path();
  return {};
}

ObjectConstant ObjectLibrary::Constant(const std::string& file, const std::string& name) {
  auto it = loaded_.find(file);
  if (it == loaded_.end()) {
    LoadedObject object;
    // An object that names itself, directly or further down, stops at the depth limit.
    if (depth_ <= MaxObjectDepth) {
      const std::filesystem::path path = Find(file);
      if (!path.empty()) {
        const std::string name = NameOf(path);
        const FileContents contents = ReadRegularFile(name);
        if (contents) {
          const SourceText text(*contents);
          object.table = Assembler(text.ChipText(), name, path.parent_path(), depth_).ConstantsOnly();
        } else {
          object.problem = contents.error().Message(name);
        }
      }
    }
    it = loaded_.emplace(file, std::move(object)).first;
  }
  const LoadedObject& object = it->second;
  if (!object.table) return object.problem;
  auto c = object.table->find(name);
  if (c == object.table->end() || c->second.kind != SymbolKind::Constant) return std::string();
  return c->second.value;
}

// Cuts the token stream into the statements of the CON, OBJ and DAT blocks and
// counts the methods. A file without any block keyword is plain assembly.
bool Assembler::Split() {
  LexResult lex = Lex(text_);
  tokens_ = std::move(lex.tokens);
  lexErrors_ = std::move(lex.errors);
  objectLookup_ = [this](const std::string& object, const std::string& name) -> ObjectConstant {
    for (const ObjDecl& d : objDecls_)
      if (Tok(d.name).upper == object) {
        if (options_ && options_->objects) return options_->objects(d.file, name);
        return objects_.Constant(d.file, name);
      }
    return std::string();
  };

  bool anyBlock = false;
  for (const Token& t : tokens_)
    if (BlockOf(t)) anyBlock = true;
  Block block = anyBlock ? Block::Con : Block::Dat;
  int blockCount = 0;
  std::vector<bool> relevant;
  std::size_t i = 0;
  while (Tok(i).kind != TokenKind::End) {
    std::size_t begin = i;
    std::size_t end = i;
    while (!Tok(end).EndsStatement()) ++end;
    i = Tok(end).kind == TokenKind::Newline ? end + 1 : end;
    if (begin == end) continue;
    if (auto b = BlockOf(Tok(begin))) {
      block = *b;
      ++blockCount;
      if (block == Block::Pub || block == Block::Pri) ++methods_;
      ++begin;
      if (begin == end) continue;
    }
    const Statement st{begin, end, blockCount};
    switch (block) {
      case Block::Con:
        con_.push_back(st);
        break;
      case Block::Dat:
        dat_.push_back(st);
        break;
      case Block::Obj:
        obj_.push_back(st);
        break;
      default:
        continue;
    }
    const auto line = static_cast<std::size_t>(Tok(begin).line);
    if (relevant.size() <= line) relevant.resize(line + 1);
    relevant[line] = true;
  }
  // Spin code is skipped, so what the lexer found odd there does not count.
  for (const LexError& e : lexErrors_) {
    const auto line = static_cast<std::size_t>(e.line);
    if ((line < relevant.size() && relevant[line]) || e.message == "comment is not closed") {
      error_ = Diagnostic{fileName_, e.line, e.column, e.message};
      return false;
    }
  }
  // OBJ declarations: name [count] : "file"
  for (const Statement& st : obj_) {
    std::size_t pos = st.begin;
    ObjDecl d;
    if (Tok(pos).kind != TokenKind::Identifier) return Fail(Tok(pos), "object name expected");
    d.name = pos++;
    if (Tok(pos).Is("[")) {
      d.countBegin = ++pos;
      while (pos < st.end && !Tok(pos).Is(":")) ++pos;
    }
    if (!Tok(pos).Is(":")) return Fail(Tok(pos), "':' expected after the object name");
    ++pos;
    if (Tok(pos).kind != TokenKind::String) return Fail(Tok(pos), "object file name expected");
    d.file = Tok(pos).upper;
    objDecls_.push_back(d);
  }
  return true;
}

EvalContext Assembler::Context(Pass pass, Names names) const {
  EvalContext ctx;
  ctx.symbols = &symbols_;
  ctx.objects = &objectLookup_;
  ctx.scope = scope_;
  ctx.here = here_;
  ctx.names = names;
  ctx.pass = pass;
  return ctx;
}

std::optional<Value> Assembler::Eval(std::size_t& pos, Pass pass, Names names) {
  const EvalContext ctx = Context(pass, names);
  ExpressionParser p(tokens_, pos, ctx);
  auto v = p.Parse();
  if (!v) Fail(p.Error());
  return v;
}

std::optional<std::uint32_t> Assembler::EvalNow(std::size_t& pos, Names names) {
  const std::size_t start = pos;
  auto v = Eval(pos, Pass::Lenient, names);
  if (!v) return std::nullopt;
  if (!v->known) {
    // Evaluated again as in the final pass, the fault names the undefined symbol.
    std::size_t again = start;
    if (!Eval(again, Pass::Final, names)) return std::nullopt;
    return Fail(Tok(start), "value must be known here"), std::nullopt;
  }
  if (v->isFloat) return Fail(Tok(start), "integer expected"), std::nullopt;
  return v->bits;
}

// CON: NAME = expr, #expr, NAME, NAME[step]; each separated by commas or lines.
// Constants may use ones defined further down, so each value is worked out in
// the order its dependencies ask for: every value is found once, and a value
// that waits for itself is a cycle.
bool Assembler::ResolveConstants() {
  enum class Kind { Assign, Counter, Enum };
  struct Item {
    Kind kind;
    std::size_t name;  // token of the name
    std::size_t expr;  // token where its expression starts (0: none)
    // Enum: the counter or enumerated item before it in its block, which gives its value.
    std::optional<std::size_t> previous;
  };
  std::vector<Item> items;
  int block = -1;
  std::optional<std::size_t> counting;  // the last counter or enumerated item of the block
  for (const Statement& st : con_) {
    if (st.block != block) {
      block = st.block;
      counting.reset();
    }
    std::size_t pos = st.begin;
    while (pos < st.end) {
      Item item{Kind::Enum, pos, 0, counting};
      if (Tok(pos).Is("#")) {
        item.kind = Kind::Counter;
        item.expr = ++pos;
        if (!Eval(pos, Pass::Lenient, Names::Constants)) return false;
      } else {
        if (Tok(pos).kind != TokenKind::Identifier) return Fail(Tok(pos), "constant name expected");
        if (IsReserved(Tok(pos).upper))
          return Fail(Tok(pos), std::string(Tok(pos).text) + " is a reserved word");
        ++pos;
        if (Tok(pos).Is("=")) {
          item.kind = Kind::Assign;
          item.expr = ++pos;
        } else if (Tok(pos).Is("[")) {
          item.expr = ++pos;
        }
        if (item.expr) {
          if (!Eval(pos, Pass::Lenient, Names::Constants)) return false;
          if (item.kind == Kind::Enum) {
            if (!Tok(pos).Is("]")) return Fail(Tok(pos), "']' expected");
            ++pos;
          }
        }
      }
      if (pos < st.end && !Tok(pos).Is(",")) return Fail(Tok(pos), "',' or end of line expected");
      if (pos < st.end) ++pos;
      if (item.kind != Kind::Assign) counting = items.size();
      items.push_back(item);
    }
  }
  std::unordered_map<std::string_view, std::size_t> byName;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].kind != Kind::Counter && !byName.emplace(Tok(items[i].name).upper, i).second)
      return Fail(Tok(items[i].name),
                  "symbol " + std::string(Tok(items[i].name).text) + " is already defined");

  // Node 2i is the value of item i; node 2i + 1, for an enumerated item, the
  // counter after it (its value plus its step).
  std::vector<std::optional<Value>> values(2 * items.size());
  std::vector<bool> active(values.size());
  enum class Outcome { Done, Wait, Failed };

  // The value of an expression, or in wait the node of the first name it still lacks.
  auto evaluate = [&](std::size_t expr, std::optional<Value>& v, std::size_t& wait) -> Outcome {
    std::size_t pos = expr;
    const EvalContext ctx = Context(Pass::Lenient, Names::Constants);
    ExpressionParser parser(tokens_, pos, ctx);
    v = parser.Parse();
    if (!v) return Fail(parser.Error()), Outcome::Failed;
    if (v->known) return Outcome::Done;
    const Token* missing = parser.FirstUndefined();
    auto it = missing ? byName.find(missing->upper) : byName.end();
    // A name whose value is already known cannot be what is missing (a local
    // reference such as :NAME looks it up under another name): waiting for it
    // would wait for ever.
    if (it != byName.end() && !values[2 * it->second]) {
      wait = 2 * it->second;
      return Outcome::Wait;
    }
    // Evaluated as in the final pass, the fault names the undefined symbol.
    pos = expr;
    if (Eval(pos, Pass::Final, Names::Constants)) Fail(Tok(expr), "value must be known here");
    return Outcome::Failed;
  };
  auto compute = [&](std::size_t node, std::size_t& wait) -> Outcome {
    const Item& item = items[node / 2];
    std::optional<Value> v;
    if (node % 2 == 1) {
      if (!values[node - 1]) return wait = node - 1, Outcome::Wait;
      if (item.expr) {
        if (const Outcome o = evaluate(item.expr, v, wait); o != Outcome::Done) return o;
        if (v->isFloat) return Fail(Tok(item.expr), "integer expected"), Outcome::Failed;
      }
      values[node] = Value::Int(values[node - 1]->bits + (v ? v->bits : 1u));
      return Outcome::Done;
    }
    if (item.kind != Kind::Enum) {
      if (const Outcome o = evaluate(item.expr, v, wait); o != Outcome::Done) return o;
    } else if (!item.previous) {
      v = Value::Int(0);
    } else {
      const std::size_t before = 2 * *item.previous + (items[*item.previous].kind == Kind::Enum ? 1 : 0);
      if (!values[before]) return wait = before, Outcome::Wait;
      v = values[before];
    }
    values[node] = v;
    if (item.kind != Kind::Counter) {
      SymbolEntry& e = symbols_[Tok(item.name).upper];
      e.kind = SymbolKind::Constant;
      e.value = *v;
      e.name = std::string(Tok(item.name).text);
    }
    return Outcome::Done;
  };
  // A value that waits for a node still waiting itself: name the constants around the circle.
  auto cycle = [&](const std::vector<std::size_t>& stack, std::size_t from) {
    std::string path;
    const Token* first = nullptr;
    for (auto it = std::find(stack.begin(), stack.end(), from); it != stack.end(); ++it) {
      const Item& item = items[*it / 2];
      if (*it % 2 == 1 || item.kind == Kind::Counter) continue;
      if (!first) first = &Tok(item.name);
      path += std::string(Tok(item.name).text) + " -> ";
    }
    if (!first) first = &Tok(items[from / 2].name);
    return Fail(*first, "constant " + std::string(first->text) + " depends on itself: " + path +
                            std::string(first->text));
  };

  std::vector<std::size_t> stack;
  for (std::size_t root = 0; root < values.size(); ++root) {
    if (values[root] || (root % 2 == 1 && items[root / 2].kind != Kind::Enum)) continue;
    stack.push_back(root);
    while (!stack.empty()) {
      const std::size_t node = stack.back();
      active[node] = true;
      std::size_t wait = 0;
      switch (compute(node, wait)) {
        case Outcome::Failed:
          return false;
        case Outcome::Done:
          active[node] = false;
          stack.pop_back();
          break;
        case Outcome::Wait:
          if (active[wait]) return cycle(stack, wait);
          stack.push_back(wait);
          break;
      }
    }
  }
  return true;
}

bool Assembler::CountObjects() {
  for (const ObjDecl& d : objDecls_) {
    std::uint32_t count = 1;
    if (d.countBegin) {
      std::size_t pos = d.countBegin;
      auto n = EvalNow(pos, Names::Constants);
      if (!n) return false;
      if (!Tok(pos).Is("]")) return Fail(Tok(pos), "']' expected");
      count = *n;
      if (count < 1 || count > 255) return Fail(Tok(d.countBegin), "object count must be 1 to 255");
    }
    instances_ += count;
  }
  return true;
}

void Assembler::Align(std::uint32_t size, Pass pass) {
  while (at_.hub % size != 0) Emit(0, 1, pass);
}

void Assembler::Emit(std::uint32_t value, std::uint32_t size, Pass pass) {
  if (pass == Pass::Final)
    for (std::uint32_t i = 0; i < size; ++i) datBytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  Advance(size);
}

void Assembler::Advance(std::uint64_t bytes) {
  at_.hub += bytes;
  at_.cog += bytes;
}

bool Assembler::DefineLabel(std::size_t tok, bool local, Pass pass) {
  const Token& t = Tok(tok);
  if (!local) scope_ = t.upper;
  if (pass == Pass::Final) return true;
  if (!local && IsReserved(t.upper)) return Fail(t, std::string(t.text) + " is a reserved word");
  const std::string key = local ? LocalKey(scope_, t.upper) : t.upper;
  if (symbols_.count(key))
    return Fail(t, "symbol " + std::string(local ? ":" : "") + std::string(t.text) + " is already defined");
  SymbolEntry& e = symbols_[key];
  e.kind = SymbolKind::Label;
  e.value = Value::Int(CogLong());
  e.hub = datOffset_ + static_cast<std::uint32_t>(at_.hub);
  e.name =
      local ? (scope_.empty() ? "" : symbols_[scope_].name) + ":" + std::string(t.text) : std::string(t.text);
  labelOrder_.push_back(key);
  return true;
}

bool Assembler::Dat(Pass pass) {
  at_ = {};
  lastSize_ = 1;
  scope_.clear();
  const Token* overflow = nullptr;  // the statement that first runs past the hub
  for (const Statement& st : dat_) {
    if (!DatStatement(st, pass)) return false;
    if (!overflow && datOffset_ + at_.hub > HubBytes) overflow = &Tok(st.begin);
  }
  if (overflow)
    return Fail(*overflow, "DAT is " + std::to_string(at_.hub) + " bytes, more than the " +
                               std::to_string(HubBytes > datOffset_ ? HubBytes - datOffset_ : 0) +
                               " bytes of hub RAM after the object header");
  return true;
}

// [label] [condition] instruction operands [effects], or [label] directive ...
bool Assembler::DatStatement(const Statement& st, Pass pass) {
  std::size_t pos = st.begin;
  here_ = CogLong();
  std::optional<std::size_t> label;
  bool local = false;
  if (Tok(pos).Is(":") && Tok(pos + 1).kind == TokenKind::Identifier && !Tok(pos + 1).spaceBefore) {
    label = pos + 1;
    local = true;
    pos += 2;
  } else if (Tok(pos).kind == TokenKind::Identifier && !DirectiveOf(Tok(pos)) &&
             !FindMnemonic(Tok(pos).upper) && !FindCondition(Tok(pos).upper)) {
    label = pos++;
  }
  std::optional<std::uint32_t> cond;
  if (Tok(pos).kind == TokenKind::Identifier) {
    cond = FindCondition(Tok(pos).upper);
    if (cond) ++pos;
  }
  if (pos == st.end) {
    if (cond) return Fail(Tok(pos - 1), "instruction expected after the condition");
    if (!label) return true;
    if (!DefineLabel(*label, local, pass)) return false;
    // A label alone on its line reads, in Spin code, as the data or code before it.
    if (pass == Pass::Lenient)
      symbols_[local ? LocalKey(scope_, Tok(*label).upper) : Tok(*label).upper].size = lastSize_;
    return true;
  }
  const Token& op = Tok(pos);
  if (auto d = DirectiveOf(op)) {
    if (cond) return Fail(op, "a condition cannot go with " + std::string(op.text));
    ++pos;
    // Data aligns to its own size; org, res and fit to a long, as code does, so
    // that the labels after them and the fit count stay on whole longs.
    const bool data = *d == Directive::Long || *d == Directive::Word || *d == Directive::Byte;
    Align(data ? SizeOf(*d) : 4, pass);
    here_ = CogLong();
    const bool hasOperand = pos < st.end;
    const Token& operand = Tok(pos);
    switch (*d) {
      case Directive::Org: {
        std::uint32_t origin = 0;
        if (hasOperand) {
          auto v = EvalNow(pos, Names::Dat);
          if (!v) return false;
          if (*v > CogLongs) return Fail(operand, "org must be 0 to $1F0");
          origin = *v;
        }
        // A label on the org line keeps the address before the new origin.
        if (label && !DefineLabel(*label, local, pass)) return false;
        lastSize_ = 4;
        if (!firstOrgHub_) firstOrgHub_ = static_cast<std::uint32_t>(at_.hub);
        at_.cog = origin * 4;
        break;
      }
      case Directive::Res: {
        if (label && !DefineLabel(*label, local, pass)) return false;
        lastSize_ = 4;
        std::uint32_t count = 1;
        if (hasOperand) {
          auto v = EvalNow(pos, Names::Dat);
          if (!v) return false;
          count = *v;
        }
        if (count > 0x1000) return Fail(operand, "res count too large");
        at_.cog += count * 4;
        break;
      }
      case Directive::Fit: {
        std::uint32_t limit = CogLongs;
        if (hasOperand) {
          auto v = EvalNow(pos, Names::Dat);
          if (!v) return false;
          limit = *v;
        }
        const std::uint32_t used = CogLong();
        if (used > limit)
          return Fail(op, "origin exceeds the fit limit by " + std::to_string(used - limit) +
                              (used - limit == 1 ? " long" : " longs"));
        if (label && !DefineLabel(*label, local, pass)) return false;
        break;
      }
      case Directive::Long:
      case Directive::Word:
      case Directive::Byte:
        if (label && !DefineLabel(*label, local, pass)) return false;
        if (label && pass == Pass::Lenient)
          symbols_[local ? LocalKey(scope_, Tok(*label).upper) : Tok(*label).upper].size = SizeOf(*d);
        lastSize_ = SizeOf(*d);
        if (!DataList(pos, st, *d, pass)) return false;
        break;
    }
    if (pos != st.end) return Fail(Tok(pos), "end of line expected");
    return *d != Directive::Res || WithinCog(op);
  }
  const InstructionForm* m = FindMnemonic(op.kind == TokenKind::Identifier ? op.upper : std::string());
  if (!m) {
    // "frob 5, 6" reads as the label frob before 5; the user meant an instruction.
    if (label && !local && !cond && pos == *label + 1 && op.kind != TokenKind::Identifier)
      return Fail(Tok(*label), "unknown instruction " + std::string(Tok(*label).text));
    if (op.kind == TokenKind::Identifier) return Fail(op, "unknown instruction " + std::string(op.text));
    return Fail(op, "instruction or directive expected");
  }
  Align(4, pass);
  here_ = CogLong();
  if (label && !DefineLabel(*label, local, pass)) return false;
  lastSize_ = 4;
  ++pos;
  return Instruction(pos, st, *m, cond.value_or(ConditionAlways), pass);
}

// After an org, the longs res keeps must end by $1F0, where the special registers begin: they
// take no hub RAM, so nothing but the cog can hold them. Code and data may go on past it, as in
// the tables a driver keeps in hub RAM after its code.
bool Assembler::WithinCog(const Token& at) {
  if (!firstOrgHub_ || at_.cog <= std::uint64_t{CogLongs} * 4) return true;
  return Fail(at, "origin exceeds $1F0 limit");
}

// Items separated by commas: [size] value [count], where value is an expression
// or a string of several characters that gives one item per character.
bool Assembler::DataList(std::size_t& pos, const Statement& st, Directive size, Pass pass) {
  while (pos < st.end) {
    std::uint32_t itemSize = SizeOf(size);
    if (auto d = DirectiveOf(Tok(pos));
        d && d != Directive::Org && d != Directive::Res && d != Directive::Fit) {
      itemSize = SizeOf(*d);
      ++pos;
    }
    const Token& first = Tok(pos);
    std::string chars;
    std::optional<Value> v;
    const Token& after = Tok(pos + 1);
    if (first.kind == TokenKind::String && first.upper.size() > 1 &&
        (pos + 1 == st.end || after.Is(",") || after.Is("["))) {
      chars = first.upper;
      ++pos;
    } else {
      v = Eval(pos, pass, Names::Dat);
      if (!v) return false;
    }
    std::uint32_t count = 1;
    if (Tok(pos).Is("[")) {
      ++pos;
      auto n = EvalNow(pos, Names::Dat);
      if (!n) return false;
      if (!Tok(pos).Is("]")) return Fail(Tok(pos), "']' expected");
      ++pos;
      count = *n;
      if (count > 0x10000) return Fail(first, "repeat count too large");
    }
    if (pass == Pass::Lenient) {
      // The first pass only counts, however large the DAT grows.
      Advance(std::uint64_t{count} * (v ? 1 : chars.size()) * itemSize);
    } else {
      for (std::uint32_t i = 0; i < count; ++i) {
        if (v) {
          Emit(v->bits, itemSize, pass);
        } else {
          for (char c : chars) Emit(static_cast<std::uint8_t>(c), itemSize, pass);
        }
      }
    }
    if (pos < st.end) {
      if (!Tok(pos).Is(",")) return Fail(Tok(pos), "',' expected");
      ++pos;
      if (pos == st.end) return Fail(Tok(pos), "value expected after ','");
    }
  }
  return true;
}

std::optional<std::uint32_t> Assembler::Register(std::size_t& pos, const char* what) {
  const Token& at = Tok(pos);
  auto v = Eval(pos, Pass::Final, Names::Dat);
  if (!v) return std::nullopt;
  if (v->isFloat || v->bits > 0x1FF) return Fail(at, std::string(what) + " must be 0 to $1FF"), std::nullopt;
  return v->bits;
}

bool Assembler::Instruction(std::size_t& pos, const Statement& st, const InstructionForm& m,
                            std::uint32_t cond, Pass pass) {
  if (pass == Pass::Lenient) {  // the first pass needs only the size
    pos = st.end;
    Emit(0, 4, pass);
    return true;
  }
  std::uint32_t word = m.AssemblyWord();
  if (m.mnemonic != "NOP") word |= cond << ConditionShift;
  auto source = [&]() -> bool {
    if (Tok(pos).Is("#")) {
      ++pos;
      word |= ImmediateBit;
      auto s = Register(pos, "immediate value");
      if (!s) return false;
      word |= *s;
      return true;
    }
    auto s = Register(pos, "source register");
    if (!s) return false;
    word |= *s;
    return true;
  };
  auto destination = [&]() -> bool {
    if (Tok(pos).Is("#")) return Fail(Tok(pos), "the destination cannot be immediate");
    auto d = Register(pos, "destination register");
    if (!d) return false;
    word |= *d << 9;
    return true;
  };
  switch (m.operands) {
    case Operands::None:
    case Operands::Data:  // FindMnemonic gives no data rows
      break;
    case Operands::Source:
      if (!source()) return false;
      break;
    case Operands::Destination:
      if (!destination()) return false;
      break;
    case Operands::Both:
      if (!destination()) return false;
      if (!Tok(pos).Is(",")) return Fail(Tok(pos), "',' expected");
      ++pos;
      if (!source()) return false;
      break;
    case Operands::Call: {
      if (!Tok(pos).Is("#")) return Fail(Tok(pos), "CALL needs an immediate target: #label");
      ++pos;
      const bool local = Tok(pos).Is(":");
      if (local) ++pos;
      if (Tok(pos).kind != TokenKind::Identifier) return Fail(Tok(pos), "label expected");
      const Token& target = Tok(pos);
      std::size_t at = local ? pos - 1 : pos;
      auto s = Register(at, "call target");
      if (!s) return false;
      pos = at;
      const std::string ret = target.upper + "_RET";
      auto it = symbols_.find(local ? LocalKey(scope_, ret) : ret);
      if (it == symbols_.end() || it->second.kind != SymbolKind::Label)
        return Fail(target, "CALL needs a label " + std::string(target.text) + "_ret");
      if (it->second.value.bits > 0x1FF) return Fail(target, "return label must be 0 to $1FF");
      word |= *s | it->second.value.bits << 9;
      break;
    }
  }
  // Effects: wz, wc, wr, nr, separated by commas.
  for (bool first = true; pos < st.end; first = false) {
    if (!first) {
      if (!Tok(pos).Is(",")) return Fail(Tok(pos), "',' expected between effects");
      ++pos;
    }
    const Token& t = Tok(pos);
    auto e = t.kind == TokenKind::Identifier ? FindEffect(t.upper) : std::nullopt;
    if (!e) return Fail(t, "effect (wz, wc, wr, nr) or end of line expected");
    ++pos;
    switch (*e) {
      case Effect::Wz:
        word |= ZeroBit;
        break;
      case Effect::Wc:
        word |= CarryBit;
        break;
      case Effect::Wr:
        word |= ResultBit;
        break;
      case Effect::Nr:
        word &= ~ResultBit;
        break;
    }
  }
  if (m.mnemonic == "NOP") word = 0;
  Emit(word, 4, pass);
  return true;
}

std::optional<SymbolTable> Assembler::ConstantsOnly() {
  if (!Split() || !ResolveConstants()) return std::nullopt;
  return std::move(symbols_);
}

AssembleResult Assembler::Run() {
  // Every failing step has set error_; the fallback only keeps a slip from crashing.
  const auto failure = [this] {
    return Failure{error_.value_or(Diagnostic{fileName_, 0, 0, "cannot assemble"})};
  };
  if (!Split() || !ResolveConstants() || !CountObjects()) return failure();
  // The object's header long, one long per method and one per object instance
  // come before the DAT bytes.
  datOffset_ = 4 * (1 + static_cast<std::uint32_t>(methods_) + instances_);
  if (!Dat(Pass::Lenient)) return failure();
  firstOrgHub_.reset();
  if (!Dat(Pass::Final)) return failure();

  Program p;
  p.dat = std::move(datBytes_);
  p.datOffset = datOffset_;
  p.imageOffset = std::min<std::uint32_t>(firstOrgHub_.value_or(0), static_cast<std::uint32_t>(p.dat.size()));
  for (std::size_t i = p.imageOffset; i < p.dat.size() && p.cogImage.size() < CogLongs; i += 4) {
    std::uint32_t w = 0;
    for (std::size_t b = 0; b < 4 && i + b < p.dat.size(); ++b)
      w |= static_cast<std::uint32_t>(p.dat[i + b]) << (8 * b);
    p.cogImage.push_back(w);
  }
  for (const auto& [key, e] : symbols_)
    if (e.kind == SymbolKind::Constant) p.constants[key] = e.value.bits;
  for (const std::string& key : labelOrder_) {
    const SymbolEntry& e = symbols_.at(key);
    p.symbols.push_back({e.name, e.value.bits, e.hub});
  }
  p.table = std::move(symbols_);
  return p;
}

}  // namespace

AssembleResult Assemble(std::string_view text, const std::string& fileName,
                        const std::filesystem::path& directory) {
  return Assembler(text, fileName, directory, 0).Run();
}

AssembleResult Assemble(std::string_view text, const std::string& fileName,
                        const std::filesystem::path& directory, const AssembleOptions& options) {
  return Assembler(text, fileName, directory, 0, &options).Run();
}

AssembleResult AssembleFile(const std::filesystem::path& path) {
  const std::string name = NameOf(path);
  const FileContents contents = ReadRegularFile(name);
  if (!contents) return Failure{Diagnostic{name, 0, 0, contents.error().Message(name)}};
  const SourceText text(*contents);
  return Assemble(text.ChipText(), name, path.parent_path());
}

}  // namespace virk::pasm
