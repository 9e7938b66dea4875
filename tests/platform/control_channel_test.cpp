// The control channel end to end: the built virk-target serving it beside the kernel's line, and
// the debugger's ends of it (the client, the simulated-board port) against that.
#include <fstream>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "platform/headless/control_client.h"
#include "platform/headless/simulator_process.h"
#include "sim/sim_test_support.h"
#include "sim/spin_image.h"
#include "sim/target_process.h"

namespace virk::sim::test {
namespace {

using namespace std::chrono_literals;

// 12 kernel longs, then at 12: ADD 30, #1 and JMP #12, endless.
std::vector<std::uint32_t> Program() {
  std::vector<std::uint32_t> dat(12, 0xDEADBEEF);
  dat.push_back(Word(ADD, WR | IMM, 30, 1));
  dat.push_back(Word(JMPRET, IMM, 0, 12));
  return dat;
}

std::vector<std::uint32_t> Longs(const std::vector<std::string>& lines) {
  std::vector<std::uint32_t> longs;
  for (const std::string& line : lines)
    longs.push_back(static_cast<std::uint32_t>(std::stoul(line, nullptr, 16)));
  return longs;
}

class ControlChannelTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> extra = {}) {
    const auto file = dir_.Write("prog.binary", MakeSpinImage(Program()));
    std::vector<std::string> args{"--fast", "--cog-offset", "0x18", "--control", socket_};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(file.string());
    target_ = std::make_unique<TargetProcess>(args);
    device_ = target_->ReadDevice();
    ASSERT_FALSE(device_.empty()) << target_->Stderr();
  }

  TempDir dir_;
  std::string socket_ = (dir_.Path() / "board.sock").string();
  std::unique_ptr<TargetProcess> target_;
  std::string device_;
};

TEST_F(ControlChannelTest, CogRamMatchesTheKernelsDumpWhileTheKernelLineWorksOn) {
  Start();
  ASSERT_TRUE(target_->Open(device_));
  ControlClient client;
  // The socket is there once the device path is out.
  ASSERT_TRUE(client.Connect(socket_));
  struct stat st {};
  ASSERT_EQ(stat(socket_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "only the user may drive the board";

  const auto list = client.Request("requests", 5s);
  ASSERT_TRUE(list) << list.error();
  EXPECT_GE(list->size(), 2u);

  // The debugged cog is 1 for a cog image.
  target_->Command(KernelLetter::Run, 12);
  // The channel answers while the cog runs, too: until it has gone round its loop a while.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::uint32_t counted = 0;
  while (counted <= 100 && std::chrono::steady_clock::now() < deadline) {
    const auto running = client.Request("cog-ram 1", 5s);
    ASSERT_TRUE(running) << running.error();
    counted = Longs(*running)[30];
  }
  target_->Send({0x00});  // stop it
  const auto dump = target_->Dump();
  ASSERT_EQ(dump.size(), 512u);
  const auto ram = client.Request("cog-ram 1", 5s);
  ASSERT_TRUE(ram) << ram.error();
  const auto longs = Longs(*ram);
  ASSERT_EQ(longs.size(), 512u);
  EXPECT_GT(longs[30], 100u) << "the cog ran";
  for (std::uint32_t a = 0; a < 0x1F0; ++a) EXPECT_EQ(longs[a], dump[a]) << a;

  // A failed request leaves the channel and the line as they were.
  const auto bad = client.Request("cog-ram 9", 5s);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "cog-ram takes a cog, 0 to 7, not 9");
  target_->Command(KernelLetter::Info);
  EXPECT_EQ(target_->Read(4), (std::vector<std::uint8_t>{0x18, 0, 0, 0}));
  EXPECT_TRUE(client.Request("cog-ram 0", 5s));
  EXPECT_EQ(target_->Terminate(), 0);
  EXPECT_NE(stat(socket_.c_str(), &st), 0) << "the socket goes with the board";
}

TEST_F(ControlChannelTest, AnswersBeforeAnyPeerOpensTheLineAndToSeveralPeers) {
  Start();
  ControlClient a, b;
  ASSERT_TRUE(a.Connect(socket_));
  ASSERT_TRUE(b.Connect(socket_));
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(a.Request("cog-ram 1", 5s));
    EXPECT_TRUE(b.Request("requests", 5s));
  }
  EXPECT_EQ(target_->Terminate(), 0);
}

TEST_F(ControlChannelTest, ALineTooLongIsRefusedAndThePeerDropped) {
  Start();
  ControlClient client;
  ASSERT_TRUE(client.Connect(socket_));
  const auto answer = client.Request(std::string(5000, 'x'), 5s);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "a request line has at most 4096 bytes");
  EXPECT_FALSE(client.Request("requests", 5s)) << "the channel was closed";
  ASSERT_TRUE(client.Connect(socket_));
  EXPECT_TRUE(client.Request("requests", 5s)) << "the board serves on";
  EXPECT_EQ(target_->Terminate(), 0);
}

TEST_F(ControlChannelTest, AStaleSocketIsReplacedAnyOtherFileStays) {
  {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);  // a socket file no one listens on, as a killed board leaves it
  }
  Start();
  ControlClient client;
  ASSERT_TRUE(client.Connect(socket_));
  EXPECT_TRUE(client.Request("requests", 5s));
  EXPECT_EQ(target_->Terminate(), 0);

  std::ofstream(socket_) << "keep me";
  const auto file = dir_.Write("prog.binary", MakeSpinImage(Program()));
  TargetProcess refused({"--cog-offset", "0x18", "--control", socket_, file.string()});
  EXPECT_EQ(refused.Wait(), 2);
  EXPECT_NE(refused.Stderr().find("exists and is not a socket"), std::string::npos);
  std::ifstream kept(socket_);
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "keep me");
}

TEST(SimulatorProcessControl, ThePortAsksTheRunningBoardAndNoneOnceItStops) {
  TempDir dir;
  const auto file = dir.Write("prog.binary", MakeSpinImage(Program()));
  setenv("VIRK_TARGET", TargetBinary(), 1);
  SimulatorProcess board;
  const auto ok = board.Control("requests");
  ASSERT_FALSE(ok);
  EXPECT_EQ(ok.error(), "the simulated board is not running");
  ASSERT_TRUE(board.Start(file.string()));
  const std::string path = board.ControlPath();
  ASSERT_FALSE(path.empty());
  const auto ram = board.Control("cog-ram 0");
  ASSERT_TRUE(ram) << ram.error();
  EXPECT_EQ(ram->size(), 512u);
  // A new program is a new board, with a channel of its own.
  ASSERT_TRUE(board.Start(file.string()));
  EXPECT_NE(board.ControlPath(), path);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(board.Control("requests"));
  const std::string second = board.ControlPath();
  board.Stop();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(second).parent_path()));
  EXPECT_FALSE(board.Control("requests"));
  unsetenv("VIRK_TARGET");
}

}  // namespace
}  // namespace virk::sim::test
