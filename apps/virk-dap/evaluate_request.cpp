// Evaluate, for the watch list, hovers and the debug console: what the registers
// window's watch list takes, and constant expressions over those longs and the
// source's constants.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "adapter.h"
#include "asm/expression.h"
#include "asm/lexer.h"
#include "core/debug_state.h"
#include "core/disassembler.h"
#include "core/instruction_table.h"
#include "core/number_text.h"
#include "listing/labels.h"
#include "request_arguments.h"
#include "session/viewers/viewer_commands.h"
#include "viewers/viewers.h"

namespace virk::dap {

namespace {

// Longer texts are no watch or expression a user types.
constexpr std::size_t MaxExpressionBytes = 1024;

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// A long of data (LONG, WORD, BYTE, RES) rather than an instruction, by its row's source text.
bool IsDataRow(std::string_view sourceText) {
  const pasm::LexResult lexed = pasm::Lex(sourceText);
  int words = 0;
  for (const pasm::Token& t : lexed.tokens) {
    if (t.kind != pasm::TokenKind::Identifier) break;
    if (t.upper == "LONG" || t.upper == "WORD" || t.upper == "BYTE" || t.upper == "RES") return true;
    // A label, then the directive or the instruction.
    if (++words == 2) break;
  }
  return false;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

}  // namespace

void Adapter::Evaluate(const Request& request) {
  if (!NeedProgram(request)) return;
  const std::string given = StringArgument(request.arguments, "expression");
  const std::string_view text = Trimmed(given);
  if (text.empty()) {
    Fail(request, "nothing to evaluate");
    return;
  }
  if (text.size() > MaxExpressionBytes) {
    Fail(request, "an expression is at most " + std::to_string(MaxExpressionBytes) + " bytes long");
    return;
  }
  const TargetMirror& mirror = s_.debugger.mirror;

  // The watch list's texts name one long: a label, a register, a hex address.
  std::optional<int> address;
  std::uint32_t value = 0;
  if (!text.starts_with("#")) address = WatchAddress(s_, text);
  if (address) {
    value = EffectiveWord(mirror, *address);
  } else {
    // #n is the number itself, as an immediate source: a label in it is its address.
    const bool immediate = text.starts_with("#");
    const std::string expression(immediate ? Trimmed(text.substr(1)) : text);
    pasm::SymbolTable symbols;
    for (const auto& [name, constant] : constants_)
      symbols[name] = {pasm::SymbolKind::Constant, pasm::Value::Int(constant), 0, name};
    if (!immediate) {
      // Names stand for the longs they name, as the watch list shows them.
      for (std::uint32_t a = FirstSpecialRegister; a < CogLongs; ++a) {
        const std::string name(SpecialRegisterName(a));
        symbols[name] = {pasm::SymbolKind::Constant,
                         pasm::Value::Int(EffectiveWord(mirror, static_cast<int>(a))), 0, name};
      }
    }
    for (const ListingLabel& label : ListingLabels(s_.listing)) {
      const std::uint32_t v =
          immediate ? static_cast<std::uint32_t>(label.address) : EffectiveWord(mirror, label.address);
      symbols[Upper(label.name)] = {pasm::SymbolKind::Label, pasm::Value::Int(v), 0, label.name};
    }
    const pasm::LexResult lexed = pasm::Lex(expression);
    if (!lexed.errors.empty()) {
      Fail(request, "cannot evaluate '" + Quoted(given) + "': " + lexed.errors.front().message);
      return;
    }
    pasm::EvalContext context;
    context.symbols = &symbols;
    context.names = immediate ? pasm::Names::Dat : pasm::Names::Constants;
    std::size_t pos = 0;
    pasm::ExpressionParser parser(lexed.tokens, pos, context);
    const std::optional<pasm::Value> result = parser.Parse();
    if (!result || !lexed.tokens[pos].EndsStatement()) {
      const std::string why =
          result ? "unexpected '" + std::string(lexed.tokens[pos].text) + "'" : parser.Error().message;
      Fail(request, "cannot evaluate '" + Quoted(given) + "': " + why);
      return;
    }
    value = result->bits;
  }

  std::string shown = CogValueText(value);
  Json body = {{"result", ""}, {"variablesReference", 0}, {"type", "long"}};
  if (address) {
    body["type"] = "long $" + HexText(static_cast<std::uint32_t>(*address), 3);
    body["memoryReference"] = CogReference(*address * 4);
    const int row = s_.lineMap.RowOf(*address);
    if (*address >= ProgramStart && *address < static_cast<int>(FirstSpecialRegister) && row != 0 &&
        !IsDataRow(s_.listing.RowText(row, 1)))
      shown += "  " + DisassembleText(value);
  }
  body["result"] = Latin1ToUtf8(shown);
  Respond(request, std::move(body));
}

}  // namespace virk::dap
