#pragma once

// The host's side of the chip's boot loader: reset, handshake, image, acknowledgements.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "link/boot_loader.h"
#include "ports/clock.h"
#include "ports/serial_device.h"

namespace virk {

struct Session;

// FallBack: the second stage failed (`why` says how); the plain load through the ROM begins.
enum class LoadStage { Reset, Handshake, Sending, Checksum, Programming, Verifying, Done, FallBack };

// Where a load is: for Sending, the bytes of the image on their way out of `total`.
struct LoadProgress {
  LoadStage stage = LoadStage::Reset;
  std::size_t done = 0;
  std::size_t total = 0;
  std::string why;
};
using ProgressSink = std::function<void(const LoadProgress&)>;

enum class LoadFault {
  BadImage,         // refused before anything was sent
  NoPort,           // no link could be opened
  NoChip,           // nothing answered the handshake
  WrongVersion,     // a chip answered, but not a P8X32A
  ChecksumRefused,  // the chip summed hub RAM and refused it
  EepromNotProgrammed,
  EepromNotVerified,
  NoAcknowledgement,  // the chip went quiet after the image
  PortLost,           // the port went away during the load
  WriteFailed,        // the port did not take the bytes
};

struct LoadError {
  LoadFault fault;
  std::string text;  // for the user
};

// Where the image goes: RAM only, or also the EEPROM (then run or shut down).
enum class LoadTarget { Ram, EepromRun, EepromStop };

[[nodiscard]] boot::Command CommandFor(LoadTarget target);

// Resets the board on `port` and loads `longs` with `command`. `portName` names the port
// in the texts. Every wait goes through `clock`; progress, when given, hears each stage.
[[nodiscard]] Result<void, LoadError> LoadChip(SerialDevice& port, Clock& clock, const std::string& portName,
                                               std::span<const std::uint32_t> longs, boot::Command command,
                                               ResetLines reset, const ProgressSink& progress = {});

// As LoadChip, through the second stage: the ROM's loader loads VIRK's loader (`loader`, its
// compiled .binary), which then takes `image` at the fastest rate the image's clock times and
// the port can set. Any fault or silence of the second stage ends in LoadChip, once; a fault of
// the EEPROM it reports is the load's fault.
[[nodiscard]] Result<void, LoadError> LoadChipFast(SerialDevice& port, Clock& clock,
                                                   const std::string& portName,
                                                   std::span<const std::uint32_t> image,
                                                   std::span<const std::uint8_t> loader,
                                                   boot::Command command, ResetLines reset,
                                                   const ProgressSink& progress = {});

// The second-stage loader of this build, compiled; or why it did not compile.
[[nodiscard]] const Result<std::vector<std::uint8_t>, std::string>& SecondStageBinary();

// The load as the front ends start it: reads and checks the image at `path` (a .binary, or
// an .eeprom of which the part below its variable base is sent), opens the link when none
// is open, and loads through it. A bad image is refused before the port is touched. A port
// that goes away is marked lost, as for the kernel's commands.
[[nodiscard]] Result<void, LoadError> LoadImageIntoChip(Session& s, const std::string& path,
                                                        LoadTarget target, const ProgressSink& progress = {});

// As LoadImageIntoChip for an image in memory; `name` names it in the texts.
[[nodiscard]] Result<void, LoadError> LoadBytesIntoChip(Session& s, std::span<const std::uint8_t> bytes,
                                                        boot::ImageKind kind, const std::string& name,
                                                        LoadTarget target, const ProgressSink& progress = {});

// The line's time for `bytes` bytes at 115200 baud 8N2 (11 bit times a byte), in ms.
[[nodiscard]] std::int64_t WireMs(std::size_t bytes);

}  // namespace virk
