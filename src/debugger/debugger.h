#pragma once

#include "debugger/breakpoints.h"
#include "debugger/execution.h"
#include "debugger/kernel_client.h"
#include "debugger/target_mirror.h"
#include "ports/services.h"

namespace virk {

// The debugger model that every front end drives: the kernel client, the mirror of
// the target, the breakpoints and the run.
struct Debugger {
  explicit Debugger(const Services& services)
      : client(services), execution(client, mirror, breakpoints, services) {}
  Debugger(const Debugger&) = delete;
  Debugger& operator=(const Debugger&) = delete;

  KernelClient client;
  TargetMirror mirror;
  Breakpoints breakpoints;
  Execution execution;
};

}  // namespace virk
