#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/shell_state.h"
#include "support/no_sleep_clock.h"

namespace virk::test {

// Records what would go to the desktop's default programs.
class RecordingLauncher final : public Launcher {
 public:
  std::vector<std::string> files, addresses;
  void OpenLocalFile(const std::string& path) override { files.push_back(path); }
  void OpenWebAddress(const std::string& address) override { addresses.push_back(address); }
};

}  // namespace virk::test
