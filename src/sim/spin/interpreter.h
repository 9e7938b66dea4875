#pragma once

// The Spin interpreter: the program a cog runs after a COGINIT of the ROM address $F004. It is
// written around the cog it runs in (the cog's time, special registers and waits) and reaches hub
// memory only through the cog's bus, so Spin cogs interleave with PASM cogs as on the chip.
//
// The bytecode groups live in their own files:
//   interpreter.cpp  the fetch loop, the stack, the opcode dispatch
//   flow.cpp         call frames, calls, returns and aborts, jumps, CASE, LOOKUP/LOOKDOWN
//   variables.cpp    variable, memory and register access, the assignment operators
//   math.cpp         the math operators (math.h)
//   system.cpp       cogs, locks, waits, CLKSET, strings, fills and moves
// cost.h holds the clock cost of each group.
#include <cstdint>

#include "sim/bus.h"
#include "sim/cog.h"

namespace virk::sim::spin {

// Where the interpreter lives in ROM: a COGINIT of this address starts Spin in the cog.
inline constexpr std::uint32_t InterpreterAddress = 0xF004;
// The return address of the frame below a cog's first method: the ROM code there stops the cog.
inline constexpr std::uint32_t StopAddress = 0xFFF9;
// PAR of cog 0 after boot: the header words pbase .. dcurr follow at $0006.
inline constexpr std::uint32_t BootPar = 0x0004;

class Interpreter final {
 public:
  explicit Interpreter(Cog& cog) : cog_(cog) {}
  // A copy keeps the cog of the original; assigning one takes its registers only, so that a chip
  // can put its interpreters back as they were (Propeller::Restore).
  Interpreter(const Interpreter&) = default;
  Interpreter& operator=(const Interpreter& other) {
    pbase_ = other.pbase_;
    vbase_ = other.vbase_;
    dbase_ = other.dbase_;
    pcurr_ = other.pcurr_;
    dcurr_ = other.dcurr_;
    dcall_ = other.dcall_;
    return *this;
  }

  // Starts as the interpreter does in a fresh cog: pbase, vbase, dbase, pcurr and dcurr are the
  // words at PAR + 2 .. PAR + 10. The cog's registers must already be set up by COGINIT.
  void Start();
  // Runs bytecodes until the next one would start at or after `until`, the cog blocks in
  // WAITPEQ/WAITPNE or the cog stopped or restarted itself.
  void RunUntil(std::uint64_t until);
  // The hub address of the next bytecode.
  std::uint32_t Pcurr() const { return pcurr_; }
  // The clock the last WAITCNT ended at (a wait moves the cog's time on at once).
  std::uint64_t WaitcntEnd() const { return waitcntEnd_; }

 private:
  // A variable an assignment operator works on: hub memory of a size, or a field of bits of a
  // cog register (OUTA[7..0]), whose bits may run in reverse order.
  struct Target {
    bool isRegister = false;
    std::uint32_t address = 0;
    HubWidth width = HubWidth::Long;
    std::uint32_t low = 0;
    std::uint32_t bits = 32;
    bool reversed = false;
    bool isField = false;  // a bit or a range of bits, whose index came from the stack
  };
  enum class Access : std::uint8_t { Push = 0, Pop = 1, Assign = 2, Address = 3 };

  // interpreter.cpp
  void Step();
  void Lower(std::uint32_t op);
  std::uint32_t Fetch();
  std::int32_t FetchSignedOffset();
  std::uint32_t FetchUnsignedOffset();
  std::uint32_t Read(std::uint32_t address, HubWidth width);
  void Write(std::uint32_t address, HubWidth width, std::uint32_t value);
  void Push(std::uint32_t value);
  std::uint32_t Pop();
  void Work(std::uint32_t instructions);
  HubAnswer Hub(HubOp op, std::uint32_t value);

  // flow.cpp
  void PushFrame(std::uint32_t flags);
  void Call(std::uint32_t op);
  void Return(std::uint32_t value);
  void Abort(std::uint32_t value);
  void Conditional(std::uint32_t op);
  void Case(std::uint32_t op);
  void Lookup(std::uint32_t op);

  // variables.cpp
  void VariableOp(std::uint32_t op);
  void MemoryOp(std::uint32_t op);
  void RegisterOp(std::uint32_t op);
  void SpecialOp(std::uint32_t op);
  void Apply(const Target& target, Access access);
  void Assign(const Target& target);
  std::uint32_t AssignLoad(const Target& target, std::uint32_t instructions);
  void AssignStore(const Target& target, std::uint32_t instructions, std::uint32_t value);
  std::uint32_t Load(const Target& target);
  void Store(const Target& target, std::uint32_t value);

  // system.cpp
  void System(std::uint32_t op);
  void PrepareCog();
  void WaitPins(std::uint32_t op);
  void Wait(std::uint32_t opcode, std::uint32_t d, std::uint32_t s);
  void Fill(std::uint32_t op);
  void Move(std::uint32_t op);
  void StringSize();
  void StringCompare();

  Cog& cog_;
  std::uint32_t pbase_ = 0;
  std::uint32_t vbase_ = 0;
  std::uint32_t dbase_ = 0;
  std::uint32_t pcurr_ = 0;
  std::uint32_t dcurr_ = 0;
  // The newest frame pushed for a call that has not happened yet; each such frame keeps the one
  // before it, so that arguments may hold calls of their own.
  std::uint32_t dcall_ = 0;
  std::uint64_t waitcntEnd_ = 0;
};

}  // namespace virk::sim::spin
