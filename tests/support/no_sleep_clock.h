#pragma once

#include <cstdint>

#include "ports/clock.h"

namespace virk::test {

// A clock that never waits and always reads 0: the session's waits end at once, so tests and
// fuzzers run at the speed of their scripted peers.
class NoSleepClock final : public Clock {
 public:
  void SleepMs(int) override {}
  std::int64_t NowMs() override { return 0; }
};

}  // namespace virk::test
