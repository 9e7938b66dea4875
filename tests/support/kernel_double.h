#pragma once
// The one debug kernel of the tests. It answers the protocol the way the kernel
// does from a cog image and a hub image of its own ("d", "m", "i"; "b", "l"/"h"/"w"
// change the cog; "r", "s", "e", "p" are only recorded), records every byte it
// receives, sends the reports a test gives it and misbehaves on request.
//
// The line to it is in memory (a SerialDevice that Device() hands out), or the
// master side of a real pseudo-terminal, for the tests of the serial layer and of
// the link over a real line. In memory, the simulator's own kernel on an emulated
// chip can answer in place of the script, so that a test steps real code.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/debug_state.h"
#include "link/protocol.h"
#include "ports/serial_device.h"
#include "support/wire_frames.h"

namespace virk::test {

enum class KernelLine {
  Memory,  // the devices Device() hands out
  Pty,     // a pseudo-terminal; the code under test opens SlavePath() like any port
};

// What answers in place of the script: bytes in, bytes out, and time that passes.
class KernelBackend {
 public:
  virtual ~KernelBackend() = default;
  virtual void Receive(std::span<const std::uint8_t> bytes) = 0;
  // Lets `ms` of the target's time pass (0: only what the bytes received started).
  virtual void Advance(int ms) = 0;
  virtual Bytes TakeOutput() = 0;
};

// The simulator's kernel on a chip whose debugged cog is loaded with `cog`, by cog
// address (at most 496 longs): the kernel's twelve longs take the place of the
// first twelve, and the program starts at 12.
std::unique_ptr<KernelBackend> SimulatedKernel(std::span<const std::uint32_t> cog);

class KernelDouble {
 public:
  // Bytes per second of a 115200-baud line with 8 data bits and 2 stop bits.
  static constexpr int LineBytesPerSecond = 115200 / 11;

  explicit KernelDouble(KernelLine line = KernelLine::Memory);
  // In memory, with the backend answering (nothing: the script does). The line's
  // misbehaviours (reading, vanishing, pieces) still apply, the answers' do not.
  explicit KernelDouble(std::unique_ptr<KernelBackend> backend);
  ~KernelDouble();
  KernelDouble(const KernelDouble&) = delete;
  KernelDouble& operator=(const KernelDouble&) = delete;

  // A device on the in-memory line, as a port opened to this kernel. A new one is
  // an adapter plugged in again: it is not lost. It may outlive the double.
  [[nodiscard]] std::unique_ptr<SerialDevice> Device();
  // The pseudo-terminal's path (KernelLine::Pty).
  [[nodiscard]] const std::string& SlavePath() const;

  // The script's memory. At first cog long a holds 0x10000000 + a and hub byte i
  // holds i * 7 + (i >> 8), so that every answer shows where it came from.
  void SetCog(int address, std::uint32_t value);
  void SetCogImage(const CogWords& words);
  [[nodiscard]] std::uint32_t Cog(int address) const;
  [[nodiscard]] CogWords CogImage() const;
  void SetHub(std::uint32_t address, std::uint8_t value);
  void FillHub(std::uint8_t value);
  [[nodiscard]] std::uint8_t Hub(std::uint32_t address) const;
  // The answer to "i" (0x18 at first); nothing: "i" goes unanswered.
  void SetInfo(std::optional<std::uint32_t> info);

  // Bytes the kernel sends of its own accord (reports, noise), after the others.
  void Send(const Bytes& bytes);
  // In memory: a piece that arrives the next time the debugger finds nothing
  // waiting, as the bytes of a line that came while nobody looked.
  void SendPiece(std::span<const std::uint8_t> piece);
  void Flood(std::size_t bytes);
  // Bytes sent that the debugger has not read yet (in memory) or that have not
  // gone into the pseudo-terminal yet.
  [[nodiscard]] std::size_t Pending() const;
  // Takes back the last `count` of them.
  void TakeBack(std::size_t count);
  // Waits until nothing is pending.
  bool WaitSent(int timeoutMs = 2000);

  // Every byte received, in order.
  [[nodiscard]] Bytes Received() const;
  void ClearReceived();
  bool WaitReceived(std::size_t count, int timeoutMs = 2000);

  // Misbehaviour; each may be changed at any time.
  void SetSilent(bool silent);            // answers nothing
  void SetDumpLength(std::size_t bytes);  // 2048 normally; bytes after those are 0xEE
  void SetHubLength(std::size_t bytes);   // 512 normally
  void SetExtraBytes(std::size_t bytes);  // 0xA5s after each answer
  // False: the kernel takes no bytes. Over a pty the line fills until writes time
  // out; in memory every write times out at once.
  void SetReading(bool reading);
  // Holds the debugger's side of a pty, as a device that takes no bytes does; in
  // memory the same as not reading.
  void StopLine(bool stopped);
  void SetPaced(bool paced);  // a pty's answers come at the line's own speed
  // The device goes away the moment this letter arrives, before any answer.
  void DisappearOn(std::optional<KernelLetter> letter);
  // The device goes away now, as an adapter that is pulled out.
  void Vanish();
  // In memory: the device goes away once nothing is pending any more.
  void SetLostWhenDrained(bool lost);

 private:
  struct Core;
  class Memory;
  class Pty;
  std::shared_ptr<Core> core_;
  std::unique_ptr<Pty> pty_;
};

}  // namespace virk::test
