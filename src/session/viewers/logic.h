#pragma once

#include <string>

#include "base/result.h"
#include "core/pin_record.h"
#include "viewers/vcd.h"

namespace virk {

struct Session;

// Why the Logic window and the VCD are not there on a real board.
inline constexpr const char* PinRecordNeedsSimulator =
    "the pins over time are recorded by the simulated board only (--simulate)";

// The simulated board's pin record as it stands, read through the board's control channel.
[[nodiscard]] Result<PinRecord, std::string> FetchPinRecord(Session& s);
// Names for the pins from the loaded source's constants.
[[nodiscard]] PinNames SourcePinNames(const Session& s);
// The record as a Value Change Dump in `path`, written whole or not at all.
[[nodiscard]] Result<void, std::string> WriteVcdFile(Session& s, const std::string& path);

}  // namespace virk
