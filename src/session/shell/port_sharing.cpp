// Sharing the serial port with the IDE: the viewers follow window 0 into and out of
// its minimised state, and in auto mode the port goes to the IDE while VIRK is
// minimised and comes back, with a fresh listing, when it is restored.

#include "session/shell/port_sharing.h"

#include "core/commands.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/source/source_acquisition.h"
#include "session/viewers/window_rules.h"

namespace virk {

namespace {

// Heights between the two thresholds change nothing, so a window sized near one of
// them does not flip back and forth.
constexpr int MinimisedBelow = 120;
constexpr int RestoredAbove = 180;

}  // namespace

void PortSharingTick(Session& s) {
  DebugState& st = s.state;
  const int height = s.services.windows->Geometry(MainWindow).innerHeight;
  const bool autoMode = s.ui.Checked(CmdAutoMode);

  if (height < MinimisedBelow && s.shell.minimisedMark == MinimisedState::Restored) {
    if (autoMode && s.debugger.client.Connected()) {
      s.ui.SetChecked(CmdComOpenClose, false);
      CloseLink(s);
    }
    MinimiseViewers(s);
    s.shell.minimisedMark = MinimisedState::Minimised;
  } else if (height > RestoredAbove && s.shell.minimisedMark == MinimisedState::Minimised) {
    if (autoMode) {
      OpenLink(s);  // on failure its box is shown and the reload goes on without a link
      if (FileNamePart(st.sourcePath) == AsmSourceName) (void)FetchFromIde(s);
      if (!st.sourcePath.empty()) LoadSequence(s, LoadStart::SkipLinkOpen);
    }
    RestoreViewers(s);
    s.shell.minimisedMark = MinimisedState::Restored;
  }
}

void CommandAutoMode(Session& s) { s.ui.SetChecked(CmdAutoMode, !s.ui.Checked(CmdAutoMode)); }

}  // namespace virk
