#pragma once

#include <cstddef>

#include "sim/control.h"

namespace virk::sim {

// The most changes one pin-record-changes answer carries.
inline constexpr std::size_t PinRecordPage = 20'000;

// The pin record's requests (link/pin_record_lines.h has their lines):
//   pin-record               holds the record as it stands and answers its head: the record and
//                            levels lines, no changes
//   pin-record-changes FIRST COUNT   changes FIRST on of the record held, at most COUNT and at
//                            most PinRecordPage
//   pin-record-limit [CHANGES]   sets the bound (0: no record) and answers it
void AddPinRecordRequests(ControlTable& table);

}  // namespace virk::sim
