#include "spinc/compiler.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "asm/debug_image.h"
#include "core/source_text.h"
#include "files/path_name.h"
#include "files/read_file.h"
#include "spinc/object.h"

namespace virk::spinc {

using pasm::Block;
using pasm::BlockOf;
using pasm::Token;
using pasm::TokenKind;

void Fault(const Unit& unit, const Token& at, std::string message) {
  throw CompileFault{pasm::Diagnostic{unit.fileName, at.line, at.column, std::move(message)}};
}

namespace {

constexpr int MaxNesting = 32;
constexpr int MostObjects = 255;
constexpr int MostMethods = 255;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The visual column of each line's first token, with tabs to every eighth column.
std::vector<int> Indents(std::string_view text, const std::vector<Token>& tokens) {
  std::vector<int> indents;
  int line = 0;
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::Newline || t.kind == TokenKind::End || t.line == line) continue;
    line = t.line;
    const auto at = static_cast<std::size_t>(t.text.data() - text.data());
    std::size_t start = at;
    while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r') --start;
    int column = 0;
    for (std::size_t i = start; i < at; ++i) column = text[i] == '\t' ? (column / 8 + 1) * 8 : column + 1;
    if (indents.size() <= static_cast<std::size_t>(line))
      indents.resize(static_cast<std::size_t>(line) + 1, 0);
    indents[static_cast<std::size_t>(line)] = column;
  }
  return indents;
}

class Compiler {
 public:
  explicit Compiler(CompileOptions options, std::optional<std::string> topBytes = std::nullopt)
      : options_(std::move(options)), topBytes_(std::move(topBytes)) {}
  Image Run(const std::filesystem::path& top);

 private:
  int Load(const std::filesystem::path& path, const Unit* parent, const Token* from, int depth);
  std::filesystem::path Find(const std::string& file, const std::filesystem::path& folder,
                             std::vector<std::filesystem::path>& searched) const;
  void Parse(Unit& u, int depth);
  void ParseVariables(Unit& u, const std::vector<std::pair<std::size_t, std::size_t>>& lines);
  void ParseMethod(Unit& u, std::size_t begin, std::size_t end, bool isPublic);
  std::uint32_t Constant(Unit& u, std::size_t& pos, const char* what);
  void Build(Unit& u);
  std::vector<std::uint8_t> Layout(int top, std::vector<Region>& regions);

  CompileOptions options_;
  std::optional<std::string> topBytes_;
  std::vector<std::unique_ptr<Unit>> units_;
  std::map<std::string, int> byPath_;
  std::vector<std::string> active_;  // the files being loaded, for a circle of objects
};

std::filesystem::path Compiler::Find(const std::string& file, const std::filesystem::path& folder,
                                     std::vector<std::filesystem::path>& searched) const {
  std::string name = file;
  if (!Lower(name).ends_with(".spin")) name += ".spin";
  std::vector<std::filesystem::path> folders{folder};
  for (const auto& l : options_.libraries) folders.push_back(l);
  if (!options_.kernelFolder.empty()) folders.push_back(options_.kernelFolder);
  const std::string lower = Lower(name);
  for (const auto& dir : folders) {
    searched.push_back(dir.empty() ? "." : dir);
    std::error_code ec;
    const auto exact = dir / name;
    if (std::filesystem::is_regular_file(exact, ec)) return exact;
    // Objects written on case-blind file systems name their children loosely.
    std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
      if (Lower(NameOf(it->path().filename())) == lower && it->is_regular_file(ec)) return it->path();
  }
  return {};
}

