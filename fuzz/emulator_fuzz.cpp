// Random instruction words (and random hub RAM and starting flags) run under a step limit, with
// the debug kernel taking random line bytes in between: nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/disassembler.h"
#include "link/protocol.h"
#include "sim/kernel.h"
#include "sim/propeller.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  virk::sim::LoadedProgram program;
  for (std::size_t i = 0; i < virk::sim::CogImageLongs; ++i) {
    std::uint32_t w = 0;
    const std::size_t at = (4 * i) % (size - 3);
    std::memcpy(&w, data + at, 4);
    program.cog[i] = w ^ static_cast<std::uint32_t>(i * 0x9E3779B9u);
  }
  for (std::size_t i = 0; i < program.hub.size(); ++i) program.hub[i] = data[i % size];

  virk::sim::Propeller chip;
  chip.LoadHub(program.hub);
  virk::sim::DebugKernel kernel(chip, program);
  kernel.CogUnderDebug().flags = data[0] & 3u;
  (void)virk::DisassembleText(program.cog[data[1] % virk::sim::CogImageLongs]);

  // Run from 12, then feed the rest of the input to the kernel a few bytes at a time.
  const virk::KernelCommand run = virk::EncodeKernelCommand(virk::KernelLetter::Run, 12);
  kernel.Receive(run);
  std::uint64_t until = chip.Now();
  for (std::size_t i = 2; i < size; i += 3) {
    until += 2000;  // hub operations may start cogs: each slice is bounded in clocks
    chip.RunUntil(until);
    kernel.Service();
    kernel.Receive({data + i, std::min<std::size_t>(3, size - i)});
    (void)kernel.TakeOutput();
    if (i > 600) break;
  }
  return 0;
}
