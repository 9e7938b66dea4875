// The client's loop on Windows, which has no poll over a pipe and a port together: a
// thread reads standard input, and the loop looks at the link while the cog runs.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "client_loop.h"
#include "debugger/execution.h"
#include "protocol.h"
#include "session/session.h"
#include "session/shell/shell.h"

namespace virk::dap {

namespace {

// How long one look at the link waits for input while the cog runs.
constexpr int LinkLookMs = 5;

// Standard input as it comes, from a thread of its own.
class ClientInput {
 public:
  ClientInput() {
    std::thread([this] { ReadAll(); }).detach();  // ends with the process, blocked in a read
  }
  // What came, once some has or ms have passed (-1: as long as it takes); ended once the
  // client has closed its end and all was taken.
  std::string Take(int ms, bool& ended) {
    std::unique_lock lock(mutex_);
    auto ready = [this] { return !bytes_.empty() || ended_; };
    if (ms < 0) {
      came_.wait(lock, ready);
    } else {
      came_.wait_for(lock, std::chrono::milliseconds(ms), ready);
    }
    ended = ended_ && bytes_.empty();
    return std::exchange(bytes_, {});
  }

 private:
  void ReadAll() {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    std::string chunk(64 * 1024, '\0');
    for (;;) {
      DWORD n = 0;
      const bool read = ReadFile(in, chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr) != 0;
      const std::lock_guard lock(mutex_);
      if (!read || n == 0) {
        ended_ = true;
        came_.notify_all();
        return;
      }
      bytes_.append(chunk.data(), n);
      came_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable came_;
  std::string bytes_;
  bool ended_ = false;
};

}  // namespace

void PrepareClientStreams() {
  // The protocol counts bytes: no line ends may be rewritten on either stream.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

bool WriteToClient(const std::string& text) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD n = 0;
    if (!WriteFile(out, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr) || n == 0)
      return false;
    done += n;
  }
  return true;
}

void ServeClient(Session& session, Adapter& adapter, SystemClock& clock, const bool& clientReading) {
  FrameReader reader;
  ClientInput input;
  std::int64_t nextTick = clock.NowMs() + TimerTickMs;
  const Execution& execution = session.debugger.execution;
  while (!adapter.Finished() && clientReading) {
    const bool ticking = session.debugger.client.Connected();
    const bool watching = ticking && !execution.IsStopped();
    const std::int64_t wake = std::min(nextTick, execution.Deadline().value_or(nextTick));
    const int timeout = ticking ? static_cast<int>(std::max<std::int64_t>(0, wake - clock.NowMs())) : -1;

    bool ended = false;
    const std::string bytes = input.Take(watching ? 0 : timeout, ended);
    if (ended) {
      adapter.ClientGone();
      break;
    }
    if (!bytes.empty()) {
      reader.Feed(bytes);
      while (!adapter.Finished()) {
        std::optional<Frame> frame = reader.Next();
        if (!frame) break;
        adapter.HandleFrame(*frame);
        adapter.Notice();
      }
    } else if (watching && session.debugger.client.WaitForInput(std::min(timeout, LinkLookMs))) {
      OnLinkInput(session);
      adapter.Notice();
    }
    const std::int64_t now = clock.NowMs();
    if (now >= nextTick || now >= execution.Deadline().value_or(nextTick)) {
      if (session.debugger.client.Connected()) OnTimerTick(session);
      nextTick = clock.NowMs() + TimerTickMs;
      adapter.Notice();
    }
  }
}

}  // namespace virk::dap