int Compiler::Load(const std::filesystem::path& path, const Unit* parent, const Token* from, int depth) {
  std::error_code ec;
  auto canonical = NameOf(std::filesystem::weakly_canonical(path, ec));
  if (ec) canonical = NameOf(path);
  if (std::find(active_.begin(), active_.end(), canonical) != active_.end()) {
    if (parent && from) Fault(*parent, *from, "circular object reference: " + NameOf(path.filename()));
    throw CompileFault{pasm::Diagnostic{NameOf(path), 0, 0, "circular object reference"}};
  }
  if (auto it = byPath_.find(canonical); it != byPath_.end()) return it->second;
  if (depth > MaxNesting && parent && from) Fault(*parent, *from, "objects are nested too deeply");
  auto unit = std::make_unique<Unit>();
  unit->path = path;
  unit->fileName = NameOf(path);
  const FileContents contents =
      depth == 0 && topBytes_ ? FileContents(*topBytes_) : ReadRegularFile(unit->fileName);
  if (!contents) {
    if (parent && from) Fault(*parent, *from, contents.error().Message(unit->fileName));
    throw CompileFault{pasm::Diagnostic{unit->fileName, 0, 0, contents.error().Message(unit->fileName)}};
  }
  const SourceText source(*contents);
  unit->text = std::string(source.ChipText());
  active_.push_back(canonical);
  Unit& u = *unit;
  units_.push_back(std::move(unit));
  const int index = static_cast<int>(units_.size()) - 1;
  Parse(u, depth);
  active_.pop_back();
  byPath_[canonical] = index;
  return index;
}

std::uint32_t Compiler::Constant(Unit& u, std::size_t& pos, const char* what) {
  pasm::EvalContext ctx;
  ctx.symbols = &u.constants;
  ctx.names = pasm::Names::Constants;
  ctx.pass = pasm::Pass::Final;
  const pasm::ObjectConstantLookup lookup = ChildConstants(u, units_);
  ctx.objects = &lookup;
  const Token& at = u.tokens[pos];
  pasm::ExpressionParser p(u.tokens, pos, ctx);
  auto v = p.Parse();
  if (!v) Fault(u, *p.Error().at, p.Error().message);
  if (v->isFloat) Fault(u, at, std::string(what) + " must be an integer");
  return v->bits;
}

