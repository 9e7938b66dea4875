#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "core/pin_record.h"

namespace virk {

// A pin record as the board's control channel sends it, one line each:
//   record FREQUENCY START END DROPPED COUNT     (decimal)
//   levels INPUTS OUT0 DIR0 ... OUT7 DIR7          (8 hexadecimal digits each)
//   CLOCK COG OUT DIR                              (COG -1: the outside's levels, in OUT)
[[nodiscard]] std::vector<std::string> PinRecordLines(const PinRecord& record);
// The first two of them, and the line of one change.
[[nodiscard]] std::vector<std::string> PinRecordHead(const PinRecord& record);
[[nodiscard]] std::string PinChangeLine(const PinChange& change);
// Reads them back; the failure names the first line that does not read.
[[nodiscard]] Result<PinRecord, std::string> ReadPinRecordLines(const std::vector<std::string>& lines);

}  // namespace virk
