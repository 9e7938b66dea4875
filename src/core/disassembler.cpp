#include "core/disassembler.h"

#include <algorithm>
#include <cstdio>

namespace virk {

namespace {

std::string Hex(std::uint32_t value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "$%0*X", digits, value);
  return buffer;
}

std::string RegisterText(std::uint32_t address, const AddressNames& names) {
  if (const std::string_view name = SpecialRegisterName(address); !name.empty()) return std::string(name);
  if (names) {
    if (std::string name = names(address); !name.empty()) return name;
  }
  return Hex(address, 3);
}

// The immediate source of these is a cog address to go to; of every other one a number.
bool JumpsToSource(Operation operation) {
  return operation == Operation::Jmpret || operation == Operation::Djnz || operation == Operation::Tjnz ||
         operation == Operation::Tjz;
}

std::string SourceText(std::uint32_t w, const InstructionForm& form, const AddressNames& names) {
  if (!word::Immediate(w)) return RegisterText(word::Source(w), names);
  if (names && JumpsToSource(form.operation)) {
    if (std::string name = names(word::Source(w)); !name.empty()) return "#" + name;
  }
  return "#" + Hex(word::Source(w), 3);
}

// The alias that spells this word better than its decode row: the hub operations by name. CALL
// needs a label and RET reads as the jump to 0 it is until a JMPRET patches it, so neither is used.
const InstructionForm* AliasFor(std::uint32_t w) {
  const auto aliases = AliasForms();
  const auto alias = std::ranges::find_if(
      aliases, [w](const InstructionForm& f) { return f.operands == Operands::Destination && f.Matches(w); });
  return alias == aliases.end() ? nullptr : &*alias;
}

}  // namespace

Disassembly Disassemble(std::uint32_t w) { return Disassemble(w, AddressNames()); }

Disassembly Disassemble(std::uint32_t w, const AddressNames& names) {
  Disassembly d;
  d.form = &DecodeForm(w);
  if (d.form->operands == Operands::Data) {
    d.mnemonic = "LONG";
    d.operands.push_back(Hex(w, 8));
    return d;
  }
  if (w == 0) {
    d.form = FindMnemonic("NOP");
    d.mnemonic = d.form->mnemonic;
    return d;
  }
  if (const InstructionForm* alias = AliasFor(w)) d.form = alias;
  d.mnemonic = d.form->mnemonic;
  if (word::Condition(w) != ConditionAlways) d.condition = ConditionName(word::Condition(w));
  switch (d.form->operands) {
    case Operands::Both:
      d.operands = {RegisterText(word::Destination(w), names), SourceText(w, *d.form, names)};
      break;
    case Operands::Source:
      d.operands = {SourceText(w, *d.form, names)};
      d.ignored = DestinationField;
      break;
    case Operands::Destination:
      d.operands = {RegisterText(word::Destination(w), names)};
      break;
    case Operands::None:
    case Operands::Call:
    case Operands::Data:
      break;
  }
  if (word::WritesZ(w)) d.effects.push_back(Effect::Wz);
  if (word::WritesC(w)) d.effects.push_back(Effect::Wc);
  const bool r = word::WritesResult(w);
  if (d.form->result == ResultDefault::Writes && !r) d.effects.push_back(Effect::Nr);
  if (d.form->result == ResultDefault::NoWrite && r) d.effects.push_back(Effect::Wr);
  return d;
}

std::string Disassembly::Text() const {
  std::string text;
  if (!condition.empty()) {
    text += condition;
    text += ' ';
  }
  text += mnemonic;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    text += i == 0 ? " " : ", ";
    text += operands[i];
  }
  for (std::size_t i = 0; i < effects.size(); ++i) {
    text += i == 0 ? " " : ", ";
    text += EffectName(effects[i]);
  }
  return text;
}

}  // namespace virk
