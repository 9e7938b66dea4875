#include "core/commands.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/source/source_acquisition.h"

namespace virk {

void CommandOpenSourceFile(Session& s) {
  DebugState& st = s.state;
  const std::string before = st.sourcePath;
  // The dialog starts in the folder of the last source; the file need not exist.
  st.sourcePath = s.services.windows->OpenFileDialog(
      "Load Spin File", st.spinPath + "*.spin",
      "Propeller(.spin)|*.spin|Source(.s;*.src;*.asm)|*.s;*.src;*.asm|All Files|*.*");
  if (st.sourcePath.empty()) return;
  // On the simulated board the board runs what is opened, so the listing pairs its
  // lines with their own words.
  if (s.services.board && !PutOnSimulatedBoard(s, st.sourcePath)) {
    st.sourcePath = before;
    s.ui.SetStatus(StatusMessageField, SimulatorKeptStatus);
    return;
  }
  LoadSequence(s);
}

}  // namespace virk