void Compiler::Parse(Unit& u, int depth) {
  pasm::LexResult lex = pasm::Lex(u.text);
  u.tokens = std::move(lex.tokens);
  const std::vector<pasm::LexError> lexErrors = std::move(lex.errors);
  u.indents = Indents(u.text, u.tokens);
  auto& toks = u.tokens;

  // Lines of each block: [begin, end) without the line end.
  struct Section {
    Block block;
    std::size_t keyword;
    std::vector<std::pair<std::size_t, std::size_t>> lines;
  };
  std::vector<Section> sections;
  bool anyBlock = false;
  for (const Token& t : toks)
    if (BlockOf(t)) anyBlock = true;
  sections.push_back({anyBlock ? Block::Con : Block::Dat, 0, {}});
  std::size_t i = 0;
  while (toks[i].kind != TokenKind::End) {
    std::size_t begin = i;
    std::size_t end = i;
    while (!toks[end].EndsStatement()) ++end;
    i = toks[end].kind == TokenKind::Newline ? end + 1 : end;
    if (begin == end) continue;
    if (auto b = BlockOf(toks[begin])) {
      sections.push_back({*b, begin, {}});
      ++begin;
    }
    if (begin < end) sections.back().lines.emplace_back(begin, end);
  }

  // OBJ: name [count] : "file"; the children are compiled first, so that their constants are known.
  std::vector<std::size_t> countAt;
  for (const Section& s : sections) {
    if (s.block != Block::Obj) continue;
    for (const auto& [begin, end] : s.lines) {
      std::size_t pos = begin;
      while (pos < end) {
        ObjectRef r;
        if (toks[pos].kind != TokenKind::Identifier) Fault(u, toks[pos], "expected an object name");
        r.name = toks[pos].upper;
        r.token = pos++;
        std::size_t count = 0;
        if (toks[pos].Is("[")) {
          count = ++pos;
          int nest = 1;
          while (pos < end && nest > 0) {
            if (toks[pos].Is("[")) ++nest;
            if (toks[pos].Is("]")) --nest;
            ++pos;
          }
          r.indexed = true;
        }
        if (!toks[pos].Is(":")) Fault(u, toks[pos], "expected \":\"");
        ++pos;
        if (toks[pos].kind != TokenKind::String) Fault(u, toks[pos], "expected the object's file name");
        r.file = toks[pos].upper;
        ++pos;
        if (pos < end && toks[pos].Is(",")) ++pos;
        std::vector<std::filesystem::path> searched;
        const auto found = Find(r.file, u.path.parent_path(), searched);
        if (found.empty()) {
          std::string folders;
          for (const auto& f : searched) folders += (folders.empty() ? "" : ", ") + NameOf(f);
          Fault(u, toks[r.token + (r.indexed ? 0 : 0)],
                "object file not found: " + r.file + " (searched " + folders + ")");
        }
        r.unit = Load(found, &u, &toks[r.token], depth + 1);
        countAt.push_back(count);
        u.objects.push_back(r);
      }
    }
  }

  // CON and DAT through the assembler, with the children's constants.
  pasm::AssembleOptions options;
  options.objects = [this, &u](const std::string& file, const std::string& name) -> pasm::ObjectConstant {
    for (const ObjectRef& r : u.objects)
      if (r.file == file) {
        const auto& table = units_[static_cast<std::size_t>(r.unit)]->constants;
        auto it = table.find(name);
        if (it != table.end()) return it->second.value;
        return std::string();
      }
    return std::string();
  };
  auto assembled = pasm::Assemble(u.text, u.fileName, u.path.parent_path(), options);
  if (!assembled) throw CompileFault{assembled.error()};
  u.program = std::move(*assembled);
  // The assembler names the faults of the CON and DAT lines; what is left is the other blocks'.
  if (!lexErrors.empty())
    throw CompileFault{
        pasm::Diagnostic{u.fileName, lexErrors[0].line, lexErrors[0].column, lexErrors[0].message}};
  for (const auto& [key, e] : u.program.table)
    if (e.kind == pasm::SymbolKind::Constant) u.constants.emplace(key, e);

  for (std::size_t k = 0; k < u.objects.size(); ++k) {
    ObjectRef& r = u.objects[k];
    if (countAt[k]) {
      std::size_t pos = countAt[k];
      const std::uint32_t n = Constant(u, pos, "an object count");
      if (n < 1 || n > MostObjects) Fault(u, toks[countAt[k]], "object count must be 1 to 255");
      r.count = static_cast<int>(n);
    }
    r.first = u.instances;
    u.instances += r.count;
  }
  if (u.instances > MostObjects) Fault(u, toks[u.objects.back().token], "too many objects");

  std::vector<std::pair<std::size_t, std::size_t>> varLines;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const Section& sec = sections[s];
    if (sec.block == Block::Var) varLines.insert(varLines.end(), sec.lines.begin(), sec.lines.end());
  }
  ParseVariables(u, varLines);
  for (int pass = 0; pass < 2; ++pass)
    for (const Section& sec : sections) {
      if ((pass == 0 && sec.block != Block::Pub) || (pass == 1 && sec.block != Block::Pri)) continue;
      const std::size_t begin = sec.keyword + 1;
      std::size_t end = begin;
      while (toks[end].kind != TokenKind::End && !(toks[end].column == 1 && BlockOf(toks[end]))) ++end;
      ParseMethod(u, begin, end, pass == 0);
    }
  if (u.methods.size() > MostMethods) Fault(u, toks[u.methods.back().nameToken], "too many methods");
  Build(u);
}

void Compiler::ParseVariables(Unit& u, const std::vector<std::pair<std::size_t, std::size_t>>& lines) {
  struct Declared {
    std::string name;
    std::size_t token;
    int size;
    std::uint32_t count;
  };
  std::vector<Declared> declared;
  auto& toks = u.tokens;
  for (const auto& [begin, end] : lines) {
    std::size_t pos = begin;
    int size = -1;
    while (pos < end) {
      const Token& t = toks[pos];
      if (t.IsWord("BYTE") || t.IsWord("WORD") || t.IsWord("LONG")) {
        size = t.IsWord("BYTE") ? 0 : t.IsWord("WORD") ? 1 : 2;
        ++pos;
        continue;
      }
      if (size < 0) Fault(u, t, "expected BYTE, WORD or LONG");
      if (t.kind != TokenKind::Identifier) Fault(u, t, "expected a variable name");
      Declared d{t.upper, pos, size, 1};
      ++pos;
      if (toks[pos].Is("[")) {
        ++pos;
        d.count = Constant(u, pos, "an array size");
        if (!toks[pos].Is("]")) Fault(u, toks[pos], "expected \"]\"");
        ++pos;
      }
      declared.push_back(d);
      if (pos < end) {
        if (!toks[pos].Is(",")) Fault(u, toks[pos], "expected \",\" or the end of the line");
        ++pos;
      }
    }
  }
  std::uint32_t offset = 0;
  for (int size = 2; size >= 0; --size)
    for (const Declared& d : declared) {
      if (d.size != size) continue;
      if (u.variables.count(d.name) || u.constants.count(d.name))
        Fault(u, toks[d.token], "symbol " + std::string(toks[d.token].text) + " is already defined");
      u.variables[d.name] = {offset, size};
      offset += d.count << size;
      if (offset > HubBytes) Fault(u, toks[d.token], "variables exceed the hub's 32 KB");
    }
  u.ownVarBytes = (offset + 3) & ~3u;
}

