#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/debug_state.h"
#include "listing/line_map.h"

namespace virk {

class ListingModel;
class UiState;

// The file the IDE's code is fetched into, in the working directory. A source of
// this name takes its window title from the IDE and is fetched again when the
// port comes back from the IDE.
inline constexpr const char* AsmSourceName = "asmsource.spin";
// Everything after the last "\" or "/".
std::string FileNamePart(const std::string& path);

// What the parser needs from beyond the listing.
struct ParseHooks {
  // After a fetch from the IDE: what follows "VIRK -" in the window title, taken
  // from the IDE's title; none (or no hook) for the bare "VIRK".
  std::function<std::optional<std::string>()> ideSourceName;
  // Called when the res warning is raised, to refresh an open COG RAM viewer.
  std::function<void()> refreshCogViewer;
  // The cog as dumped and the user's words under planted breakpoints; none: all 0.
  const CogWords* cogImage = nullptr;
  const CogWords* savedWords = nullptr;
  // Without a link there is no dump: the code column cannot be trusted.
  bool linkOpen = false;
};

// Builds the listing from the source at path and its line map, sets
// SpinPath, the window title and status field 1. A file that cannot be read (not
// there, a directory, a FIFO, too large) changes nothing but the status text,
// which says why.
void Parse(const std::string& path, DebugState& state, LineMap& lineMap, ListingModel& listing, UiState& ui,
           const ParseHooks& hooks = {});

// The same parse over a file's bytes already in memory; path only names the file
// (for SpinPath and the window title).
void ParseContents(std::string_view contents, const std::string& path, DebugState& state, LineMap& lineMap,
                   ListingModel& listing, UiState& ui, const ParseHooks& hooks = {});

}  // namespace virk
