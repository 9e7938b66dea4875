// The load through the second stage against the simulated board in its boot loader, over
// pseudo-terminals: straight, and through a tap on the line that damages what goes over it once
// the line runs at the second stage's rate.
#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "asm/assembler.h"
#include "asm/debug_image.h"
#include "link/link_fixture.h"
#include "link/second_stage.h"
#include "session/link/chip_loader.h"
#include "session/link/link.h"
#include "sim/target_process.h"

namespace virk::test {
namespace {

using sim::test::TargetProcess;
using sim::test::TempDir;

// Which way a byte goes through the tap.
enum class Toward { Board, Host };
// What the tap does with a byte at a rate above 115200: the bytes to pass on instead (none to drop
// it). `index` counts the bytes of that direction at the fast rate.
using Damage = std::function<std::vector<std::uint8_t>(Toward, std::size_t index, std::uint8_t)>;

// A pseudo-terminal of its own that the host opens, joined to the board's: the bytes pass both
// ways, the host's rate and stop bits are set on the board's line before the bytes that follow
// them.
class LineTap {
 public:
  LineTap(const std::string& board, Damage damage) : damage_(std::move(damage)) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    path_ = ptsname(master_);
    termios t{};
    tcgetattr(master_, &t);
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
    board_ = open(board.c_str(), O_RDWR | O_NOCTTY);
    if (board_ < 0) return;
    tcgetattr(board_, &t);
    cfmakeraw(&t);
    tcsetattr(board_, TCSANOW, &t);
    thread_ = std::thread([this] { Run(); });
  }
  ~LineTap() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (board_ >= 0) close(board_);
    if (master_ >= 0) close(master_);
  }
  const std::string& Path() const { return path_; }

 private:
  void Run() {
    std::size_t counts[2] = {0, 0};
    while (!stop_) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {board_, POLLIN, 0}};
      if (poll(fds, 2, 5) <= 0) continue;
      termios host{};
      const bool fast = tcgetattr(master_, &host) == 0 && cfgetospeed(&host) != B115200;
      termios line{};
      if (tcgetattr(board_, &line) == 0 &&
          (cfgetospeed(&line) != cfgetospeed(&host) || (line.c_cflag & CSTOPB) != (host.c_cflag & CSTOPB))) {
        cfsetispeed(&line, cfgetospeed(&host));
        cfsetospeed(&line, cfgetospeed(&host));
        line.c_cflag = (line.c_cflag & ~static_cast<tcflag_t>(CSTOPB)) | (host.c_cflag & CSTOPB);
        tcsetattr(board_, TCSANOW, &line);
      }
      for (int side = 0; side < 2; ++side) {
        if (!(fds[side].revents & POLLIN)) continue;
        std::uint8_t buffer[4096];
        const ssize_t n = read(fds[side].fd, buffer, sizeof buffer);
        if (n <= 0) continue;
        std::vector<std::uint8_t> out;
        const Toward toward = side == 0 ? Toward::Board : Toward::Host;
        for (ssize_t i = 0; i < n; ++i) {
          if (!fast) {
            out.push_back(buffer[i]);
            continue;
          }
          const auto bytes = damage_(toward, counts[side]++, buffer[i]);
          out.insert(out.end(), bytes.begin(), bytes.end());
        }
        (void)!write(side == 0 ? board_ : master_, out.data(), out.size());
      }
    }
  }

  Damage damage_;
  int master_ = -1;
  int board_ = -1;
  std::string path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class SecondStageLoadTest : public LinkTest {
 protected:
  void SetUp() override {
    const auto assembled = pasm::AssembleFile(source);
    ASSERT_TRUE(assembled);
    cogLong = assembled->cogImage[12];
    const auto image = pasm::BuildDebugImage(*assembled);
    ASSERT_TRUE(image) << image.error();
    path = dir.Write("blink.binary", image->bytes).string();
  }

  void StartBoard(std::vector<std::string> args = {}) {
    args.insert(args.begin(), "--boot");
    target = std::make_unique<TargetProcess>(args);
    device = target->ReadDevice();
    ASSERT_FALSE(device.empty());
    s.state.comPort = device;
  }

  Result<void, LoadError> Load(LoadTarget where = LoadTarget::Ram) {
    return LoadImageIntoChip(s, path, where, [this](const LoadProgress& p) {
      stages.push_back(p.stage);
      if (p.stage == LoadStage::FallBack) why = p.why;
    });
  }

  // The program that was loaded runs: its kernel answers with the program's cog.
  void ExpectTheProgramRuns() {
    ASSERT_TRUE(s.debugger.client.Connected());
    s.state.sourcePath = source;
    ASSERT_TRUE(DumpCog(s)) << (errors.empty() ? "" : errors.back());
    EXPECT_EQ(s.debugger.mirror.cogImage[12], cogLong);
  }

  bool FellBack() const {
    return std::find(stages.begin(), stages.end(), LoadStage::FallBack) != stages.end();
  }

  const std::string source = VIRK_SOURCE_DIR "/examples/blink.spin";
  std::uint32_t cogLong = 0;
  std::string path;
  std::string device;
  std::vector<LoadStage> stages;
  std::string why;
  TempDir dir;
  std::unique_ptr<TargetProcess> target;
};