void Compiler::ParseMethod(Unit& u, std::size_t begin, std::size_t end, bool isPublic) {
  auto& toks = u.tokens;
  Method m;
  m.isPublic = isPublic;
  std::size_t pos = begin;
  if (toks[pos].kind != TokenKind::Identifier) Fault(u, toks[pos], "expected a method name");
  m.name = toks[pos].upper;
  m.nameToken = pos++;
  if (u.methodIndex.count(m.name) || u.constants.count(m.name) || u.variables.count(m.name))
    Fault(u, toks[m.nameToken], "symbol " + std::string(toks[m.nameToken].text) + " is already defined");
  std::uint32_t offset = 4;
  m.offsets["RESULT"] = 0;
  auto declare = [&](const Token& t, std::uint32_t at) {
    if (t.kind != TokenKind::Identifier) Fault(u, t, "expected a variable name");
    if (m.offsets.count(t.upper) && t.upper != "RESULT")
      Fault(u, t, "symbol " + std::string(t.text) + " is already defined");
    m.offsets[t.upper] = at;
  };
  if (toks[pos].Is("(")) {
    ++pos;
    while (!toks[pos].Is(")")) {
      declare(toks[pos], offset);
      offset += 4;
      ++m.parameters;
      ++pos;
      if (toks[pos].Is(",")) {
        ++pos;
      } else if (!toks[pos].Is(")")) {
        Fault(u, toks[pos], "expected \")\"");
      }
    }
    ++pos;
  }
  if (toks[pos].Is(":")) {
    ++pos;
    declare(toks[pos], 0);
    ++pos;
  }
  const std::uint32_t firstLocal = offset;
  if (toks[pos].Is("|")) {
    ++pos;
    while (!toks[pos].EndsStatement()) {
      const Token& name = toks[pos];
      declare(name, offset);
      ++pos;
      std::uint32_t count = 1;
      if (toks[pos].Is("[")) {
        ++pos;
        count = Constant(u, pos, "an array size");
        if (!toks[pos].Is("]")) Fault(u, toks[pos], "expected \"]\"");
        ++pos;
        m.arrays[name.upper] = true;
      }
      offset += 4 * count;
      if (offset > HubBytes) Fault(u, name, "local variables exceed the hub's 32 KB");
      if (toks[pos].Is(",")) {
        ++pos;
      } else if (!toks[pos].EndsStatement()) {
        Fault(u, toks[pos], "expected \",\" or the end of the line");
      }
    }
  }
  if (!toks[pos].EndsStatement()) Fault(u, toks[pos], "expected the end of the line");
  m.localBytes = offset - firstLocal;
  m.bodyBegin = toks[pos].kind == TokenKind::Newline ? pos + 1 : pos;
  m.bodyEnd = end;
  if (isPublic) u.hasPublic = true;
  u.methodIndex[m.name] = static_cast<int>(u.methods.size());
  u.methods.push_back(std::move(m));
}

