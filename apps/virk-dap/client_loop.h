#pragma once

#include <string>

#include "adapter.h"
#include "platform/headless/headless.h"

namespace virk::dap {

// Makes standard input and output carry the protocol's bytes as they are.
void PrepareClientStreams();
// Writes all of text to standard output; false once the client has stopped reading.
bool WriteToClient(const std::string& text);
// Serves the client until the adapter is finished, the client goes or stops reading:
// its frames as they come, the link's reports as they come while the cog runs, and
// the timer's ticks while there is a link.
void ServeClient(Session& session, Adapter& adapter, SystemClock& clock, const bool& clientReading);

}  // namespace virk::dap
