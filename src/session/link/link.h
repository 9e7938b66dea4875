#pragma once

#include <cstdint>
#include <string>

#include "link/port_names.h"

namespace virk {

struct Session;

// Texts of the link that other areas and tests look for.
inline constexpr const char* ComPortNotFoundText = "COM port not found";
inline constexpr const char* ComPortLostText = "COM port lost";
inline constexpr const char* ComPortNotRespondingText = "COM port not responding";
inline constexpr const char* NoDumpText =
    "no data - assembly code with Debug Kernel\nloaded in Propeller chip?";
inline constexpr const char* NoResponseText = "propeller does not respond";
// Field 1 where no port has been chosen yet (a first start): how to begin.
inline constexpr const char* HowToConnectText =
    "No COM port chosen: pick the board's port with COM > Com Port, or try File > Simulate...";

// The port. Opening asks the platform's serial factory for the chosen device; an
// "Error" box names the port when it cannot be opened. When the device goes away
// under an open link (unplugged, peer closed), the first exchange to notice closes
// the link, as MarkLinkLost does; the link presenter then holds "COM port lost" in
// status field 1 until a link is open again, and a write the line does not take
// within its time-out shows "COM port not responding" until a later write is taken.
void OpenLink(Session& s);
void CloseLink(Session& s);
[[nodiscard]] bool LinkOpen(const Session& s);

// The link has gone: closes it, clears the check mark of "Com &Open/Close" and
// holds "COM port lost" in status field 1 until a link is open again; that open
// awaits no report from before the loss.
void MarkLinkLost(Session& s);
// For the commands that need the link: after a loss, shows "COM port lost" again
// and returns true, and the command does nothing. A link that was never opened is
// not refused.
[[nodiscard]] bool RefusedForLostLink(Session& s);

// The exchanges as the session shows them. A dump fills the mirror's cog image and
// is true; a short one shows the "no data" box and "propeller does not respond".
bool DumpCog(Session& s);
void ShowDumpFailure(Session& s);
// The dump without the box: what came of it, for a caller that tells a silent kernel itself.
enum class DumpOutcome : std::uint8_t { Dumped, Unanswered, NoLink };
[[nodiscard]] DumpOutcome DumpCogSilently(Session& s);
// "@$ADDR in MainRAM" in field 0 when the kernel answers; the current line goes to
// the start of the program either way.
void AskKernelInfo(Session& s);
// The "m" exchange: true and the mirror's hub block filled when 512 bytes came;
// otherwise the "no data " box and false.
bool ReadHubBlockOnWire(Session& s, std::uint32_t address);

// Makes device the port of this run only: state.comPort names it, while the
// settings file goes on saving the port that was chosen before.
void UseSimulatorPort(Session& s, const std::string& device);
// Starts the session's simulated board on source and makes its device the port,
// closing the link to the old board. When it cannot start, the "Error" box says
// why, the old board and its link stay, and false comes back.
[[nodiscard]] bool PutOnSimulatedBoard(Session& s, const std::string& source);

// Commands 20, 21, 22.
void CommandComPort(Session& s);
void CommandComOpenClose(Session& s);
void CommandCdcMode(Session& s);

}  // namespace virk