TEST_F(SecondStageLoadTest, LoadsThroughTheSecondStageUnlessTheRomLoadIsAskedFor) {
  for (const LoadWay way : {LoadWay::SecondStage, LoadWay::RomOnly}) {
    SCOPED_TRACE(way == LoadWay::SecondStage ? "second stage" : "--rom-load");
    stages.clear();
    StartBoard({"--fast"});
    s.shell.loadWay = way;
    const auto loaded = Load();
    ASSERT_TRUE(loaded) << loaded.error().text;
    EXPECT_FALSE(FellBack()) << why;
    ExpectTheProgramRuns();
    const std::string notes = target->Stderr();
    EXPECT_EQ(notes.find("the second stage took the image at 1000000 baud") != std::string::npos,
              way == LoadWay::SecondStage)
        << notes;
    EXPECT_NE(notes.find("loaded RAM and booted it: Spin image"), std::string::npos) << notes;
    CloseLink(s);
  }
}

// A host whose hellos crossed the loader's first Ready gets more Readys after it: they are no
// answer to the image.
TEST_F(SecondStageLoadTest, ReadysThatComeLateAreNoAnswer) {
  StartBoard({"--fast"});
  LineTap tap(device, [](Toward toward, std::size_t, std::uint8_t byte) -> std::vector<std::uint8_t> {
    // The second and third Ready come just before the answer to the image.
    if (toward == Toward::Host && byte == stage::Ok) return {stage::Ready, stage::Ready, byte};
    return {byte};
  });
  ASSERT_FALSE(tap.Path().empty());
  s.state.comPort = tap.Path();
  const auto loaded = Load();
  ASSERT_TRUE(loaded) << loaded.error().text;
  EXPECT_FALSE(FellBack()) << why;
  ExpectTheProgramRuns();
  EXPECT_NE(target->Stderr().find("the second stage took the image"), std::string::npos);
  CloseLink(s);
}

