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
    {HubMemory, &ops::kHubMemory},
    {HubOp, &ops::kHubOp},
    {UnusedHub, &ops::kUnusedHub},
    {Ror, &ops::kRor},
    {Rol, &ops::kRol},
    {Shr, &ops::kShr},
    {Shl, &ops::kShl},
    {Rcr, &ops::kRcr},
    {Rcl, &ops::kRcl},
    {Sar, &ops::kSar},
    {Rev, &ops::kRev},
    {Mins, &ops::kMins},
    {Maxs, &ops::kMaxs},
    {Min, &ops::kMin},
    {Max, &ops::kMax},
    {Movs, &ops::kMovs},
    {Movd, &ops::kMovd},
    {Movi, &ops::kMovi},
    {Jmpret, &ops::kJmpret},
    {And, &ops::kAnd},
    {Andn, &ops::kAndn},
    {Or, &ops::kOr},
    {Xor, &ops::kXor},
    {Muxc, &ops::kMuxc},
    {Muxnc, &ops::kMuxnc},
    {Muxz, &ops::kMuxz},
    {Muxnz, &ops::kMuxnz},
    {Add, &ops::kAdd},
    {Sub, &ops::kSub},
    {Addabs, &ops::kAddabs},
    {Subabs, &ops::kSubabs},
    {Sumc, &ops::kSumc},
    {Sumnc, &ops::kSumnc},
    {Sumz, &ops::kSumz},
    {Sumnz, &ops::kSumnz},
    {Mov, &ops::kMov},
    {Neg, &ops::kNeg},
    {Abs, &ops::kAbs},
    {Absneg, &ops::kAbsneg},
    {Negc, &ops::kNegc},
    {Negnc, &ops::kNegnc},
    {Negz, &ops::kNegz},
    {Negnz, &ops::kNegnz},
    {Cmps, &ops::kCmps},
    {Cmpsx, &ops::kCmpsx},
    {Addx, &ops::kAddx},
    {Subx, &ops::kSubx},
    {Adds, &ops::kAdds},
    {Subs, &ops::kSubs},
    {Addsx, &ops::kAddsx},
    {Subsx, &ops::kSubsx},
    {Cmpsub, &ops::kCmpsub},
    {Djnz, &ops::kDjnz},
    {Tjnz, &ops::kTjnz},
    {Tjz, &ops::kTjz},
    {Waitpeq, &ops::kWaitpeq},
    {Waitpne, &ops::kWaitpne},
    {Waitcnt, &ops::kWaitcnt},
    {Waitvid, &ops::kWaitvid},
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
