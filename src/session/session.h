#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/debug_state.h"
#include "core/ui_state.h"
#include "debugger/debugger.h"
#include "listing/line_map.h"
#include "listing/listing_model.h"
#include "ports/services.h"
#include "session/shell_state.h"
#include "viewers/viewer_state.h"

namespace virk {

struct Session;

// Tells the link's faults in status field 1 and the "Com &Open/Close" check mark.
class LinkPresenter final : public KernelClient::Observer {
 public:
  explicit LinkPresenter(Session& s);
  LinkPresenter(const LinkPresenter&) = delete;
  LinkPresenter& operator=(const LinkPresenter&) = delete;
  void LinkLost() override;
  void LinkFaultChanged(LinkFault before, LinkFault now) override;

 private:
  Session& s_;
};

// Writes what the run does into the listing, the status fields and the viewers.
class ExecutionPresenter final : public Execution::Observer, public Breakpoints::Observer {
 public:
  explicit ExecutionPresenter(Session& s);
  ExecutionPresenter(const ExecutionPresenter&) = delete;
  ExecutionPresenter& operator=(const ExecutionPresenter&) = delete;
  void OnExecutionEvent(const ExecutionEvent& event) override;
  void BreakpointChanged(int address) override;
  void BreakpointsCleared() override;

 private:
  Session& s_;
};

// One debugging session: the debugger model, the state record, the listing and its line map, what
// window 0 shows, the viewers' models, the shell's values and the services of the
// front end, with the presenters that keep the views in line with the model.
struct Session {
  Services services;
  Debugger debugger{services};
  DebugState state;
  ListingModel listing;
  LineMap lineMap;
  UiState ui;
  ShellState shell;
  ViewerState viewers;
  // What the source assembles to, from cog address 0; empty when our assembler
  // cannot read the source. Taken at each load.
  std::vector<std::uint32_t> sourceWords;
  // The source's top object has Spin methods (or objects): a program that may start its cogs
  // through the kernel object, or none.
  bool sourceHasSpin = false;
  // Its CON values by upper-case name, from the same assembly.
  std::map<std::string, std::uint32_t> sourceConstants;

  LinkPresenter linkPresenter{*this};
  ExecutionPresenter executionPresenter{*this};
};

}  // namespace virk
