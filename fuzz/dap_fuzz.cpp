// Whatever a client sends, in whatever pieces: the frame reader and the adapter take
// it without crashing, hanging or holding more than a frame's bounds. Nothing starts
// here: the board refuses to start and the session has no serial ports, so a launch
// ends in its error response like every other request without a program.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "adapter.h"
#include "platform/headless/headless.h"
#include "protocol.h"
#include "session/session.h"
#include "support/no_sleep_clock.h"

namespace {

using namespace virk;

class NoBoard final : public dap::Board {
 public:
  Result<std::string, std::string> Start(const std::string&) override {
    return Failure(std::string("no board in the fuzzer"));
  }
  std::optional<std::string> TakeEnding() override { return std::nullopt; }
  void Stop() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  test::NoSleepClock clock;
  HeadlessWindows windows;
  Session s;
  s.services.clock = &clock;
  s.services.windows = &windows;
  NoBoard board;
  dap::Adapter adapter(s, board, [](const std::string& frame) {
    // Every frame out is a header and a body that says it is JSON.
    if (frame.rfind("Content-Length: ", 0) != 0) std::abort();
  });
  windows.errorSink = [&adapter](const std::string& text) { adapter.ShowError(text); };

  // The first byte of each piece says how long it is, so frames arrive split anywhere.
  dap::FrameReader reader;
  std::size_t pos = 0;
  while (pos < size && !adapter.Finished()) {
    const std::size_t length = std::size_t{data[pos++]} * 4 + 1;
    const std::size_t piece = std::min(length, size - pos);
    reader.Feed(std::string_view(reinterpret_cast<const char*>(data) + pos, piece));
    pos += piece;
    while (!adapter.Finished()) {
      std::optional<dap::Frame> frame = reader.Next();
      if (!frame) break;
      adapter.HandleFrame(*frame);
      adapter.Notice();
    }
  }
  return 0;
}
