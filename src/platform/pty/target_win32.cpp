// virk-target's line on Windows: a named pipe, \\.\pipe\virk-target-PID, served to one
// peer at a time with the same pace and the same reset rule as the pseudo-terminal.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <windows.h>

#include "platform/pty/control_server_win32.h"
#include "platform/pty/line_pacer.h"
#include "platform/pty/note_writer.h"
#include "platform/pty/target.h"

namespace virk {

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

constexpr std::uint64_t FastSlice = 1u << 20;
constexpr nanoseconds RealTimeSlice = std::chrono::milliseconds(1);
constexpr DWORD PipeBufferBytes = 1u << 16;
// Win32 waits in whole milliseconds; a pipe with nothing to say is looked at this often.
constexpr DWORD IdleLookMs = 10;

std::atomic<bool> stopAsked{false};

BOOL WINAPI OnConsoleEvent(DWORD) {
  stopAsked = true;
  return TRUE;
}

// The board's end of the pipe. Its handle does not block: a connect, a read or a write
// says at once how it went, and the loop looks again after its wait.
class PipeLine {
 public:
  PipeLine() = default;
  PipeLine(const PipeLine&) = delete;
  PipeLine& operator=(const PipeLine&) = delete;
  ~PipeLine() {
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
  }

  [[nodiscard]] Result<void, std::string> Open() {
    for (int instance = 0; instance < 100; ++instance) {
      name_ = "\\\\.\\pipe\\virk-target-" + std::to_string(GetCurrentProcessId());
      if (instance > 0) name_ += "-" + std::to_string(instance);
      pipe_ = CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_NOWAIT | PIPE_REJECT_REMOTE_CLIENTS,
                               1, PipeBufferBytes, PipeBufferBytes, 0, nullptr);
      if (pipe_ != INVALID_HANDLE_VALUE) return {};
      if (GetLastError() != ERROR_ACCESS_DENIED && GetLastError() != ERROR_PIPE_BUSY) break;
    }
    return Failure{"cannot make the pipe " + name_ + " (error " + std::to_string(GetLastError()) + ")"};
  }

  const std::string& Device() const { return name_; }
  bool HasPeer() const { return peer_; }

  // Takes a peer that came. True when the last one went: what was on its way to it is void.
  [[nodiscard]] bool TakePeerEvents() {
    if (peer_) return false;
    if (ConnectNamedPipe(pipe_, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
      peer_ = true;
      return false;
    }
    // A peer that came and went before we looked leaves the pipe to be reset.
    if (GetLastError() == ERROR_NO_DATA) DisconnectNamedPipe(pipe_);
    return false;
  }

  // Bytes the peer sent; 0 when none came. A peer that went is let go here.
  std::size_t Read(std::uint8_t* buffer, std::size_t size, bool& peerWent) {
    peerWent = false;
    if (!peer_) return 0;
    DWORD n = 0;
    if (ReadFile(pipe_, buffer, static_cast<DWORD>(size), &n, nullptr)) return n;
    if (GetLastError() != ERROR_NO_DATA) LetGo(peerWent);
    return 0;
  }

  // How many of the bytes the pipe took.
  std::size_t Write(const std::vector<std::uint8_t>& bytes, bool& peerWent) {
    peerWent = false;
    if (!peer_) return 0;
    DWORD n = 0;
    if (WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) return n;
    if (GetLastError() != ERROR_NO_DATA || !PeerThere()) LetGo(peerWent);
    return 0;
  }

 private:
  bool PeerThere() {
    DWORD available = 0;
    return PeekNamedPipe(pipe_, nullptr, 0, nullptr, &available, nullptr) != 0;
  }

  void LetGo(bool& peerWent) {
    DisconnectNamedPipe(pipe_);
    peer_ = false;
    peerWent = true;
  }

  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  std::string name_;
  bool peer_ = false;
};

// The debugged cog's WAITCNTs on standard output after the device line. A pipe that is
// full drops the line: the board must never wait for the reader.
class WaitNotes {
 public:
  WaitNotes() {
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    if (GetFileType(out_) == FILE_TYPE_PIPE) {
      DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
      (void)SetNamedPipeHandleState(out_, &mode, nullptr, nullptr);
    }
  }
  void Tell(const std::optional<sim::Board::CounterWait>& wait, std::uint64_t now) {
    const Told key{wait.has_value(), wait ? wait->address : 0, wait ? now + wait->clocksLeft : 0};
    if (key.waiting == told_.waiting && key.address == told_.address && key.end == told_.end) return;
    told_ = key;
    char text[64];
    const int n = wait ? std::snprintf(text, sizeof text, "waitcnt %03X %llu %u\n", wait->address,
                                       static_cast<unsigned long long>(wait->clocksLeft), wait->frequency)
                       : std::snprintf(text, sizeof text, "waitcnt none\n");
    DWORD written = 0;
    if (n > 0) (void)WriteFile(out_, text, static_cast<DWORD>(n), &written, nullptr);
  }

