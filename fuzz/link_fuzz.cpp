// Whatever the kernel side sends, in whatever pieces: the exchanges and the report
// reading take it without reading past IoBuffer or hanging. The line is played by
// a device over the fuzzer's bytes (no pty: each run must be fast and repeatable);
// the first byte of each piece says how many bytes the piece holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "link/report.h"
#include "platform/headless/headless.h"
#include "session/link/link.h"
#include "session/session.h"
#include "support/no_sleep_clock.h"

namespace {

using namespace virk;

class ScriptedLine final : public SerialDevice {
 public:
  ScriptedLine(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int BytesWaiting() override {
    if (waiting_ == 0 && pos_ < size_) {
      const std::size_t piece = data_[pos_++];
      waiting_ = std::min(piece * 23, size_ - pos_);  // up to 5865 bytes at once
    }
    return static_cast<int>(waiting_);
  }
  bool Write(const std::uint8_t*, std::size_t) override { return true; }
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    const std::size_t n = std::min(count, waiting_);
    std::copy_n(data_ + pos_, n, buffer);
    pos_ += n;
    waiting_ -= n;
    return n;
  }
  bool Lost() const override { return pos_ >= size_ && waiting_ == 0 && size_ % 7 == 3; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::size_t waiting_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  test::NoSleepClock clock;
  HeadlessWindows windows;
  Session s;
  s.services.clock = &clock;
  s.services.windows = &windows;
  s.debugger.client.Attach(std::make_unique<ScriptedLine>(data, size));
  for (int round = 0; round < 64 && s.debugger.client.Connected(); ++round) {
    switch (round % 4) {
      case 0:
        (void)DumpCog(s);
        break;
      case 1:
        AskKernelInfo(s);
        break;
      case 2:
        (void)ReadHubBlockOnWire(s, static_cast<std::uint32_t>(round));
        break;
      default:
        for (int i = 0; i < 8; ++i) {
          const Report r = s.debugger.client.ReadReport();
          if (r.kind == ReportKind::Break && (r.brk.address < 0 || r.brk.address > 511)) std::abort();
        }
    }
  }
  return 0;
}
