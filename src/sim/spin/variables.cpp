// Variable access: compact VAR/local longs ($40..$7F), memory of any size with an optional index
// ($80..$DF), cog registers ($3D..$3F) and SPR[] ($24..$26); and the assignment operators that
// work on any of them.
#include "sim/spin/cost.h"
#include "sim/spin/interpreter.h"
#include "sim/spin/math.h"

namespace virk::sim::spin {

namespace {

constexpr std::uint32_t RegisterBase = 0x1E0;
// Registers of the interpreter that compiled code reads: COGID is the cog's number kept at start,
// and the stack pointer lets COGINIT of a method reach into the stack.
constexpr std::uint32_t CogIdRegister = 0x1E9;
constexpr std::uint32_t StackPointerRegister = 0x1EF;

std::uint32_t FieldMask(std::uint32_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

std::uint32_t ReverseField(std::uint32_t v, std::uint32_t bits) {
  std::uint32_t r = 0;
  for (std::uint32_t i = 0; i < bits; ++i) r |= ((v >> i) & 1u) << (bits - 1 - i);
  return r;
}

std::uint32_t WidthMask(HubWidth width) {
  return width == HubWidth::Byte ? 0xFFu : width == HubWidth::Word ? 0xFFFFu : 0xFFFFFFFFu;
}

}  // namespace

void Interpreter::VariableOp(std::uint32_t op) {
  Target target;
  target.address = ((op & 0x20u) ? dbase_ : vbase_) + (op & 0x1Cu);
  Apply(target, static_cast<Access>(op & 3u));
}

void Interpreter::MemoryOp(std::uint32_t op) {
  Target target;
  target.width = static_cast<HubWidth>((op >> 5) & 3u);
  const bool indexed = (op & 0x10u) != 0;
  std::uint32_t index = 0;
  if (((op >> 2) & 3u) == 0) {
    if (indexed) index = Pop();
    target.address = Pop();
    Work(cost::PoppedAddress);
  } else {
    const std::uint32_t base = ((op >> 2) & 3u) == 1 ? pbase_ : ((op >> 2) & 3u) == 2 ? vbase_ : dbase_;
    target.address = base + FetchUnsignedOffset();
    if (indexed) index = Pop();
    Work(cost::OffsetAddress);
  }
  target.address = (target.address + (index << static_cast<std::uint32_t>(target.width))) & 0xFFFFu;
  Apply(target, static_cast<Access>(op & 3u));
}

// $3F a register, $3D one bit of it (index on the stack), $3E a range of bits (both ends on the
// stack). A range given high to low reads and writes in order; low to high, in reverse.
void Interpreter::RegisterOp(std::uint32_t op) {
  const std::uint32_t b = Fetch();
  Target target;
  target.isRegister = true;
  target.address = RegisterBase + (b & 0x1Fu);
  if (op == 0x3D) {
    Work(cost::Register);
    target.low = Pop() & 31u;
    target.bits = 1;
    target.isField = true;
  } else if (op == 0x3E) {
    Work(cost::Register);
    const std::uint32_t second = Pop() & 31u;
    Work(cost::Stack);
    const std::uint32_t first = Pop() & 31u;
    target.reversed = first < second;
    target.low = target.reversed ? first : second;
    target.bits = (target.reversed ? second - first : first - second) + 1;
    target.isField = true;
  }
  Apply(target, static_cast<Access>((b >> 5) & 3u));
}

void Interpreter::SpecialOp(std::uint32_t op) {
  Target target;
  target.isRegister = true;
  target.address = reg::Par + (Pop() & 15u);
  Apply(target, static_cast<Access>(op - 0x24));
}

void Interpreter::Apply(const Target& target, Access access) {
  if (target.isRegister) {
    switch (access) {
      case Access::Push: {
        Work(cost::RegisterSample);
        const std::uint32_t v = Load(target);
        Work(cost::Register - cost::RegisterSample);
        Push(v);
        break;
      }
      case Access::Pop:
        Work(target.isField ? cost::RegisterField : cost::Register);
        Store(target, Pop());
        Work(cost::RegisterWrite);
        break;
      case Access::Assign:
        Work(cost::Register);
        Assign(target);
        break;
      case Access::Address:  // a register has no hub address: the interpreter pushes its number
        Work(cost::Register);
        Push(target.address);
        break;
    }
    return;
  }
  switch (access) {
    case Access::Push: {
      const std::uint32_t v = Load(target);
      Work(cost::Stack);
      Push(v);
      break;
    }
    case Access::Pop: {
      const std::uint32_t v = Pop();
      Work(cost::Stack);
      Store(target, v);
      break;
    }
    case Access::Assign:
      Assign(target);
      break;
    case Access::Address:
      // The variable is read on the way, as for a push; only its address is kept.
      (void)Load(target);
      Work(cost::Stack);
      Push(target.address);
      break;
  }
}

std::uint32_t Interpreter::Load(const Target& target) {
  if (!target.isRegister) return Read(target.address, target.width);
  std::uint32_t whole = 0;
  if (target.address == StackPointerRegister) {
    whole = dcurr_;
  } else if (target.address == CogIdRegister) {
    whole = static_cast<std::uint32_t>(cog_.Id());
  } else {
    whole = cog_.Source(target.address);  // read as an instruction's source: CNT, INA and PHSx live
  }
  const std::uint32_t v = (whole >> target.low) & FieldMask(target.bits);
  return target.reversed ? ReverseField(v, target.bits) : v;
}

void Interpreter::Store(const Target& target, std::uint32_t value) {
  if (!target.isRegister) {
    Write(target.address, target.width, value);
    return;
  }
  const std::uint32_t mask = FieldMask(target.bits);
  std::uint32_t v = value & mask;
  if (target.reversed) v = ReverseField(v, target.bits);
  const std::uint32_t old = cog_.Peek(target.address);
  cog_.Poke(target.address, (old & ~(mask << target.low)) | (v << target.low));
}

// The variable's value for an assignment operator and its write back: a hub access, or for a
// register a few instructions.
std::uint32_t Interpreter::AssignLoad(const Target& target, std::uint32_t instructions) {
  Work(instructions);
  if (!target.isRegister) return Load(target);
  Work(cost::RegisterRead);
  return Load(target);
}

void Interpreter::AssignStore(const Target& target, std::uint32_t instructions, std::uint32_t value) {
  Work(instructions);
  if (target.isRegister) Work(cost::RegisterStore);
  Store(target, value);
}

// The operator byte: bit 7 pushes the result; $40..$5F apply a math operator (x OP= y, or a unary
// one in place); below $40 the special forms. The chip spends the stack access whether the
// result is pushed or not.
void Interpreter::Assign(const Target& target) {
  const std::uint32_t a = Fetch();
  const bool push = (a & 0x80u) != 0;
  const std::uint32_t code = a & 0x7Fu;
  const std::uint32_t wrap = target.isRegister ? FieldMask(target.bits) : WidthMask(target.width);
  std::uint32_t result = 0;
  std::uint32_t last = cost::AssignWrite;

  if (code & 0x40u) {
    const auto math = static_cast<MathOp>(code & 0x1Fu);
    std::uint32_t y = 0;
    if (!IsUnary(math)) {
      Work(cost::Stack);
      y = Pop();
    }
    const std::uint32_t x = AssignLoad(target, cost::AssignMath);
    result = Compute(math, x, y);
    AssignStore(target, Instructions(math) + 1, result);
    last = cost::AssignResult;
  } else if (code == 0x00) {  // :=, keeping the value
    Work(cost::Stack);
    result = Pop();
    AssignStore(target, cost::AssignWrite, result);
  } else if ((code & 0x7Bu) == 0x02) {
    // REPEAT var FROM a TO b [STEP s]: the step goes towards b; the loop goes on while the
    // variable stays between a and b. The three longs under the top are read whether a step was
    // given or not.
    const std::int32_t offset = FetchSignedOffset();
    const std::uint32_t to = Read(dcurr_ - 4, HubWidth::Long);
    const std::uint32_t from = Read(dcurr_ - 8, HubWidth::Long);
    const std::uint32_t given = Read(dcurr_ - 12, HubWidth::Long);
    const bool stepped = (code & 0x04u) != 0;
    dcurr_ = (dcurr_ - (stepped ? 12u : 8u)) & 0xFFFFu;
    const std::uint32_t step = stepped ? given : 1u;
    const std::uint32_t x = AssignLoad(target, cost::AssignStep);
    const bool up = static_cast<std::int32_t>(to) >= static_cast<std::int32_t>(from);
    const std::uint32_t next = up ? x + step : x - step;
    AssignStore(target, cost::RepeatCheck, next);
    const auto v = static_cast<std::int32_t>(next);
    const auto lo = static_cast<std::int32_t>(up ? from : to);
    const auto hi = static_cast<std::int32_t>(up ? to : from);
    Work(cost::RepeatJump);
    if (v >= lo && v <= hi) pcurr_ = (pcurr_ + static_cast<std::uint32_t>(offset)) & 0xFFFFu;
    return;
  } else {
    const std::uint32_t x = AssignLoad(target, cost::AssignStep);
    switch (code & 0x38u) {
      case 0x08:  // ?x forward, x? reverse ($0C)
        result = Random(x, (code & 0x04u) ? RandomDirection::Reverse : RandomDirection::Forward);
        AssignStore(target, cost::Random, result);
        break;
      case 0x10:  // ~x sign-extends bit 7, ~~x bit 15
        result = (code & 0x04u) ? static_cast<std::uint32_t>(static_cast<std::int16_t>(x))
                                : static_cast<std::uint32_t>(static_cast<std::int8_t>(x));
        AssignStore(target, cost::SignExtend, result);
        break;
      case 0x18:  // x~ post-clear, x~~ post-set
        result = x;
        AssignStore(target, cost::AssignWrite, (code & 0x04u) ? 0xFFFFFFFFu : 0u);
        break;
      case 0x20:  // ++x
        result = (x + 1) & wrap;
        AssignStore(target, cost::AssignWrite, result);
        break;
      case 0x28:  // x++
        result = x;
        AssignStore(target, cost::AssignWrite, (x + 1) & wrap);
        break;
      case 0x30:  // --x
        result = (x - 1) & wrap;
        AssignStore(target, cost::AssignWrite, result);
        break;
      default:  // x--
        result = x;
        AssignStore(target, cost::AssignWrite, (x - 1) & wrap);
        break;
    }
  }
  Work(last);
  if (push) {
    Push(result);
  } else {
    (void)Read(dcurr_, HubWidth::Long);  // the stack's slot is taken all the same, its long kept
  }
}

}  // namespace virk::sim::spin
