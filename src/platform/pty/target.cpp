#include "platform/pty/target.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "platform/pty/control_server.h"
#include "platform/pty/line_pacer.h"
#include "platform/pty/note_writer.h"
#include "platform/pty/pseudo_terminal.h"

namespace virk {

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

// Clocks emulated between two looks at the line when running as fast as possible.
constexpr std::uint64_t FastSlice = 1u << 20;
// In real time, never emulate more than this much ahead of a look at the line.
constexpr nanoseconds RealTimeSlice = std::chrono::milliseconds(1);
// The bytes from the peer read ahead of a paced line.
constexpr std::size_t InboundAhead = 4096;

// Signals that end the target arrive on a descriptor; the old mask is put back at the end.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  }
  ~SignalBlock() {
    if (fd_ >= 0) close(fd_);
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  int Fd() const { return fd_; }

 private:
  sigset_t old_{};
  int fd_ = -1;
};

// The debugged cog's WAITCNTs as lines on a descriptor, one when a wait begins and
// one when it ends. A full pipe drops the line: the board must never wait for the reader.
class WaitNotes {
 public:
  explicit WaitNotes(int fd) : fd_(fd) {
    if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
  void Tell(const std::optional<sim::Board::CounterWait>& wait, std::uint64_t now) {
    // The same wait is told once: its address and the clock it ends at.
    const Told key{wait.has_value(), wait ? wait->address : 0, wait ? now + wait->clocksLeft : 0};
    if (key.waiting == told_.waiting && key.address == told_.address && key.end == told_.end) return;
    told_ = key;
    char text[64];
    const int n = wait ? std::snprintf(text, sizeof text, "waitcnt %03X %llu %u\n", wait->address,
                                       static_cast<unsigned long long>(wait->clocksLeft), wait->frequency)
                       : std::snprintf(text, sizeof text, "waitcnt none\n");
    if (n > 0) (void)!write(fd_, text, static_cast<std::size_t>(n));
  }

 private:
  struct Told {
    bool waiting = false;
    std::uint32_t address = 0;
    std::uint64_t end = 0;
  };
  int fd_;
  Told told_;
};

}  // namespace

int ServeBoard(const BoardMaker& makeBoard, const TargetOptions& options, std::ostream& out,
               std::ostream& err) {
  auto opened = PseudoTerminal::Open();
  if (!opened) {
    err << "virk-target: " << opened.error() << "\n";
    return 2;
  }
  PseudoTerminal& pty = **opened;
  const std::string& device = pty.Device();
  if (!pty.WatchingPeers())
    err << "virk-target: cannot watch " << device << "; reopening it may need TIOCNXCL\n";

  DeviceLink link(options.link.value_or(""), device);
  if (options.link) {
    const auto made = link.Make();
    if (!made) {
      err << "virk-target: " << made.error() << "\n";
      return 2;
    }
  }
  SignalBlock signals;

  auto made = makeBoard();
  if (!made) {
    err << "virk-target: " << made.error() << "\n";
    return 2;
  }
  sim::Board& board = **made;
  // Ready before the device path goes out: a peer that has the path may ask at once.
  std::unique_ptr<ControlServer> control;
  if (options.control) {
    auto listening = ControlServer::Listen(*options.control, sim::BoardRequests());
    if (!listening) {
      err << "virk-target: " << listening.error() << "\n";
      return 2;
    }
    control = std::move(*listening);
  }
  // The board's own time in milliseconds: the loader's timeouts and the pace of pin reports.
  const auto boardStart = SteadyClock::now();
  auto wallMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - boardStart).count();
  };

  out << device << "\n";
  out.flush();

  const bool fast = options.speed == Speed::Fast;
  // The program's own kernel sends at the line's speed already.
  auto paced = [&] { return options.pacing == Pacing::Line && !board.Paced(); };
  std::uint32_t frequency = board.ClockFrequency();
  auto baseWall = SteadyClock::now();
  std::uint64_t baseClock = board.Now();
  auto emulatedNow = [&](SteadyClock::time_point wall) {
    const auto elapsed = std::chrono::duration_cast<nanoseconds>(wall - baseWall).count();
    return baseClock + static_cast<std::uint64_t>(static_cast<long double>(elapsed) * frequency / 1e9L);
  };
  // While nothing runs (the kernel holds the cog and the other cogs wait), the system counter
  // still goes on in real time, as on the chip, also under --fast.
  auto keepTime = [&](SteadyClock::time_point wall) {
    std::uint64_t next = 0;
    if (!board.NextActivity(next) && !board.DueAt())
      (void)board.RunUntil(std::max(board.Now(), emulatedNow(wall)));
  };
  // Both directions of the line, each at the rate the peer set on the terminal: what the board
  // sends, and what it receives (a load costs its wire time too).
  LinePacer line(SteadyClock::now());
  LinePacer inbound(SteadyClock::now());
  int lineRate = 115200;
  int frameBits = 11;
  auto followRate = [&] {
    const int rate = pty.LineRate();
    const int bits = pty.FrameBits();
    if (rate <= 0 || (rate == lineRate && bits == frameBits)) return;
    if (rate != lineRate) board.SetLineRate(static_cast<std::uint32_t>(rate));
    lineRate = rate;
    frameBits = bits;
    line.SetRate(rate, bits);
    inbound.SetRate(rate, bits);
  };
  auto deliver = [&] {
    const auto bytes = inbound.Due(SteadyClock::now(), paced());
    if (bytes.empty()) return;
    keepTime(SteadyClock::now());
    board.Receive(bytes, wallMs());
    inbound.Written(bytes.size());
  };
  NoteWriter notes(err);
  WaitNotes waits(options.waitNotes);
  // The board stays at reset until a peer first opens the line, so that what the program sends
  // from its start reaches someone.
  bool atReset = pty.WatchingPeers() && !pty.HasPeer();

  for (;;) {
    const auto wall = SteadyClock::now();
    // Emulate.
    std::uint64_t next = 0;
    const bool runnable = board.NextActivity(next);
    const auto due = board.DueAt();
    if (atReset) {
      baseWall = wall;
      baseClock = board.Now();
    } else if (fast) {
      if (runnable) {
        (void)board.RunUntil(std::max(board.Now(), next) + FastSlice);
      } else if (due) {
        (void)board.RunUntil(*due);
      } else {
        keepTime(wall);
      }
      if (runnable || due) {
        baseWall = wall;
        baseClock = board.Now();
      }
    } else {
      const std::uint64_t target = emulatedNow(wall);
      const std::uint64_t slice = frequency / 1000 + 1;
      // With nothing to run the counter just moves on; otherwise emulate in short slices.
      (void)board.RunUntil(runnable || due ? std::min(target, board.Now() + 20 * slice) : target);
      // A host that cannot keep up (or was suspended) drops the time it lost.
      if (target > board.Now() + frequency / 2) {
        baseWall = wall;
        baseClock = board.Now();
      }
    }
    board.Service(wallMs());
    if (options.waitNotes >= 0) waits.Tell(board.DebuggedCogCounterWait(), board.Now());
    for (const std::string& note : board.TakeNotes()) notes.Write(note);
    if (board.ClockFrequency() != frequency) {
      baseWall = SteadyClock::now();
      baseClock = board.Now();
      frequency = board.ClockFrequency();
    }
    if (board.TakeLineReset()) line.Clear();
    const auto produced = board.TakeOutput();
    if (pty.HasPeer()) line.Queue(produced);

    // Write what the line lets through.
    const auto chunk = line.Due(SteadyClock::now(), paced());
    if (!chunk.empty()) {
      const ssize_t n = pty.Write(chunk);
      if (n >= 0) line.Written(static_cast<std::size_t>(n));
    }

    // Wait for the line, a signal or the next piece of work.
    nanoseconds wait = nanoseconds::max();
    if (!atReset && (board.NextActivity(next) || board.DueAt())) wait = fast ? nanoseconds(0) : RealTimeSlice;
    if (const auto wake = board.WakeInMs(wallMs()))
      wait = std::min<nanoseconds>(wait, std::chrono::milliseconds(*wake));
    if (const auto byte = line.Wait(SteadyClock::now(), paced())) wait = std::min(wait, *byte);
    if (const auto byte = inbound.Wait(SteadyClock::now(), paced())) wait = std::min(wait, *byte);
    // A paced line takes no more from the peer than a buffer's worth ahead: the rest waits in the
    // terminal, as it would in the adapter.
    const short wantInput = inbound.Waiting() < InboundAhead ? POLLIN : 0;
    std::vector<pollfd> fds = {
        {signals.Fd(), POLLIN, 0}, {pty.PeerWatchFd(), POLLIN, 0}, {pty.MasterFd(), wantInput, 0}};
    if (control) control->AddPollFds(fds);
    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    if (wait != nanoseconds::max()) {
      timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
      timeoutPtr = &timeout;
    }
    if (ppoll(fds.data(), fds.size(), timeoutPtr, nullptr) < 0 && errno != EINTR) {
      err << "virk-target: waiting for the line failed: " << std::strerror(errno) << "\n";
      return 2;
    }
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      if (read(signals.Fd(), &info, sizeof info) > 0) break;
    }
    if ((fds[1].revents & POLLIN) && pty.TakePeerEvents()) {
      line.Clear();
      inbound.Clear();
    }
    if (pty.HasPeer()) atReset = false;
    if (fds[2].revents & POLLIN) {
      std::uint8_t buffer[InboundAhead];
      const ssize_t n = pty.Read(buffer);
      // The peer sets its rate before it sends at it: what came now is at the rate set now.
      followRate();
      if (n > 0) inbound.Queue(std::span(buffer, static_cast<std::size_t>(n)));
    }
    deliver();
    // Between two runs: the requests see the chip as it stands.
    if (control) {
      const std::uint64_t before = board.Now();
      control->Serve(board, std::span(fds).subspan(3));
      // A request that took the chip back in time: real time goes on from there.
      if (board.Now() < before) {
        baseWall = SteadyClock::now();
        baseClock = board.Now();
      }
    }
  }
  return 0;
}

}  // namespace virk
