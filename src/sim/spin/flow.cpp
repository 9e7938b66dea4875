// Call frames, calls, returns and aborts; conditional jumps, CASE and LOOKUP/LOOKDOWN.
//
// A frame is four words below a method's RESULT long (dbase): the caller's pbase with two flags
// in its low bits (bit 0: the caller drops the result, bit 1: the frame catches aborts), vbase,
// dbase and the return address. Until its call happens the last word links to the frame pushed
// before it.
#include <algorithm>
#include <cstdlib>

#include "sim/spin/cost.h"
#include "sim/spin/interpreter.h"

namespace virk::sim::spin {

namespace {

constexpr std::uint32_t DropResult = 1;
constexpr std::uint32_t CatchAbort = 2;
// An abort that finds no catching frame in this many frames runs through garbage: it stops there.
constexpr int MostFrames = 0x8000 / 12;

std::int32_t Signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }

bool Within(std::uint32_t v, std::uint32_t a, std::uint32_t b) {
  return Signed(v) >= std::min(Signed(a), Signed(b)) && Signed(v) <= std::max(Signed(a), Signed(b));
}

}  // namespace

void Interpreter::PushFrame(std::uint32_t flags) {
  Write(dcurr_, HubWidth::Word, pbase_ | (flags & 3u));
  Write(dcurr_ + 2, HubWidth::Word, vbase_);
  Write(dcurr_ + 4, HubWidth::Word, dbase_);
  Write(dcurr_ + 6, HubWidth::Word, dcall_);
  dcall_ = dcurr_;
  dcurr_ = (dcurr_ + 8) & 0xFFFFu;
  Push(0);  // RESULT
}

// $05 method, $06 object method, $07 object method with the object's index on the stack.
void Interpreter::Call(std::uint32_t op) {
  std::uint32_t method = Fetch();
  if (op != 0x05) {
    std::uint32_t object = method;
    method = Fetch();
    if (op == 0x07) object += Pop();
    // The object table entry: the child's code offset from ours, its variables' offset from ours.
    Work(cost::ObjectEntry);
    const std::uint32_t entry = Read(pbase_ + 4 * object, HubWidth::Long);
    pbase_ = (pbase_ + (entry & 0xFFFFu)) & 0xFFFFu;
    vbase_ = (vbase_ + (entry >> 16)) & 0xFFFFu;
  }
  const std::uint32_t frame = dcall_;
  dcall_ = Read(frame + 6, HubWidth::Word);
  Write(frame + 6, HubWidth::Word, pcurr_);
  // The method table entry: the code's offset from pbase, the size of the locals.
  const std::uint32_t entry = Read(pbase_ + 4 * method, HubWidth::Long);
  dbase_ = (frame + 8) & 0xFFFFu;
  pcurr_ = (pbase_ + (entry & 0xFFFFu)) & 0xFFFFu;
  dcurr_ = (dcurr_ + (entry >> 16)) & 0xFFFFu;
  Work(cost::Enter);
}

void Interpreter::Return(std::uint32_t value) {
  const std::uint32_t frame = (dbase_ - 8) & 0xFFFFu;
  const std::uint32_t first = Read(frame, HubWidth::Word);
  pbase_ = first & ~3u;
  vbase_ = Read(frame + 2, HubWidth::Word);
  dbase_ = Read(frame + 4, HubWidth::Word);
  pcurr_ = Read(frame + 6, HubWidth::Word);
  dcurr_ = frame;
  if ((first & DropResult) == 0) Push(value);
  if (pcurr_ == StopAddress) {
    // The frame below a cog's first method: the ROM code it returns to stops the cog.
    const HubAnswer id = Hub(HubOp::CogId, 0);
    (void)Hub(HubOp::CogStop, id.value);
  }
}

void Interpreter::Abort(std::uint32_t value) {
  for (int i = 0; i < MostFrames; ++i) {
    const std::uint32_t first = Read((dbase_ - 8) & 0xFFFFu, HubWidth::Word);
    if (first & CatchAbort) break;
    const std::uint32_t frame = (dbase_ - 8) & 0xFFFFu;
    dbase_ = Read(frame + 4, HubWidth::Word);
    Work(cost::Stack);
  }
  Return(value);
}

