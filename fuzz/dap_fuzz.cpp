// Whatever a client sends, in whatever pieces: the frame reader and the adapter take
// it without crashing, hanging or holding more than a frame's bounds. The session
// has been launched before the input comes, on a board whose kernel is the
// simulator's in process, so that the input reaches every request a program takes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adapter.h"
#include "platform/headless/headless.h"
#include "protocol.h"
#include "session/session.h"
#include "session/shell/shell.h"
#include "support/kernel_double.h"
#include "support/no_sleep_clock.h"
#include "support/pasm_words.h"

namespace {

using namespace virk;
using namespace virk::test;
using namespace virk::test::pasm;

// The program of the launch, as source for the listing and as words for the cog.
constexpr std::string_view Source =
    "DAT\n"
    "              org       0\n"
    "kernel        long      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
    "entry         mov       n, #5\n"
    ":loop         add       total, n\n"
    "              djnz      n, #:loop\n"
    "              jmp       #entry\n"
    "n             long      0\n"
    "total         long      0\n";

std::vector<std::uint32_t> CogWords() {
  std::vector<std::uint32_t> cog(18);
  cog[12] = Mov(16, 5);
  cog[13] = Encode(0b100000, 0b0010, 17, 16);
  cog[14] = DjnzImm(16, 13);
  cog[15] = JmpImm(12);
  return cog;
}

const std::string& SourcePath() {
  static const std::string path = [] {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "virk_fuzz_dap.spin";
    std::ofstream(file, std::ios::binary) << Source;
    return file.string();
  }();
  return path;
}

// The launch's board: its port opens to the simulator's kernel.
constexpr const char* BoardPort = "/fuzz/board";

class InProcessBoard final : public dap::Board, public SerialPortFactory {
 public:
  Result<std::string, std::string> Start(const std::string&) override {
    kernel_ = std::make_unique<KernelDouble>(SimulatedKernel(CogWords()));
    return std::string(BoardPort);
  }
  std::optional<std::string> TakeEnding() override { return std::nullopt; }
  void Stop() override { kernel_.reset(); }
  SerialOpenResult Open(const std::string& path, LinkMode) override {
    if (path != BoardPort || !kernel_) return Failure(SerialOpenError{});
    return kernel_->Device();
  }

 private:
  std::unique_ptr<KernelDouble> kernel_;
};

std::string FrameOf(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  test::NoSleepClock clock;
  HeadlessWindows windows;
  Session s;
  s.services.clock = &clock;
  s.services.windows = &windows;
  InProcessBoard board;
  s.services.serial = &board;
  dap::Adapter adapter(s, board, [](const std::string& frame) {
    // Every frame out is a header and a body that says it is JSON.
    if (frame.rfind("Content-Length: ", 0) != 0) std::abort();
  });
  windows.errorSink = [&adapter](const std::string& text) { adapter.ShowError(text); };

  dap::FrameReader reader;
  const auto readAll = [&] {
    while (!adapter.Finished()) {
      std::optional<dap::Frame> frame = reader.Next();
      if (!frame) break;
      adapter.HandleFrame(*frame);
      adapter.Notice();
    }
  };
  const dap::Json launch = {{"simulate", SourcePath()}, {"stopOnEntry", true}};
  for (const dap::Json& request : {
           dap::Json{{"seq", 1},
                     {"type", "request"},
                     {"command", "initialize"},
                     {"arguments", dap::Json::object()}},
           dap::Json{{"seq", 2}, {"type", "request"}, {"command", "launch"}, {"arguments", launch}},
           dap::Json{{"seq", 3}, {"type", "request"}, {"command", "configurationDone"}},
       })
    reader.Feed(FrameOf(request.dump()));
  readAll();

  // The first byte of each piece says how long it is, so frames arrive split anywhere.
  std::size_t pos = 0;
  while (pos < size && !adapter.Finished()) {
    const std::size_t length = std::size_t{data[pos++]} * 4 + 1;
    const std::size_t piece = std::min(length, size - pos);
    reader.Feed(std::string_view(reinterpret_cast<const char*>(data) + pos, piece));
    pos += piece;
    readAll();
    // The loop's tick: the cog's reports are read and stops told.
    if (s.debugger.client.Connected()) OnTimerTick(s);
    adapter.Notice();
  }
  return 0;
}
