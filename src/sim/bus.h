#pragma once

#include <cstdint>

namespace virk::sim {

// Access widths of the hub memory instructions, as bits 27..26 of the word encode them.
enum class HubWidth : std::uint8_t { Byte = 0, Word = 1, Long = 2 };

// The bytes an access of `width` takes, and the address it takes them from: the hub decodes 16
// address bits and ignores those below the width.
constexpr std::uint32_t HubWidthBytes(HubWidth width) { return 1u << static_cast<unsigned>(width); }
constexpr std::uint32_t HubAligned(std::uint32_t address, HubWidth width) {
  return address & 0xFFFFu & ~(HubWidthBytes(width) - 1u);
}

// The operations of HUBOP, selected by the low three bits of its source value.
enum class HubOp : std::uint8_t {
  ClkSet = 0,
  CogId = 1,
  CogInit = 2,
  CogStop = 3,
  LockNew = 4,
  LockRet = 5,
  LockSet = 6,
  LockClr = 7,
};

// What the hub hands back to the cog: the value for the destination and the carry.
struct HubAnswer {
  std::uint32_t value = 0;
  bool carry = false;
};

// Everything a cog reaches outside its own RAM goes through this bus: hub memory, the hub's system
// operations and the pins. The cog keeps its own place in time (the system counter it sees); `now`
// arguments tell the hub when an access happens.
class CogBus {
 public:
  virtual ~CogBus() = default;

  // Hub memory access. `address` is a byte address; the hub aligns it to the width.
  // The answer of a write is the old content, as the hub memory reads before it writes.
  virtual HubAnswer HubRead(std::uint32_t address, HubWidth width) = 0;
  virtual HubAnswer HubWrite(std::uint32_t address, HubWidth width, std::uint32_t value) = 0;
  virtual HubAnswer HubOperation(int cog, HubOp op, std::uint32_t value, std::uint64_t now) = 0;
  // The value the hub bus last carried, which an instruction of the unused hub opcodes picks up.
  virtual HubAnswer StaleBus() const = 0;

  // INA: the level of the 32 pins.
  virtual std::uint32_t Pins() const = 0;
  // A cog changed what it drives onto the pins (OUTA, DIRA or a counter output) at `now`.
  virtual void OutputsChanged(int cog, std::uint64_t now) = 0;
  // Whether anything but cog `cog` looks at the pins: another cog, or a line at them.
  virtual bool PinsWatched(int cog) const = 0;
};

}  // namespace virk::sim
