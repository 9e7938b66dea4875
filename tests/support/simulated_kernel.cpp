// The simulator's debug kernel behind a KernelDouble. A file of its own, so that
// only the tests that step real code link the simulator.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

#include "sim/kernel.h"
#include "sim/program.h"
#include "sim/propeller.h"
#include "support/kernel_double.h"

namespace virk::test {
namespace {

class Simulated final : public KernelBackend {
 public:
  explicit Simulated(sim::LoadedProgram program) : program_(std::move(program)) {
    chip_.LoadHub(program_.hub);
    chip_.SetClock(program_.clockFrequency, program_.clockMode);
    kernel_ = std::make_unique<sim::DebugKernel>(chip_, program_);
  }

  void Receive(std::span<const std::uint8_t> bytes) override { kernel_->Receive(bytes); }
  void Advance(int ms) override {
    const std::uint64_t clocksPerMs = chip_.ClockFrequency() / 1000;
    std::uint64_t until = chip_.Now() + static_cast<std::uint64_t>(ms) * clocksPerMs;
    // A step is done by its own time, whatever time was asked for.
    if (const auto due = kernel_->StepDueAt()) until = std::max(until, *due);
    (void)chip_.RunUntil(until);
    kernel_->Service();
  }
  Bytes TakeOutput() override { return kernel_->TakeOutput(); }

 private:
  sim::LoadedProgram program_;
  sim::Propeller chip_;
  std::unique_ptr<sim::DebugKernel> kernel_;
};

}  // namespace

std::unique_ptr<KernelBackend> SimulatedKernel(std::span<const std::uint32_t> cog) {
  sim::ProgramLoad program = sim::ProgramFromCogImage(cog, sim::LoadOptions{});
  if (!program) throw std::invalid_argument(program.error());
  return std::make_unique<Simulated>(std::move(*program));
}

}  // namespace virk::test
