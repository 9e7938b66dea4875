#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace virk {

enum class LinkMode { Normal, Cdc };

// The rate every line opens at, and the one a faster line falls back to.
inline constexpr int StandardLineRate = 115200;

// Stop bits a byte on the line carries: the kernel's line has two, a load's one.
enum class StopBits { One = 1, Two = 2 };

// The modem control lines a port drives; a board's reset circuit hangs on one of them.
enum class ModemLine { Dtr, Rts };
enum class LineLevel { Off, On };
// Which lines pulse a board's reset: DTR, as the usual adapters wire it, or RTS beside it.
enum class ResetLines { Dtr, DtrAndRts };

enum class SerialOpenError {
  NotFound,          // no such device
  Busy,              // held by another program
  PermissionDenied,  // exists, but the user may not open it
  Other,
};

// One open serial line. Reads and writes block for at most the line's time-outs.
class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  // Bytes waiting in the input queue; 0 when the query fails.
  virtual int BytesWaiting() = 0;
  // True only when every byte was written.
  virtual bool Write(const std::uint8_t* data, std::size_t count) = 0;
  // Reads up to count bytes; bytes that do not come leave the buffer as it was.
  // Returns how many came (callers of the protocol ignore it).
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t count) = 0;
  // True once the device has gone away (hang-up, I/O error).
  virtual bool Lost() const = 0;

  // Blocks until input comes that was not waiting before, or ms pass (0 only
  // looks), and adds it to what BytesWaiting counts. True when some came. A device
  // that has all its input at once has nothing to wait for.
  virtual bool WaitForInput(int ms) {
    (void)ms;
    return false;
  }
  // A descriptor that polls readable while input has come that WaitForInput has
  // not taken yet, for event loops to watch; -1 when there is none.
  virtual int ReadyDescriptor() const { return -1; }
  // True when the last write gave up because the line took no bytes within its time-out.
  virtual bool WriteTimedOut() const { return false; }
  // Sets both directions of the line to `baud` (bits a second) at once; bytes still on their
  // way out go at the new rate, so the caller lets them go first. False where the device
  // cannot take the rate: the one in force stays.
  [[nodiscard]] virtual bool SetLineRate(int baud) { return baud == StandardLineRate; }
  // Sets the stop bits of both directions at once, as SetLineRate does the rate. False where the
  // device cannot: it keeps the two every line opens with.
  [[nodiscard]] virtual bool SetStopBits(StopBits stopBits) { return stopBits == StopBits::Two; }
  // Sets a modem control line. False where the device has none (a pseudo-terminal).
  [[nodiscard]] virtual bool SetModemLine(ModemLine line, LineLevel level) {
    (void)line;
    (void)level;
    return false;
  }
};

using SerialOpenResult = Result<std::unique_ptr<SerialDevice>, SerialOpenError>;

class SerialPortFactory {
 public:
  virtual ~SerialPortFactory() = default;
  [[nodiscard]] virtual SerialOpenResult Open(const std::string& path, LinkMode mode) = 0;
  // The serial devices there are now, for the user to pick from; none where the
  // platform cannot tell.
  [[nodiscard]] virtual std::vector<std::string> FoundPorts() { return {}; }
};

}  // namespace virk