 private:
  struct Told {
    bool waiting = false;
    std::uint32_t address = 0;
    std::uint64_t end = 0;
  };
  HANDLE out_;
  Told told_;
};

}  // namespace

int ServeBoard(const BoardMaker& makeBoard, const TargetOptions& options, std::ostream& out,
               std::ostream& err) {
  if (options.link) {
    err << "virk-target: --link makes a symbolic link to a pseudo-terminal, which Windows has not\n";
    return 2;
  }
  PipeLine pipe;
  if (const auto opened = pipe.Open(); !opened) {
    err << "virk-target: " << opened.error() << "\n";
    return 2;
  }
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  auto made = makeBoard();
  if (!made) {
    err << "virk-target: " << made.error() << "\n";
    return 2;
  }
  sim::Board& board = **made;
  // Ready before the device path goes out: a peer that has the path may ask at once.
  std::unique_ptr<PipeControlServer> control;
  if (options.control) {
    auto listening = PipeControlServer::Listen(*options.control, sim::BoardRequests());
    if (!listening) {
      err << "virk-target: " << listening.error() << "\n";
      return 2;
    }
    control = std::move(*listening);
  }
  const auto boardStart = SteadyClock::now();
  auto wallMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - boardStart).count();
  };
  out << pipe.Device() << "\n";
  out.flush();
  // Waits of a millisecond are what the pace and the real-time slices need.
  timeBeginPeriod(1);

  const bool fast = options.speed == Speed::Fast;
  auto paced = [&] { return options.pacing == Pacing::Line && !board.Paced(); };
  std::uint32_t frequency = board.ClockFrequency();
  auto baseWall = SteadyClock::now();
  std::uint64_t baseClock = board.Now();
  auto emulatedNow = [&](SteadyClock::time_point wall) {
    const auto elapsed = std::chrono::duration_cast<nanoseconds>(wall - baseWall).count();
    return baseClock + static_cast<std::uint64_t>(static_cast<long double>(elapsed) * frequency / 1e9L);
  };
  auto keepTime = [&](SteadyClock::time_point wall) {
    std::uint64_t next = 0;
    if (!board.NextActivity(next) && !board.DueAt())
      (void)board.RunUntil(std::max(board.Now(), emulatedNow(wall)));
  };
  LinePacer line(SteadyClock::now());
  NoteWriter notes(err);
  std::optional<WaitNotes> waits;
  if (options.waitNotes >= 0) waits.emplace();
  (void)pipe.TakePeerEvents();
  bool atReset = !pipe.HasPeer();
  while (!stopAsked) {
    const auto wall = SteadyClock::now();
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
      (void)board.RunUntil(runnable || due ? std::min(target, board.Now() + 20 * slice) : target);
      if (target > board.Now() + frequency / 2) {
        baseWall = wall;
        baseClock = board.Now();
      }
    }
    board.Service(wallMs());
    if (waits) waits->Tell(board.DebuggedCogCounterWait(), board.Now());
    for (const std::string& note : board.TakeNotes()) notes.Write(note);
    if (board.ClockFrequency() != frequency) {
      baseWall = SteadyClock::now();
      baseClock = board.Now();
      frequency = board.ClockFrequency();
    }
    if (board.TakeLineReset()) line.Clear();
    const auto produced = board.TakeOutput();
    if (pipe.HasPeer()) line.Queue(produced);
    bool peerWent = false;
    const auto chunk = line.Due(SteadyClock::now(), paced());
    if (!chunk.empty()) line.Written(pipe.Write(chunk, peerWent));
    if (peerWent) line.Clear();

    nanoseconds wait = std::chrono::milliseconds(IdleLookMs);
    if (!atReset && (board.NextActivity(next) || board.DueAt())) wait = fast ? nanoseconds(0) : RealTimeSlice;
    if (const auto wake = board.WakeInMs(wallMs()))
      wait = std::min<nanoseconds>(wait, std::chrono::milliseconds(*wake));
    if (const auto byte = line.Wait(SteadyClock::now(), paced())) wait = std::min(wait, *byte);
    if (pipe.HasPeer()) wait = std::min<nanoseconds>(wait, std::chrono::milliseconds(1));
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    if (ms > 0) Sleep(static_cast<DWORD>(ms));

    (void)pipe.TakePeerEvents();
    if (pipe.HasPeer()) atReset = false;
    std::uint8_t buffer[4096];
    const std::size_t n = pipe.Read(buffer, sizeof buffer, peerWent);
    if (peerWent) line.Clear();
    if (n > 0) {
      keepTime(SteadyClock::now());
      board.Receive(std::span(buffer, n), wallMs());
    }
    // Between two runs: the requests see the chip as it stands.
    if (control) control->Serve(board);
  }
  timeEndPeriod(1);
  return 0;
}

}  // namespace virk