// $08 TJZ (REPEAT n), $09 DJNZ, $0A JZ, $0B JNZ.
void Interpreter::Conditional(std::uint32_t op) {
  const std::int32_t offset = FetchSignedOffset();
  Work(cost::Condition);
  std::uint32_t v = Pop();
  bool jump = false;
  switch (op) {
    case 0x08:
      jump = v == 0;
      if (!jump) {
        Work(cost::Condition);
        Push(v);
      }
      break;
    case 0x09:
      jump = --v != 0;
      if (jump) {
        Work(cost::Condition);
        Push(v);
      }
      break;
    case 0x0A:
      jump = v == 0;
      break;
    default:
      jump = v != 0;
      break;
  }
  Work(cost::ConditionalJump);
  if (jump) pcurr_ = (pcurr_ + static_cast<std::uint32_t>(offset)) & 0xFFFFu;
}

// The stack holds the end address (from pbase) under the value cased on. $0C leaves the CASE,
// $0D jumps to a branch on a value, $0E on a range given either way round.
void Interpreter::Case(std::uint32_t op) {
  if (op == 0x0C) {
    (void)Pop();
    pcurr_ = (pbase_ + Pop()) & 0xFFFFu;
    return;
  }
  const std::int32_t offset = FetchSignedOffset();
  bool match = false;
  Work(cost::CaseRead);
  if (op == 0x0D) {
    const std::uint32_t v = Pop();
    Work(cost::CaseRead);
    match = v == Read(dcurr_ - 4, HubWidth::Long);
  } else {
    const std::uint32_t high = Pop();
    const std::uint32_t low = Pop();
    Work(cost::CaseRead);
    match = Within(Read(dcurr_ - 4, HubWidth::Long), low, high);
  }
  Work(cost::CaseJump);
  if (match) pcurr_ = (pcurr_ + static_cast<std::uint32_t>(offset)) & 0xFFFFu;
}

// The stack holds a running index (starting at the list's base, 1 or 0), the end address (from
// pbase) and the value looked for. $10/$12 look up a value or a range, $11/$13 look down; a hit
// leaves the answer in place of the three and jumps to the end. $0F: no hit, the answer is 0.
void Interpreter::Lookup(std::uint32_t op) {
  if (op == 0x0F) {
    dcurr_ = (dcurr_ - 12) & 0xFFFFu;
    Push(0);
    return;
  }
  std::uint32_t high = Pop();
  std::uint32_t low = high;
  if (op >= 0x12) low = Pop();
  const std::uint32_t indexAt = dcurr_ - 12;
  Work(cost::LookRead);
  const std::uint32_t index = Read(indexAt, HubWidth::Long);
  Work(cost::LookRead);
  const std::uint32_t target = Read(dcurr_ - 4, HubWidth::Long);
  const bool down = (op & 1u) != 0;
  const std::uint32_t span =
      static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(Signed(high)) - Signed(low)));
  bool hit = false;
  std::uint32_t answer = 0;
  if (down) {
    hit = Within(target, low, high);
    answer = index + (Signed(target) >= Signed(low) ? target - low : low - target);
  } else {
    const std::int64_t past = std::int64_t{Signed(target)} - Signed(index);
    hit = past >= 0 && past <= static_cast<std::int64_t>(span);
    const std::uint32_t step = target - index;
    answer = Signed(high) >= Signed(low) ? low + step : low - step;
  }
  if (!hit) {
    Work(cost::LookMiss);
    Write(indexAt, HubWidth::Long, index + span + 1);
    return;
  }
  Work(cost::LookHit);
  const std::uint32_t end = Read(dcurr_ - 8, HubWidth::Long);
  dcurr_ = (dcurr_ - 12) & 0xFFFFu;
  Work(cost::LookHit);
  Push(answer);
  pcurr_ = (pbase_ + end) & 0xFFFFu;
  Work(cost::LookJump);
}

}  // namespace virk::sim::spin
