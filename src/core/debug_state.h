#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/colours.h"
#include "core/instruction.h"
#include "ports/desktop.h"

namespace virk {

inline constexpr int CogLongs = 512;
inline constexpr int HubBlockBytes = 512;
inline constexpr int IoBufferBytes = 4096;

// Fixed cog addresses read from the image.
inline constexpr int ParAddress = 496;
inline constexpr int InaAddress = 498;
inline constexpr int DiraAddress = 502;
// The kernel owns 0..11; the user's code starts here.
inline constexpr int ProgramStart = 12;

using CogWords = std::array<std::uint32_t, CogLongs>;

// A word of cog RAM at any address; 0 outside 0..511, since the parser's counter can
// run past the end.
inline std::uint32_t CogWordAt(const CogWords& words, std::int64_t address) {
  return address >= 0 && address < CogLongs ? words[static_cast<std::size_t>(address)] : 0;
}
// The user's word at an address: the saved word wherever the cog holds a breakpoint.
inline std::uint32_t EffectiveWord(const CogWords& cog, const CogWords& saved, std::int64_t address) {
  const std::uint32_t word = CogWordAt(cog, address);
  return word == BreakInstruction ? CogWordAt(saved, address) : word;
}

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

// What the session knows besides the debugger model: the listing's map, the port
// chosen, the source and the marks of the windows.
struct DebugState {
  // Listing map.
  // Listing row of each address, 0 for none. 32 bits wide: a listing can have more
  // rows than a 16-bit entry holds, and a wrapped entry would name the wrong row.
  std::array<std::int32_t, CogLongs> LineMap{};
  std::int32_t CodedCount = 0;

  // Link, source and windows.
  std::int32_t ComNr = 6;
  std::string ComPort;  // a device path chosen by the user; "" means use ComNr
  std::string SourcePath;
  std::string SpinPath;
  WindowHandle IdeWindow = 0;
  Colour DefaultRowColour = DefaultColour;
  std::int32_t ModifiedWarningRow = 0;
  MinimisedState MinimisedMark = MinimisedState::Restored;
  QuitRequest QuitRequested = QuitRequest::None;
};

}  // namespace virk
