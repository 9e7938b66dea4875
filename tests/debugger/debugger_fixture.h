#pragma once

#include <cstdint>
#include <string>

#include "core/debug_state.h"
#include "debugger/kernel_client.h"
#include "ports/clock.h"

namespace virk::test {

// A clock that moves only when it is slept on: a table can say how long a wait was.
class StepClock final : public Clock {
 public:
  std::int64_t now = 0;
  void SleepMs(int ms) override { now += ms; }
  std::int64_t NowMs() override { return now; }
};

inline std::string FaultText(LinkFault fault) {
  switch (fault) {
    case LinkFault::None:
      return "None";
    case LinkFault::NotResponding:
      return "NotResponding";
    case LinkFault::Lost:
      return "Lost";
  }
  return "?";
}

inline std::string ErrorText(const LinkError& error) {
  if (error.kind == LinkErrorKind::NoLink) return "NoLink";
  return "ShortAnswer " + std::to_string(error.received);
}

// What the client told its observer, in order.
class ToldRecorder final : public KernelClient::Observer {
 public:
  std::vector<std::string> told;
  void LinkLost() override { told.push_back("LinkLost"); }
  void LinkFaultChanged(LinkFault before, LinkFault now) override {
    told.push_back(FaultText(before) + " -> " + FaultText(now));
  }
};

}  // namespace virk::test