// Noise, a lost byte or a garbled answer at the fast rate: the load goes through the ROM instead
// and what runs is the program, never a damaged copy of it.
TEST_F(SecondStageLoadTest, ADamagedSecondStageFallsBackToTheRomLoad) {
  struct Case {
    const char* what;
    Damage damage;
    const char* why;
  };
  const Case cases[] = {
      {"a bit of the image flips",
       [](Toward toward, std::size_t index, std::uint8_t byte) -> std::vector<std::uint8_t> {
         // Past the hellos: the frame's bytes come in one piece after Ready.
         if (toward == Toward::Board && index == 200) return {static_cast<std::uint8_t>(byte ^ 0x04)};
         return {byte};
       },
       "the answer $E2 to the image"},
      {"a byte of the image is lost",
       [](Toward toward, std::size_t index, std::uint8_t byte) -> std::vector<std::uint8_t> {
         if (toward == Toward::Board && index == 300) return {};
         return {byte};
       },
       "no answer to the image"},
      {"the board's answers are garbled",
       [](Toward toward, std::size_t, std::uint8_t byte) -> std::vector<std::uint8_t> {
         return {toward == Toward::Host ? static_cast<std::uint8_t>(byte ^ 0x80) : byte};
       },
       "did not answer at the fast rate"},
      {"nothing gets through",
       [](Toward, std::size_t, std::uint8_t) -> std::vector<std::uint8_t> { return {}; },
       "did not answer at the fast rate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stages.clear();
    why.clear();
    StartBoard({"--fast"});
    LineTap tap(device, c.damage);
    ASSERT_FALSE(tap.Path().empty());
    s.state.comPort = tap.Path();
    const auto loaded = Load();
    ASSERT_TRUE(loaded) << loaded.error().text;
    EXPECT_TRUE(FellBack());
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_EQ(stages.back(), LoadStage::Done);
    ExpectTheProgramRuns();
    const std::string notes = target->Stderr();
    EXPECT_EQ(notes.find("the second stage took the image"), std::string::npos) << notes;
    EXPECT_NE(notes.find("reset by the loader's calibration pulse"), std::string::npos) << notes;
    CloseLink(s);
  }
}

// An adapter that cannot do every rate, in front of the real pseudo-terminal (which takes any):
// it refuses the rates above `fastest`.
class SlowAdapter final : public SerialDevice {
 public:
  SlowAdapter(SerialDevice& line, int fastest) : line_(line), fastest_(fastest) {}
  int BytesWaiting() override { return line_.BytesWaiting(); }
  bool Write(const std::uint8_t* data, std::size_t count) override { return line_.Write(data, count); }
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override { return line_.Read(buffer, count); }
  bool Lost() const override { return line_.Lost(); }
  bool WaitForInput(int ms) override { return line_.WaitForInput(ms); }
  bool SetLineRate(int baud) override { return baud <= fastest_ && line_.SetLineRate(baud); }
  bool SetStopBits(StopBits bits) override { return line_.SetStopBits(bits); }

 private:
  SerialDevice& line_;
  int fastest_;
};

TEST_F(SecondStageLoadTest, TheRateIsTheFastestThePortTakesAndNoneMeansTheRomLoad) {
  const auto& loader = SecondStageBinary();
  ASSERT_TRUE(loader) << loader.error();
  for (const int fastest : {921600, 460800, 115200}) {
    SCOPED_TRACE(fastest);
    stages.clear();
    StartBoard({"--fast"});
    OpenLink(s);
    ASSERT_TRUE(s.debugger.client.Connected());
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    const auto image = boot::CheckImage(file, boot::ImageKind::Binary);
    ASSERT_TRUE(image);
    SlowAdapter adapter(*s.debugger.client.Device(), fastest);
    const auto loaded =
        LoadChipFast(adapter, clock, device, image->longs, *loader, boot::Command::LoadRun, ResetLines::Dtr,
                     [this](const LoadProgress& p) { stages.push_back(p.stage); });
    ASSERT_TRUE(loaded) << loaded.error().text;
    EXPECT_FALSE(FellBack());
    clock.SleepMs(50);
    const std::string notes = target->Stderr();
    if (fastest > 115200) {
      EXPECT_NE(notes.find("the second stage took the image at " + std::to_string(fastest) + " baud"),
                std::string::npos)
          << notes;
    } else {
      EXPECT_EQ(notes.find("the second-stage loader"), std::string::npos) << notes;
    }
    EXPECT_NE(notes.find("loaded RAM and booted it: Spin image"), std::string::npos) << notes;
    CloseLink(s);
  }
}

// A worn EEPROM is named as the ROM's load names it, after the second stage had the image.
TEST_F(SecondStageLoadTest, AnEepromFaultIsTheLoadsFaultNotASuccess) {
  struct Case {
    const char* fault;
    LoadFault expected;
  };
  for (const Case& c :
       {Case{"program", LoadFault::EepromNotProgrammed}, Case{"verify", LoadFault::EepromNotVerified}}) {
    SCOPED_TRACE(c.fault);
    stages.clear();
    StartBoard({"--fast", "--eeprom-fault", c.fault});
    const auto loaded = Load(LoadTarget::EepromRun);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().fault, c.expected) << loaded.error().text;
    EXPECT_FALSE(FellBack());
    EXPECT_EQ(std::find(stages.begin(), stages.end(), LoadStage::Done), stages.end());
    CloseLink(s);
  }
}

}  // namespace
}  // namespace virk::test