// The object of its own: its header long, the method and object tables, DAT, the methods' code
// with their strings. Where its children go is the image's to say (Layout).
void Compiler::Build(Unit& u) {
  std::vector<Unit*> units;
  for (auto& p : units_) units.push_back(p.get());
  const std::uint32_t tables = 4 * (1 + static_cast<std::uint32_t>(u.methods.size() + u.instances));
  std::vector<std::uint8_t> blob(tables, 0);
  blob.insert(blob.end(), u.program.dat.begin(), u.program.dat.end());
  const auto methodsAt = static_cast<std::uint32_t>(blob.size());
  const std::vector<std::uint8_t> code = CompileMethods(u, units, methodsAt);
  blob.insert(blob.end(), code.begin(), code.end());
  while (blob.size() % 4) blob.push_back(0);
  const auto own = static_cast<std::uint32_t>(blob.size());
  const std::string file = NameOf(u.path.filename());
  u.regions.push_back({0, tables, file + " header and tables"});
  u.regions.push_back({tables, methodsAt, file + " DAT"});
  for (std::size_t m = 0; m < u.methods.size(); ++m) {
    const std::uint32_t end = m + 1 < u.methods.size() ? u.methodOffsets[m + 1] : own;
    u.regions.push_back({u.methodOffsets[m], end, file + " method " + u.methods[m].name});
  }
  for (std::size_t m = 0; m < u.methods.size(); ++m) {
    Put16(blob, 4 + 4 * m, u.methodOffsets[m]);
    Put16(blob, 6 + 4 * m, u.methods[m].localBytes);
  }
  std::uint32_t var = u.ownVarBytes;
  for (const ObjectRef& r : u.objects) {
    const Unit& child = *units[static_cast<std::size_t>(r.unit)];
    for (int k = 0; k < r.count; ++k) {
      const std::size_t entry = 4 * (1 + u.methods.size() + static_cast<std::size_t>(r.first + k));
      Put16(blob, entry + 2, var);
      var += child.varBytes;
    }
  }
  u.varBytes = var;
  Put16(blob, 0, own);
  blob[2] = static_cast<std::uint8_t>(u.methods.size() + 1);
  blob[3] = static_cast<std::uint8_t>(u.instances);
  u.blob = std::move(blob);
}

// Every object once, where the last of its copies would be if each object carried its children
// after it; the object tables point to that one. The object
// tables then hold each child's distance from its parent, which may run backwards.
std::vector<std::uint8_t> Compiler::Layout(int top, std::vector<Region>& regions) {
  std::vector<std::uint8_t> image;
  std::map<int, std::uint32_t> at;
  std::vector<int> order;
  // Each object followed by its distinct children's objects, nested; of the copies of one object
  // only the last stays.
  std::vector<int> nested;
  auto walk = [&](auto& self, int unit, int depth) -> void {
    nested.push_back(unit);
    if (depth > MaxNesting) return;
    std::vector<int> seen;
    for (const ObjectRef& r : units_[static_cast<std::size_t>(unit)]->objects) {
      if (std::find(seen.begin(), seen.end(), r.unit) != seen.end()) continue;
      seen.push_back(r.unit);
      self(self, r.unit, depth + 1);
    }
  };
  walk(walk, top, 0);
  std::vector<int> queue;
  for (std::size_t i = 0; i < nested.size(); ++i)
    if (i == 0 || std::find(nested.begin() + static_cast<std::ptrdiff_t>(i) + 1, nested.end(), nested[i]) ==
                      nested.end())
      queue.push_back(nested[i]);
  for (const int unit : queue) {
    if (at.count(unit)) continue;
    Unit& u = *units_[static_cast<std::size_t>(unit)];
    const auto here = static_cast<std::uint32_t>(image.size());
    at[unit] = here;
    order.push_back(unit);
    image.insert(image.end(), u.blob.begin(), u.blob.end());
    for (const Region& g : u.regions) regions.push_back({g.begin + here, g.end + here, g.what});
  }
  for (int unit : order) {
    const Unit& u = *units_[static_cast<std::size_t>(unit)];
    for (const ObjectRef& r : u.objects)
      for (int k = 0; k < r.count; ++k) {
        const std::size_t entry =
            at[unit] + 4 * (1 + u.methods.size() + static_cast<std::size_t>(r.first + k));
        Put16(image, entry, (at[r.unit] - at[unit]) & 0xFFFFu);
      }
  }
  return image;
}

