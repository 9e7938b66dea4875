// virk-target --pace while every core of the host is busy. It runs alone (it loads
// the whole machine), so it has an executable of its own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <sys/ioctl.h>  // target_process.h uses it without including it

#include "spin_image.h"
#include "target_process.h"

namespace virk::sim::test {
namespace {

// The paced line delivers a dump's 2048 bytes whole and never faster than their wire
// time, 11 bit times a byte at 115200 baud, while the host is busy. How close to the
// wire time it stays is a speed target, and step_bench measures it: a host that other
// work loads beyond this test's own threads stretches any bound on it here.
TEST(PacedLine, DumpKeepsItsWireTimeOnABusyHost) {
  TempDir dir;
  const std::vector<std::uint32_t> dat(13, 0);  // the kernel's twelve longs and one of the program
  TargetProcess target(
      {"--pace", "--cog-offset", "0x18", dir.Write("prog.binary", MakeSpinImage(dat)).string()});
  ASSERT_TRUE(target.Open(target.ReadDevice()));

  std::atomic<bool> loaded{true};
  std::vector<std::thread> load;
  for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
    load.emplace_back([&loaded] {
      while (loaded.load(std::memory_order_relaxed)) {
      }
    });
  }
  std::vector<double> ms;
  for (int i = 0; i < 7; ++i) {
    const auto start = std::chrono::steady_clock::now();
    target.Command(KernelLetter::Dump);
    const std::size_t got = target.Read(2048).size();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    EXPECT_EQ(got, 2048u);
  }
  loaded = false;
  for (std::thread& t : load) t.join();

  std::sort(ms.begin(), ms.end());
  const double wireMs = 2048 * 11 * 1000.0 / 115200;
  EXPECT_GE(ms.front(), wireMs * 0.99) << "never faster than the line; slowest " << ms.back();
  EXPECT_EQ(target.Terminate(), 0);
}

// What the host sends is paced too: a command behind 1500 bytes the kernel ignores is
// answered no sooner than all of them took on the wire.
TEST(PacedLine, BytesFromTheHostTakeTheirWireTimeToo) {
  TempDir dir;
  const std::vector<std::uint32_t> dat(13, 0);
  TargetProcess target(
      {"--pace", "--cog-offset", "0x18", dir.Write("prog.binary", MakeSpinImage(dat)).string()});
  ASSERT_TRUE(target.Open(target.ReadDevice()));
  ASSERT_EQ(target.Dump().size(), 512u);
  const KernelCommand info = EncodeKernelCommand(KernelLetter::Info, 0);
  std::vector<std::uint8_t> bytes(1504, 0x02);  // neither a frame nor a control byte
  std::copy(info.begin(), info.end(), bytes.end() - 4);
  const auto start = std::chrono::steady_clock::now();
  target.Send(bytes);
  EXPECT_EQ(target.Read(4, 5000).size(), 4u);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double wireMs = (1504 + 4) * 11 * 1000.0 / 115200;
  EXPECT_GE(ms, wireMs * 0.99);
  EXPECT_EQ(target.Terminate(), 0);
}

}  // namespace
}  // namespace virk::sim::test
