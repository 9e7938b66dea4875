#pragma once

#include <string>

#include "base/result.h"
#include "core/pin_record.h"
#include "viewers/vcd.h"

namespace virk {

struct Session;

// The simulated board's pin record as it stands, read through the board's control channel.
[[nodiscard]] Result<PinRecord, std::string> FetchPinRecord(Session& s);
// Names for the pins from the loaded source's constants.
[[nodiscard]] PinNames SourcePinNames(const Session& s);
// The record as a Value Change Dump in `path`, written whole or not at all.
[[nodiscard]] Result<void, std::string> WriteVcdFile(Session& s, const std::string& path);

}  // namespace virk
