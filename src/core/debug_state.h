#pragma once

#include <cstdint>
#include <string>

#include "core/cog_words.h"
#include "core/colours.h"
#include "ports/desktop.h"

namespace virk {

inline constexpr int HubBlockBytes = 512;
inline constexpr int IoBufferBytes = 4096;

// Fixed cog addresses read from the image.
inline constexpr int ParAddress = 496;
inline constexpr int InaAddress = 498;
inline constexpr int DiraAddress = 502;
// The kernel owns 0..11; the user's code starts here.
inline constexpr int ProgramStart = 12;

// The choices the record keeps, with the numbers they have always had.
enum class RunMode : std::int32_t {
  Stopped = 0,
  Running = 1,    // after run, or after a step was sent
  WatchStep = 2,  // running again after the automatic step off a watchpoint
};
enum class StepKind : std::int32_t { Single = 0, Over = 1 };
// Minimised: window 0 was seen minimised and the viewers (and, in auto mode, the
// port) were released.
enum class MinimisedState : std::int32_t { Restored = 0, Minimised = 1 };
enum class QuitRequest : std::int32_t { None = 0, Requested = 1 };
// What last went wrong on the link. Status field 1 tells it until it is mended: a
// lost link by the next open, a line that took no bytes by the next write it takes.
enum class LinkFault { None, NotResponding, Lost };

// What the session knows besides the debugger model and the listing: the port
// chosen and the source.
struct DebugState {
  std::int32_t comNr = 6;
  std::string comPort;  // a device path chosen by the user; "" means use comNr
  std::string sourcePath;
  std::string spinPath;
  WindowHandle ideWindow = 0;  // the IDE window the source was fetched from
};

}  // namespace virk
