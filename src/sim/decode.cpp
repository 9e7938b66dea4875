#include "sim/decode.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/instruction_table.h"
#include "sim/ops.h"

namespace virk::sim {

namespace {

using enum Operation;

constexpr std::pair<Operation, const ops::Routines*> Handlers[] = {
    {HubMemory, &ops::HubMemory},
    {HubOp, &ops::Hubop},
    {UnusedHub, &ops::UnusedHub},
    {Ror, &ops::Ror},
    {Rol, &ops::Rol},
    {Shr, &ops::Shr},
    {Shl, &ops::Shl},
    {Rcr, &ops::Rcr},
    {Rcl, &ops::Rcl},
    {Sar, &ops::Sar},
    {Rev, &ops::Rev},
    {Mins, &ops::Mins},
    {Maxs, &ops::Maxs},
    {Min, &ops::Min},
    {Max, &ops::Max},
    {Movs, &ops::Movs},
    {Movd, &ops::Movd},
    {Movi, &ops::Movi},
    {Jmpret, &ops::Jmpret},
    {And, &ops::And},
    {Andn, &ops::Andn},
    {Or, &ops::Or},
    {Xor, &ops::Xor},
    {Muxc, &ops::Muxc},
    {Muxnc, &ops::Muxnc},
    {Muxz, &ops::Muxz},
    {Muxnz, &ops::Muxnz},
    {Add, &ops::Add},
    {Sub, &ops::Sub},
    {Addabs, &ops::Addabs},
    {Subabs, &ops::Subabs},
    {Sumc, &ops::Sumc},
    {Sumnc, &ops::Sumnc},
    {Sumz, &ops::Sumz},
    {Sumnz, &ops::Sumnz},
    {Mov, &ops::Mov},
    {Neg, &ops::Neg},
    {Abs, &ops::Abs},
    {Absneg, &ops::Absneg},
    {Negc, &ops::Negc},
    {Negnc, &ops::Negnc},
    {Negz, &ops::Negz},
    {Negnz, &ops::Negnz},
    {Cmps, &ops::Cmps},
    {Cmpsx, &ops::Cmpsx},
    {Addx, &ops::Addx},
    {Subx, &ops::Subx},
    {Adds, &ops::Adds},
    {Subs, &ops::Subs},
    {Addsx, &ops::Addsx},
    {Subsx, &ops::Subsx},
    {Cmpsub, &ops::Cmpsub},
    {Djnz, &ops::Djnz},
    {Tjnz, &ops::Tjnz},
    {Tjz, &ops::Tjz},
    {Waitpeq, &ops::Waitpeq},
    {Waitpne, &ops::Waitpne},
    {Waitcnt, &ops::Waitcnt},
    {Waitvid, &ops::Waitvid},
};

// The routine for the operation and the Z, C, R and I bits of `top`.
ExecFn Handler(Operation operation, std::uint32_t top, CounterWork work) {
  for (const auto& [op, routines] : Handlers)
    if (op == operation) return (*routines)[static_cast<std::size_t>(work)][top & 15u];
  return nullptr;
}

using Table = std::array<ExecFn, 1024>;

Table BuildTable(CounterWork work) {
  Table t{};
  for (std::uint32_t top = 0; top < t.size(); ++top) {
    const InstructionForm& form = DecodeForm(top << 22);
    t[top] = Handler(form.operation, top, work);
    if (t[top] == nullptr) {
      std::fprintf(stderr, "no routine carries out %s\n", std::string(form.mnemonic).c_str());
      std::abort();
    }
  }
  return t;
}

}  // namespace

const ExecFn* DispatchTable(CounterWork work) {
  static const std::array<Table, 2> tables{BuildTable(CounterWork::None), BuildTable(CounterWork::Due)};
  return tables[static_cast<std::size_t>(work)].data();
}

}  // namespace virk::sim
