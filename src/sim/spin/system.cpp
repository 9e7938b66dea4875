// Cogs, locks, waits, CLKSET; strings, fills and moves.
//
// Hub operations and waits are the cog's own: a hub operation goes to the hub in the cog's
// window, and a wait is the cog's WAITCNT/WAITPEQ/WAITPNE/WAITVID instruction, so a Spin cog
// blocks and wakes exactly as a PASM cog does.
#include <algorithm>

#include "sim/spin/cost.h"
#include "sim/spin/interpreter.h"

namespace virk::sim::spin {

namespace {

// Two scratch registers of the interpreter that its wait instructions name.
constexpr std::uint32_t WaitD = 0x1E0;
constexpr std::uint32_t WaitS = 0x1E1;
constexpr std::uint32_t Waitpeq = 0b111100;
constexpr std::uint32_t Waitpne = 0b111101;
constexpr std::uint32_t Waitcnt = 0b111110;
constexpr std::uint32_t Waitvid = 0b111111;
constexpr std::uint32_t True = 0xFFFFFFFFu;
// Fills, moves and string scans touch at most the 64 KB the hub decodes; longer counts would
// only go round the same memory again.
constexpr std::uint32_t MostElements = 0x10000;
// The stack frame a new Spin cog returns to: it stops the cog.
constexpr std::uint32_t StopFrame = 0xFFF9FFFFu;

std::uint32_t Bytes(HubWidth width) { return 1u << static_cast<std::uint32_t>(width); }

}  // namespace

// Each pops its operands, then goes to the hub after cost::System instructions.
void Interpreter::System(std::uint32_t op) {
  // In $28..$2F, bit 2 clear pushes the hub's answer.
  const bool push = (op & 0x04u) == 0;
  switch (op) {
    case 0x20: {  // CLKSET(mode, frequency): both land in the header longs first
      const std::uint32_t frequency = Pop();
      const std::uint32_t mode = Pop();
      Write(0, HubWidth::Long, frequency);
      Write(4, HubWidth::Byte, mode);
      Work(cost::System);
      (void)Hub(HubOp::ClkSet, mode & 0xFFu);
      break;
    }
    case 0x21: {
      const std::uint32_t id = Pop();
      Work(cost::System);
      (void)Hub(HubOp::CogStop, id);
      break;
    }
    case 0x22: {
      const std::uint32_t id = Pop();
      Work(cost::System);
      (void)Hub(HubOp::LockRet, id);
      break;
    }
    case 0x23:
      Wait(Waitcnt, Pop(), 0);
      break;
    case 0x27: {
      const std::uint32_t pixels = Pop();
      const std::uint32_t colors = Pop();
      Wait(Waitvid, colors, pixels);
      break;
    }
    case 0x28:
    case 0x2C: {
      const std::uint32_t par = Pop();
      const std::uint32_t code = Pop();
      const std::uint32_t id = Pop();
      Work(cost::System);
      const HubAnswer a = Hub(HubOp::CogInit, (par & 0xFFFCu) << 16 | (code & 0xFFFCu) << 2 | (id & 15u));
      if (push) Push(a.carry ? True : a.value);
      break;
    }
    case 0x29:
    case 0x2D: {
      Work(cost::System);
      const HubAnswer a = Hub(HubOp::LockNew, 0);
      if (push) Push(a.carry ? True : a.value);
      break;
    }
    case 0x2A:
    case 0x2E:
    case 0x2B:
    case 0x2F: {
      const bool set = (op & 1u) == 0;
      const std::uint32_t id = Pop();
      Work(cost::System);
      const HubAnswer a = Hub(set ? HubOp::LockSet : HubOp::LockClr, id);
      if (push) Push(a.carry ? True : 0u);
      break;
    }
    default:
      break;
  }
}

// $15, before a COGINIT of a Spin method: takes the parameters, the method (number in the low
// byte, parameter count in the next) and the new stack, sets that stack up as the method's, and
// leaves the three COGINIT values in their place: "any free cog" (the caller may overwrite it),
// the interpreter's address and PAR. The new cog reads its pbase .. dcurr from PAR + 2.
void Interpreter::PrepareCog() {
  const std::uint32_t stack = Pop() & 0xFFFCu;
  const std::uint32_t ident = Pop();
  const std::uint32_t method = ident & 0xFFu;
  const std::uint32_t count = (ident >> 8) & 0xFFu;
  const std::uint32_t entry = Read(pbase_ + 4 * method, HubWidth::Long);
  Work(cost::Launcher);
  Write(stack, HubWidth::Long, StopFrame);
  Write(stack + 4, HubWidth::Long, StopFrame);
  const std::uint32_t dbase = stack + 8;
  Write(dbase, HubWidth::Long, 0);
  for (std::uint32_t i = count; i-- > 0;) Write(dbase + 4 + 4 * i, HubWidth::Long, Pop());
  const std::uint32_t dcurr = (dbase + 4 + 4 * count + (entry >> 16)) & 0xFFFCu;
  const std::uint32_t par = dcurr;
  Write(par + 2, HubWidth::Word, pbase_);
  Write(par + 4, HubWidth::Word, vbase_);
  Write(par + 6, HubWidth::Word, dbase);
  Write(par + 8, HubWidth::Word, pbase_ + (entry & 0xFFFFu));
  Write(par + 10, HubWidth::Word, dcurr);
  Push(True);
  Push(InterpreterAddress);
  Push(par);
}

// WAITPEQ/WAITPNE(state, mask, port): the chip has port A only.
void Interpreter::WaitPins(std::uint32_t op) {
  (void)Pop();
  const std::uint32_t mask = Pop();
  const std::uint32_t state = Pop();
  Wait(op == 0x1B ? Waitpeq : Waitpne, state, mask);
}

void Interpreter::Wait(std::uint32_t opcode, std::uint32_t d, std::uint32_t s) {
  cog_.ram[WaitD] = d;
  cog_.ram[WaitS] = s;
  // WAITCNT writes D + S back by default; the interpreter does not use it again.
  const std::uint32_t zcri = opcode == Waitcnt ? 0b0010u : 0b0000u;
  cog_.pc = 0;
  cog_.Execute(opcode << 26 | zcri << 22 | 0xFu << 18 | WaitD << 9 | WaitS);
  cog_.pc = 0;
  if (opcode == Waitcnt) waitcntEnd_ = cog_.time;
  Work(cost::WaitEnd);
}

// BYTEFILL/WORDFILL/LONGFILL(address, value, count).
void Interpreter::Fill(std::uint32_t op) {
  const auto width = static_cast<HubWidth>(op - 0x18);
  const std::uint32_t count = std::min(Pop(), MostElements);
  if (count == 0) {
    // The other two operands are dropped unread.
    dcurr_ = (dcurr_ - 8) & 0xFFFFu;
    Work(cost::NoElements);
    return;
  }
  Work(cost::FillSetup);
  const std::uint32_t value = Pop();
  Work(cost::Stack);
  const std::uint32_t address = Pop();
  for (std::uint32_t i = 0; i < count; ++i) {
    Work(cost::FillElement);
    Write(address + i * Bytes(width), width, value);
  }
}

// BYTEMOVE/WORDMOVE/LONGMOVE(destination, source, count): overlapping areas copy as if through a
// buffer, whichever way they overlap.
void Interpreter::Move(std::uint32_t op) {
  const auto width = static_cast<HubWidth>(op - 0x1C);
  const std::uint32_t count = std::min(Pop(), MostElements);
  if (count == 0) {
    dcurr_ = (dcurr_ - 8) & 0xFFFFu;
    Work(cost::NoElements);
    return;
  }
  Work(cost::MoveSetup);
  const std::uint32_t source = Pop();
  Work(cost::MoveSetup);
  const std::uint32_t destination = Pop();
  const std::uint32_t size = Bytes(width);
  const bool backwards = destination > source;
  for (std::uint32_t n = 0; n < count; ++n) {
    const std::uint32_t i = backwards ? count - 1 - n : n;
    Write(destination + i * size, width, Read(source + i * size, width));
  }
}

void Interpreter::StringSize() {
  const std::uint32_t address = Pop();
  std::uint32_t n = 0;
  while (n < MostElements) {
    Work(cost::ScanElement);
    if (Read(address + n, HubWidth::Byte) == 0) break;
    ++n;
  }
  Push(n);
}

void Interpreter::StringCompare() {
  const std::uint32_t b = Pop();
  const std::uint32_t a = Pop();
  bool equal = true;
  for (std::uint32_t i = 0; i < MostElements; ++i) {
    Work(cost::CompareElement);
    const std::uint32_t x = Read(a + i, HubWidth::Byte);
    Work(cost::CompareElement);
    const std::uint32_t y = Read(b + i, HubWidth::Byte);
    if (x != y) {
      equal = false;
      break;
    }
    if (x == 0) break;
  }
  Work(equal ? cost::Equal : cost::Differ);
  Push(equal ? True : 0u);
}

}  // namespace virk::sim::spin
