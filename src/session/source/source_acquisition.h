#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "ports/desktop.h"
#include "session/link/chip_loader.h"

namespace virk {

struct Session;

// The file the IDE's code is fetched into, in the working directory. A source of
// this name takes its window title from the IDE and is fetched again when the
// port comes back from the IDE.
inline constexpr const char* AsmSourceName = "asmsource.spin";
// Everything after the last "\" or "/".
std::string FileNamePart(const std::string& path);

enum class LoadStart {
  OpenLinkFirst,  // the whole sequence
  SkipLinkOpen,   // the restore in auto mode has just opened the link
  // The board has just booted the source's program (simulated, or loaded through the boot
  // loader): a kernel that stays silent under a program with Spin methods was never started.
  Booted,
};
// Field 1 after a boot of a program with Spin methods whose kernel never answered, instead of the
// "no data" box.
inline constexpr const char* NoKernelCogText =
    "No cog was started through the debug kernel object (its start or startcog): the program runs, "
    "with nothing to debug";

// Commands 0, 1, 2.
void CommandGetAsmCode(Session& s);
void CommandUploadCode(Session& s);
void CommandOpenSourceFile(Session& s);
// "Si&mulate...": asks for a source, starts the simulated board on it and loads it, as
// --simulate does. Where the front end has no simulator, an "Error" box says so.
inline constexpr const char* NoSimulatorText = "No simulated board: virk-target is not available here";
void CommandSimulate(Session& s);
// The recent files: slot 0 is the newest. Opening one is "Open SourceFile" without
// the dialog. Every source that loads is remembered (the IDE's asmsource.spin is not),
// and the captions of the recent-file commands show the list.
void CommandRecentFile(Session& s, int slot);
void RememberRecentFile(Session& s, const std::string& path);
void ShowRecentFiles(Session& s);
// "Load into &Chip...": asks for a .binary or .eeprom (offering the last one), loads it
// into RAM through the chip's boot loader and connects to the kernel it starts.
void CommandLoadIntoChip(Session& s);
// --board DEVICE SOURCE: builds SOURCE as `virk-cli build` does, loads it into the chip's RAM on
// DEVICE (the port from now on) telling `progress`, connects and loads the listing. False, after an
// "Error" box saying why, when any step fails. The build's constants go to `constants` when given.
[[nodiscard]] bool DebugOnBoard(Session& s, const std::string& device, const std::string& source,
                                const ProgressSink& progress,
                                std::map<std::string, std::uint32_t>* constants = nullptr);
// The load's progress in status field 1, for a load of `name`.
[[nodiscard]] ProgressSink StatusProgress(Session& s, const std::string& name);

void LoadSequence(Session& s, LoadStart start = LoadStart::OpenLinkFirst);
// The listing's part of the load sequence, over the cog image as it stands: reads
// sourcePath once, assembles it into sourceWords, builds the listing and its line
// map, sets spinPath, the window title and status field 1. A file that cannot be
// read (not there, a directory, a FIFO, too large) empties sourceWords and changes
// nothing else but the status text, which says why.
void LoadListing(Session& s);
// Added to field 1 by the load sequence when the source's first org does not begin with the
// twelve longs of 0 that the debug kernel on a board takes.
inline constexpr const char* NeedsKernelLongsText =
    "a real board needs twelve longs of 0 at the start of the first org for the debug kernel";

enum class FetchResult {
  Fetched,      // asmsource.spin holds the IDE's text and is sourcePath
  IdeNotFound,  // nothing was sent or written: the file, sourcePath and listing stay
  NotWritten,   // asmsource.spin could not be written; sourcePath is unchanged
};
// Field 1 when no IDE window was found, beside the "Error" box.
inline constexpr const char* IdeNotFoundStatus = "Propeller IDE not found - listing and asmsource.spin kept";
[[nodiscard]] FetchResult FetchFromIde(Session& s);
// Field 1 when the simulated board could not start on an opened source.
inline constexpr const char* SimulatorKeptStatus = "Simulated board not restarted - it keeps its program";
// The IDE's main window by the title rules (IdeTitleRules), or 0.
WindowHandle FindIdeWindow(Session& s);
void WaitForForegroundChange(Session& s);

}  // namespace virk
