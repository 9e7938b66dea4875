#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/colours.h"
#include "core/disassembler.h"
#include "viewers/cogs_table.h"
#include "viewers/profile_table.h"
#include "viewers/viewers.h"

namespace virk {

struct Session;

// Commands 16, 17, 18.
void CommandCogViewer(Session& s);
void CommandHubViewer(Session& s);
void CommandPinViewer(Session& s);

// The simulated board's own views: the Cogs window (View > Cogs). On a real board the command
// is disabled with SimulatedOnlyTip; these say why when called all the same.
inline constexpr const char* SimulatedOnlyTip = "Only a simulated board shows this: File > Simulate...";
// True while the link goes to the session's simulated board.
[[nodiscard]] bool OnSimulatedBoard(const Session& s);
// The simulator's commands enabled on a simulated board, disabled with the tip elsewhere.
void UpdateSimulatorCommands(Session& s);
void CommandCogs(Session& s);
// The Cogs window reads the cogs again; nothing while it is closed.
void RefreshCogsView(Session& s);
// The rows of the Cogs window as the board tells them, or why there are none.
[[nodiscard]] Result<std::vector<CogRow>, std::string> ReadCogs(Session& s);
// Cog `cog`'s 512 longs, read through the board's control channel while the debugged cog is
// stopped (while it runs they would be gone by the time they show).
[[nodiscard]] Result<std::vector<std::uint32_t>, std::string> ReadCogRam(Session& s, int cog);
// A double click on a PASM cog in the Cogs window: its RAM in a viewer, or the "Error" box.
void OpenCogRamViewer(Session& s, int cog);
// The debugged cog's counts since the board started counting or the last reset of them.
[[nodiscard]] Result<CogProfile, std::string> ReadProfile(Session& s);
enum class ProfileAction { Start, Stop, Reset };
[[nodiscard]] Result<void, std::string> SetProfiling(Session& s, ProfileAction action);
// View > Profile: the board counts and the listing shows the counts, or neither.
void CommandProfileColumn(Session& s);
// View > Logic...: the Logic window, on a simulated board.
void CommandLogic(Session& s);
// The listing's profile column reads the counts again; nothing while it is hidden.
void RefreshProfile(Session& s);
// A listing row's profile cell.
[[nodiscard]] std::string ListingProfileText(const Session& s, int row);

// Called from outside the viewers; each does nothing while its window is closed.
void RefreshCogViewer(Session& s);
void ReadHubBlock(Session& s);
void RenderHubViewer(Session& s);
void DrawPins(Session& s, std::uint32_t ina);
// The cog image has changed: the listing's code column, the COG RAM viewer and the
// pins show the new one.
void ShowCogImage(Session& s);
// ShowCogImage and the registers window; an open Main RAM viewer reads its block again.
void RefreshOpenViewers(Session& s);

// Control events of windows 1 and 2, by control number.
void OnViewerControlEvent(Session& s, int control, ViewerEvent eventType);
void LayoutCogViewer(Session& s);
void LayoutHubViewer(Session& s);

// Writes spinPath + "longdata.txt" from the mirror's hub block; "done" in the address field
// when every byte went out, the field unchanged otherwise.
void SaveLongData(Session& s);

// ReadHubBlock with its outcome, for callers that report it themselves.
enum class HubRead { NoLink, Read, Short };
[[nodiscard]] HubRead ReadHubBlockChecked(Session& s);

// --- The disassembly of the live words. ---

// The instruction a cog long encodes, its operands named by `names` where they
// resolve, or the value of a long of data (long, word, byte, res) in hexadecimal and
// decimal. Where the long is not what the source assembles to, ChangedColour behind
// data and PatchedColour behind code and planted breaks (the kernel's longs below
// ProgramStart are never compared).
struct DisassemblyCell {
  std::string text;
  Colour back = DefaultColour;
};
[[nodiscard]] DisassemblyCell CogWordDisassembly(const Session& s, int address,
                                                 const AddressNames& names = AddressNames());
// The same for the address of a listing row; empty for a row without one.
[[nodiscard]] DisassemblyCell ListingDisassembly(const Session& s, int row,
                                                 const AddressNames& names = AddressNames());

// --- Window 4: the registers. ---

// Command 29: opens window 4 anew (its watches stay) and fills it.
void CommandRegisters(Session& s);
// Does nothing while window 4 is closed.
void RefreshRegisterViewer(Session& s);
// PC, Z, C and the sixteen special registers, in this order, as the cog last showed them.
struct NamedValue {
  std::string name;
  std::uint32_t value = 0;
};
[[nodiscard]] std::vector<NamedValue> RegisterValues(const Session& s);
// The cog address a watch names: a label of the listing, a special register's name,
// or a hexadecimal address ("$1F0", "1f0") below 512.
[[nodiscard]] std::optional<int> WatchAddress(const Session& s, std::string_view text);
// Adds a watch from the entry field in the chosen format; field 1 says why when the
// text names no register.
void AddWatchFromEntry(Session& s);

}  // namespace virk
