// A line that loses or changes bytes once it runs faster than 115200: between virk-cli and
// virk-target sits a peer of pseudo-terminals that passes the rate virk-cli sets on to the
// board's end and spoils the kernel's bytes at any faster rate. Every session falls back to
// 115200, keeps a mirror equal to a full dump and ends; none hangs.
#include <atomic>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "e2e/e2e_support.h"
#include "e2e/exec_programs.h"

namespace virk::e2e {
namespace {

enum class Spoil { Drop, Flip };

// The peer: the board's terminal on one side, a terminal of its own for virk-cli on the other.
class SpoilingPeer {
 public:
  SpoilingPeer(const std::string& boardDevice, Spoil spoil, int cleanBytes)
      : spoil_(spoil), cleanBytes_(cleanBytes) {
    board_ = open(boardDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    tcgetattr(board_, &t);
    cfmakeraw(&t);
    tcsetattr(board_, TCSANOW, &t);
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    grantpt(master_);
    unlockpt(master_);
    char name[128];
    ptsname_r(master_, name, sizeof name);
    device_ = name;
    // Held open so that the terminal keeps its settings between virk-cli's opens.
    hold_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    tcgetattr(hold_, &t);
    cfmakeraw(&t);
    tcsetattr(hold_, TCSANOW, &t);
    thread_ = std::thread([this] { Pass(); });
  }
  ~SpoilingPeer() {
    stop_ = true;
    thread_.join();
    close(hold_);
    close(master_);
    close(board_);
  }
  const std::string& Device() const { return device_; }
  int Spoiled() const { return spoiled_; }

 private:
  void Pass() {
    speed_t rate = B115200;
    int fast = 0;  // the kernel's bytes passed at a faster rate
    while (!stop_) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {board_, POLLIN, 0}};
      (void)poll(fds, 2, 5);
      termios t{};
      if (tcgetattr(master_, &t) == 0 && cfgetospeed(&t) != rate) {
        rate = cfgetospeed(&t);
        termios b{};
        tcgetattr(board_, &b);
        cfsetispeed(&b, rate);
        cfsetospeed(&b, rate);
        tcsetattr(board_, TCSANOW, &b);
      }
      std::uint8_t buffer[4096];
      if (fds[0].revents & POLLIN) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) (void)!write(board_, buffer, static_cast<std::size_t>(n));
      }
      if (fds[1].revents & POLLIN) {
        const ssize_t n = read(board_, buffer, sizeof buffer);
        std::vector<std::uint8_t> out;
        for (ssize_t i = 0; i < n; ++i) {
          std::uint8_t byte = buffer[i];
          if (rate != B115200 && ++fast > cleanBytes_ && fast % 97 == 0) {
            ++spoiled_;
            if (spoil_ == Spoil::Drop) continue;
            byte ^= 0x10;
          }
          out.push_back(byte);
        }
        if (!out.empty()) (void)!write(master_, out.data(), out.size());
      }
    }
  }

  Spoil spoil_;
  int cleanBytes_;
  int board_ = -1, master_ = -1, hold_ = -1;
  std::string device_;
  std::atomic<bool> stop_{false};
  std::atomic<int> spoiled_{0};
  std::thread thread_;
};

class LineFault : public ::testing::TestWithParam<const char*> {};

TEST_P(LineFault, SpoiledFasterLineFallsBackWithTheMirrorWhole) {
  const struct {
    const char* what;
    Spoil spoil;
    int cleanBytes;  // the faults begin after this many bytes at the faster rate
  } cases[] = {
      {"bytes lost from the start", Spoil::Drop, 0},
      {"bytes changed from the start", Spoil::Flip, 0},
      {"bytes lost after a while", Spoil::Drop, 2500},
      {"bytes changed after a while", Spoil::Flip, 2500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto file = dir.Write("prog.spin", SteppingProgram);
    Target target({"--kernel", GetParam(), file.string()});
    ASSERT_TRUE(target.Started()) << target.Error();
    SpoilingPeer peer(target.Device(), c.spoil, c.cleanBytes);
    const CliResult r = RunCli(dir.Path(), {"--port", peer.Device()},
                               "listing prog.spin\n" +
                                   WithMirrorChecks("step\nwait\nstep\nwait\nrun\nstop\nstep\nwait\n"
                                                    "step-over\nwait\nrun\nstop\n") +
                                   "line-rate\n",
                               60000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("check-mirror"), 0u);
    EXPECT_EQ(r.err.find("check-mirror: $"), std::string::npos) << r.err;
    EXPECT_GT(peer.Spoiled(), 0) << "the line ran faster and was spoiled";
    EXPECT_NE(r.out.rfind("115200\n"), std::string::npos) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(BothKernels, LineFault, ::testing::Values("native", "pasm"));

}  // namespace
}  // namespace virk::e2e
