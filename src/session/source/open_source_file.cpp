#include <algorithm>
#include <string>

#include "core/commands.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/source/source_acquisition.h"

namespace virk {

namespace {

constexpr const char* SourceFilter =
    "Propeller(.spin)|*.spin|Source(.s;*.src;*.asm)|*.s;*.src;*.asm|All Files|*.*";

// Loads path as the new source; on the simulated board the board runs it first. The
// old source stays when the board cannot start on it.
void OpenSource(Session& s, const std::string& path) {
  DebugState& st = s.state;
  const std::string before = st.sourcePath;
  st.sourcePath = path;
  // On the simulated board the board runs what is opened, so the listing pairs its
  // lines with their own words.
  if (s.services.board && !PutOnSimulatedBoard(s, st.sourcePath)) {
    st.sourcePath = before;
    s.ui.SetStatus(StatusMessageField, SimulatorKeptStatus);
    return;
  }
  LoadSequence(s, s.services.board ? LoadStart::Booted : LoadStart::OpenLinkFirst);
}

}  // namespace

void CommandOpenSourceFile(Session& s) {
  // The dialog starts in the folder of the last source; the file need not exist.
  const std::string path =
      s.services.windows->OpenFileDialog("Load Spin File", s.state.spinPath + "*.spin", SourceFilter);
  // A cancelled dialog leaves no source, as it always has.
  if (path.empty()) {
    s.state.sourcePath.clear();
    return;
  }
  OpenSource(s, path);
}

void CommandSimulate(Session& s) {
  if (!s.services.simulator) {
    s.services.windows->ErrorBox(NoSimulatorText);
    return;
  }
  const std::string path =
      s.services.windows->OpenFileDialog("Simulate Spin File", s.state.spinPath + "*.spin", SourceFilter);
  if (path.empty()) return;
  SimulatedBoard* before = s.services.board;
  s.services.board = s.services.simulator;
  if (!PutOnSimulatedBoard(s, path)) {
    s.services.board = before;
    return;
  }
  s.state.sourcePath = path;
  LoadSequence(s, LoadStart::Booted);
}

void CommandRecentFile(Session& s, int slot) {
  const std::vector<std::string>& recent = s.shell.recentFiles;
  if (slot < 0 || slot >= static_cast<int>(recent.size())) return;
  const std::string path = recent[static_cast<std::size_t>(slot)];
  OpenSource(s, path);
}

void RememberRecentFile(Session& s, const std::string& path) {
  std::vector<std::string>& recent = s.shell.recentFiles;
  std::erase(recent, path);
  recent.insert(recent.begin(), path);
  if (recent.size() > static_cast<std::size_t>(RecentFileCount)) recent.resize(RecentFileCount);
  ShowRecentFiles(s);
}

void ShowRecentFiles(Session& s) {
  const std::vector<std::string>& recent = s.shell.recentFiles;
  for (int slot = 0; slot < RecentFileCount; ++slot) {
    const auto i = static_cast<std::size_t>(slot);
    // "&1 blink.spin": the number picks it from the keyboard; "" hides the slot.
    s.ui.SetCaption(CmdRecentFile1 + slot,
                    i < recent.size() ? "&" + std::to_string(slot + 1) + " " + FileNamePart(recent[i]) : "");
  }
}

}  // namespace virk
