#include "sim/headless.h"

#include <algorithm>
#include <memory>

#include "sim/propeller.h"
#include "sim/uart.h"

namespace virk::sim {

std::vector<std::uint8_t> RunBooted(const LoadedProgram& program, std::uint32_t milliseconds) {
  std::unique_ptr<Propeller> chip;
  auto boot = [&] {
    chip = std::make_unique<Propeller>();
    chip->LoadHub(program.hub);
    chip->SetClock(program.clockFrequency, program.clockMode);
    // Nothing is on the serial line, which the adapter's pull-ups hold high at rest.
    chip->SetExternalInputs(1u << ReceivePin | 1u << TransmitPin);
    chip->Boot();
  };
  boot();
  // A millisecond at a time, so that a program that changes the clock gets its milliseconds at
  // the new rate.
  for (std::uint32_t ms = 0; ms < milliseconds; ++ms) {
    (void)chip->RunUntil(chip->Now() + std::max<std::uint32_t>(1, chip->ClockFrequency() / 1000));
    const auto events = chip->TakeEvents();
    if (std::find(events.begin(), events.end(), ChipEvent::Reboot) != events.end()) boot();
  }
  std::vector<std::uint8_t> hub(HubRamBytes);
  for (std::uint32_t a = 0; a < HubRamBytes; ++a) hub[a] = chip->PeekHub(a);
  return hub;
}

}  // namespace virk::sim