Image Compiler::Run(const std::filesystem::path& top) {
  const int index = Load(top, nullptr, nullptr, 0);
  Unit& u = *units_[static_cast<std::size_t>(index)];
  std::vector<Region> regions;
  const std::vector<std::uint8_t> objects = Layout(index, regions);
  if (!u.hasPublic)
    throw CompileFault{pasm::Diagnostic{u.fileName, 1, 1, "the top object has no PUB method"}};
  Image image;
  const std::uint32_t size = 16 + static_cast<std::uint32_t>(objects.size());
  const std::uint32_t vbase = size;
  const std::uint32_t dbase = vbase + u.varBytes + 8;
  const Method& first = u.methods[0];
  const std::uint32_t dcurr = dbase + 4 + 4 * static_cast<std::uint32_t>(first.parameters) + first.localBytes;
  if (dcurr > HubBytes)
    throw CompileFault{pasm::Diagnostic{
        u.fileName, 1, 1,
        "the program is " + std::to_string(size) + " bytes with " + std::to_string(u.varBytes) +
            " bytes of variables, more than the " + std::to_string(HubBytes) + " bytes of hub RAM"}};
  // _STACK and _FREE ask for longs that must stay free above the variables.
  const auto wanted = [&](const char* name) -> std::uint64_t {
    auto it = u.program.constants.find(name);
    return it == u.program.constants.end() ? 0 : it->second;
  };
  const std::uint64_t asked = wanted("_STACK") + wanted("_FREE");
  const std::uint32_t left = (HubBytes - (dbase - 8 + 8)) / 4;
  if (asked > left)
    throw CompileFault{pasm::Diagnostic{u.fileName, 1, 1,
                                        "stack space short: _STACK and _FREE ask for " +
                                            std::to_string(asked) + " longs, the program leaves " +
                                            std::to_string(left)}};
  pasm::ImageClock clock{12'000'000, 0x00};
  if (u.program.constants.count("_CLKMODE")) clock = pasm::ClockOf(u.program);
  image.binary.assign(16, 0);
  for (int i = 0; i < 4; ++i)
    image.binary[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(clock.frequency >> (8 * i));
  image.binary[4] = clock.mode;
  Put16(image.binary, 6, 0x0010);
  Put16(image.binary, 8, vbase);
  Put16(image.binary, 10, dbase);
  Put16(image.binary, 12, 0x0010 + u.methodOffsets[0]);
  Put16(image.binary, 14, dcurr);
  image.binary.insert(image.binary.end(), objects.begin(), objects.end());
  image.regions.push_back({0, 16, "image header"});
  for (const Region& g : regions) image.regions.push_back({g.begin + 16, g.end + 16, g.what});
  // The boot loader sums the whole hub to zero: the image, and the two stack marks below dbase.
  unsigned sum = 0xEC;
  for (std::uint8_t b : image.binary) sum += b;
  image.binary[5] = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
  image.clockFrequency = clock.frequency;
  image.clockMode = clock.mode;
  image.vbase = static_cast<std::uint16_t>(vbase);
  image.dbase = static_cast<std::uint16_t>(dbase);
  image.pcurr = static_cast<std::uint16_t>(0x0010 + u.methodOffsets[0]);
  image.dcurr = static_cast<std::uint16_t>(dcurr);
  image.objects = static_cast<int>(units_.size());
  return image;
}

}  // namespace

CompileResult CompileFile(const std::filesystem::path& top, const CompileOptions& options) {
  try {
    return Compiler(options).Run(top);
  } catch (const CompileFault& fault) {
    return Failure{fault.diagnostic};
  }
}

CompileResult CompileText(std::string_view bytes, const std::filesystem::path& path,
                          const CompileOptions& options) {
  try {
    return Compiler(options, std::string(bytes)).Run(path);
  } catch (const CompileFault& fault) {
    return Failure{fault.diagnostic};
  }
}

std::string Image::Place(std::uint32_t offset) const {
  std::string found = "past the objects";
  for (const Region& g : regions)
    if (offset >= g.begin && offset < g.end) found = g.what;
  return found;
}

std::vector<std::uint8_t> EepromImage(const std::vector<std::uint8_t>& binary) {
  std::vector<std::uint8_t> eeprom(HubBytes, 0);
  std::copy(binary.begin(),
            binary.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(binary.size(), eeprom.size())),
            eeprom.begin());
  const std::uint32_t dbase = binary.size() >= 12 ? (binary[10] | binary[11] << 8) : 0;
  const std::uint8_t mark[4] = {0xFF, 0xFF, 0xF9, 0xFF};
  if (dbase >= 8 && dbase <= eeprom.size())
    for (std::uint32_t k = 0; k < 8; ++k) eeprom[dbase - 8 + k] = mark[k % 4];
  return eeprom;
}

std::vector<std::uint8_t> EepromImage(const Image& image) { return EepromImage(image.binary); }

}  // namespace virk::spinc
