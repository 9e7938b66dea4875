// virk-dap: a Debug Adapter Protocol server on standard input and output, on the same
// core as the other front ends.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "adapter.h"
#include "command_line.h"
#include "debugger/execution.h"
#include "kernel_folder.h"
#include "platform/headless/headless.h"
#include "platform/headless/simulator_process.h"
#include "platform/serial/termios_serial.h"
#include "protocol.h"
#include "session/link/link.h"
#include "session/shell/shell.h"

namespace {

using namespace virk;

constexpr apps::ProgramText Program{
    "virk-dap", "[--help | --version]",
    "Serves the Debug Adapter Protocol on standard input and output, for editors that\n"
    "debug through it. The editor starts it and sends a launch or attach request:\n"
    "\n"
    "  \"simulate\": SOURCE       debug SOURCE on a simulated board started for the session\n"
    "  \"board\": DEVICE, \"source\": SOURCE\n"
    "                           compile SOURCE, load it into the board through its boot\n"
    "                           loader and debug it\n"
    "  \"port\": DEVICE, \"source\": SOURCE\n"
    "                           debug a board whose program carries the kernel\n"
    "  \"cdc\": true              open the port in CDC mode\n"
    "  \"romLoad\": true          with \"board\": load through the boot loader alone, without\n"
    "                           VIRK's faster second-stage loader\n"
    "  \"stopOnEntry\": true      stop at the first instruction instead of running\n"
    "  \"cwd\": DIR               where relative paths start (else the working directory)\n"
    "\n",
    "See virk-dap(1) for the requests it answers.\n"};

// virk-target as the board of a "simulate" launch.
class ChildBoard final : public dap::Board {
 public:
  Result<std::string, std::string> Start(const std::string& source) override {
    return process_.Start(source);
  }
  std::optional<std::string> TakeEnding() override { return process_.TakeEnding(); }
  void Stop() override { process_.Stop(); }

 private:
  SimulatorProcess process_;
};

// Writes all of text to standard output; false once the client has stopped reading.
bool WriteAll(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      apps::PrintHelp(std::cout, Program);
      return 0;
    }
    if (arg == "--version") {
      apps::PrintVersion(std::cout, Program);
      return 0;
    }
    return apps::UsageError(
        std::cerr, Program,
        arg.starts_with("-") ? apps::UnrecognisedOption(arg) : "takes no arguments, not '" + arg + "'");
  }
  // A client that goes away shows as a failed write, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);

  SystemClock clock;
  HeadlessWindows windows;
  NullDesktop desktop;
  TermiosSerialPortFactory serial;
  windows.Open(MainWindow);
  Session session;
  session.shell.kernelFolder = apps::KernelFolder().string();
  session.services.clock = &clock;
  session.services.windows = &windows;
  session.services.desktop = &desktop;
  session.services.serial = &serial;

  ChildBoard board;
  bool clientReading = true;
  dap::Adapter adapter(session, board, [&clientReading](const std::string& frame) {
    if (clientReading) clientReading = WriteAll(frame);
  });
  windows.errorSink = [&adapter](const std::string& text) { adapter.ShowError(text); };

  dap::FrameReader reader;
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
        std::optional<dap::Frame> frame = reader.Next();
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
  CloseLink(session);
  board.Stop();
  return 0;
}
