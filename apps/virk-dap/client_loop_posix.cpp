// The client's loop over poll: standard input and the link's descriptor.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "client_loop.h"
#include "debugger/execution.h"
#include "protocol.h"
#include "session/session.h"
#include "session/shell/shell.h"

namespace virk::dap {

void PrepareClientStreams() {
  // A client that goes away shows as a failed write, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
}

bool WriteToClient(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void ServeClient(Session& session, Adapter& adapter, SystemClock& clock, const bool& clientReading) {
  FrameReader reader;
  std::int64_t nextTick = clock.NowMs() + TimerTickMs;
  std::string chunk(64 * 1024, '\0');
  const Execution& execution = session.debugger.execution;
  while (!adapter.Finished() && clientReading) {
    // With a link the tick keeps its pace and reports are read as they come; without
    // one only the client wakes the loop. A watchpoint's pause ends on time, not at
    // the next tick, and the client is answered while it lasts.
    const bool ticking = session.debugger.client.Connected();
    const std::int64_t wake = std::min(nextTick, execution.Deadline().value_or(nextTick));
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {WatchedLinkDescriptor(session), POLLIN, 0}};
    const int timeout = ticking ? static_cast<int>(std::max<std::int64_t>(0, wake - clock.NowMs())) : -1;
    if (poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout) < 0 && errno != EINTR) break;

    if (fds[0].revents != 0) {
      const ssize_t n = read(STDIN_FILENO, chunk.data(), chunk.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        adapter.ClientGone();
        break;
      }
      reader.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
      while (!adapter.Finished()) {
        std::optional<Frame> frame = reader.Next();
        if (!frame) break;
        adapter.HandleFrame(*frame);
        adapter.Notice();
      }
    }
    if (fds[1].fd >= 0 && fds[1].revents != 0) {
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
