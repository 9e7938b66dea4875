// Random Spin images (header, objects and bytecodes alike) booted and run for a bounded time: no
// bytecode may crash the simulator or keep it from coming back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/propeller.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 16) return 0;
  const std::vector<std::uint8_t> hub(data, data + std::min<std::size_t>(size, virk::sim::HubRamBytes));
  virk::sim::Propeller chip;
  chip.LoadHub(hub);
  chip.Boot();
  // Bytecodes may start more Spin or PASM cogs: each slice is bounded in clocks.
  for (int slice = 0; slice < 20; ++slice) {
    (void)chip.RunUntil(chip.Now() + 5000);
    (void)chip.TakeEvents();
  }
  return 0;
}
