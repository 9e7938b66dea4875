// The fetch loop, the stack and the dispatch of the bytecodes.
//
// All addresses are 16 bits: code, variables and the stack live in the 64 KB the hub decodes.
#include "sim/spin/interpreter.h"

#include "sim/spin/cost.h"
#include "sim/spin/math.h"

namespace virk::sim::spin {

void Interpreter::Start() {
  const std::uint32_t par = cog_.par;
  pbase_ = Read(par + 2, HubWidth::Word);
  vbase_ = Read(par + 4, HubWidth::Word);
  dbase_ = Read(par + 6, HubWidth::Word);
  pcurr_ = Read(par + 8, HubWidth::Word);
  dcurr_ = Read(par + 10, HubWidth::Word);
  dcall_ = 0;
}

void Interpreter::RunUntil(std::uint64_t until) {
  while (cog_.time < until && cog_.Waiting() != CogWait::Pins && !cog_.stopRequested) {
    // A bytecode starts with its opcode's hub read: it waits while other cogs' hub slots come
    // first. Its further hub accesses, writes among them, follow within the bytecode, after the
    // decoding.
    if (!cog_.StepReady(pcurr_, 4 * cost::Decode)) break;
    const std::uint64_t start = cog_.time;
    Step();
    cog_.RunCounters(cog_.time - start);
  }
}

void Interpreter::Step() {
  const std::uint32_t op = Fetch();
  Work(cost::Decode);
  if (op < 0x40) {
    Lower(op);
  } else if (op < 0x80) {
    VariableOp(op);
  } else if (op < 0xE0) {
    MemoryOp(op);
  } else {
    const auto math = static_cast<MathOp>(op - 0xE0);
    std::uint32_t y = 0;
    if (!IsUnary(math)) {
      y = Pop();
      Work(cost::Stack);
    }
    const std::uint32_t x = Pop();
    Work(Instructions(math));
    Push(Compute(math, x, y));
  }
}

void Interpreter::Lower(std::uint32_t op) {
  switch (op) {
    case 0x00:  // call frames: bit 0 drops the result, bit 1 traps aborts
    case 0x01:
    case 0x02:
    case 0x03:
      PushFrame(op);
      break;
    case 0x04: {
      const std::int32_t offset = FetchSignedOffset();
      pcurr_ = (pcurr_ + static_cast<std::uint32_t>(offset)) & 0xFFFFu;
      Work(cost::Jump);
      break;
    }
    case 0x05:
    case 0x06:
    case 0x07:
      Call(op);
      break;
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0B:
      Conditional(op);
      break;
    case 0x0C:
    case 0x0D:
    case 0x0E:
      Case(op);
      break;
    case 0x0F:
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
      Lookup(op);
      break;
    case 0x14: {  // drops the number of bytes on the top of the stack (QUIT out of a CASE)
      const std::uint32_t bytes = Pop();
      dcurr_ = (dcurr_ - bytes) & 0xFFFFu;
      Work(cost::Stack);
      break;
    }
    case 0x15:
      PrepareCog();
      break;
    case 0x16:
      StringSize();
      break;
    case 0x17:
      StringCompare();
      break;
    case 0x18:
    case 0x19:
    case 0x1A:
      Fill(op);
      break;
    case 0x1B:
    case 0x1F:
      WaitPins(op);
      break;
    case 0x1C:
    case 0x1D:
    case 0x1E:
      Move(op);
      break;
    case 0x24:
    case 0x25:
    case 0x26:
      SpecialOp(op);
      break;
    case 0x30:
      Abort(Read(dbase_, HubWidth::Long));
      break;
    case 0x31:
      Abort(Pop());
      break;
    case 0x32:
      Return(Read(dbase_, HubWidth::Long));
      break;
    case 0x33: {
      // The value goes into RESULT first, where a plain return finds it.
      const std::uint32_t value = Pop();
      Write(dbase_, HubWidth::Long, value);
      Return(value);
      break;
    }
    case 0x34:
      Push(0xFFFFFFFFu);
      break;
    case 0x35:
      Push(0);
      break;
    case 0x36:
      Push(1);
      break;
    case 0x37: {
      // A mask constant: 2 << n, optionally minus one, optionally inverted.
      const std::uint32_t b = Fetch();
      std::uint32_t v = 2u << (b & 31u);
      if (b & 0x20u) v -= 1;
      if (b & 0x40u) v = ~v;
      Work(cost::Mask);
      Push(v);
      break;
    }
    case 0x38:
    case 0x39:
    case 0x3A:
    case 0x3B: {
      std::uint32_t v = 0;
      for (std::uint32_t i = 0; i < op - 0x37; ++i) {
        if (i != 0) Work(cost::ConstantByte);
        v = v << 8 | Fetch();
      }
      Push(v);
      break;
    }
    case 0x3C:  // unused: the interpreter goes on with the next bytecode
      break;
    case 0x3D:
    case 0x3E:
    case 0x3F:
      RegisterOp(op);
      break;
    default:  // $20..$23, $27..$2F
      System(op);
      break;
  }
}

std::uint32_t Interpreter::Fetch() {
  const std::uint32_t b = Read(pcurr_, HubWidth::Byte);
  pcurr_ = (pcurr_ + 1) & 0xFFFFu;
  return b;
}

// Jump offsets: one byte of 7 signed bits, or (bit 7 set) two bytes of 15.
std::int32_t Interpreter::FetchSignedOffset() {
  const std::uint32_t b = Fetch();
  if ((b & 0x80u) == 0) return static_cast<std::int32_t>(b << 25) >> 25;
  const std::uint32_t v = (b & 0x7Fu) << 8 | Fetch();
  return static_cast<std::int32_t>(v << 17) >> 17;
}

// Variable offsets: one byte of 7 bits, or (bit 7 set) two bytes of 15.
std::uint32_t Interpreter::FetchUnsignedOffset() {
  const std::uint32_t b = Fetch();
  if ((b & 0x80u) == 0) return b;
  return (b & 0x7Fu) << 8 | Fetch();
}

std::uint32_t Interpreter::Read(std::uint32_t address, HubWidth width) {
  cog_.time += cog_.HubClocks();
  return cog_.Bus().HubRead(address & 0xFFFFu, width).value;
}

void Interpreter::Write(std::uint32_t address, HubWidth width, std::uint32_t value) {
  cog_.time += cog_.HubClocks();
  (void)cog_.Bus().HubWrite(address & 0xFFFFu, width, value);
}

// A push and a pop are one hub access each; the pointer steps ride in the instructions the
// handlers count around them.
void Interpreter::Push(std::uint32_t value) {
  Write(dcurr_, HubWidth::Long, value);
  dcurr_ = (dcurr_ + 4) & 0xFFFFu;
}

std::uint32_t Interpreter::Pop() {
  dcurr_ = (dcurr_ - 4) & 0xFFFFu;
  return Read(dcurr_, HubWidth::Long);
}

void Interpreter::Work(std::uint32_t instructions) { cog_.time += 4u * instructions; }

HubAnswer Interpreter::Hub(HubOp op, std::uint32_t value) {
  const std::uint32_t clocks = cog_.HubClocks();
  const HubAnswer answer = cog_.Bus().HubOperation(cog_.Id(), op, value, cog_.time + clocks);
  cog_.time += clocks;
  return answer;
}

}  // namespace virk::sim::spin
