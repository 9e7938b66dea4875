/*
 * Plays the kernel's side of the serial line for tests, either as a device in memory or behind a
 * pseudo-terminal served by a thread. Both hand arriving bytes to Core::Take, which records them,
 * cuts them into command frames, and answers from scripted cog and hub contents or passes the
 * bytes to a backend. Answers wait in one queue until the line delivers them. The public methods
 * change or read this shared core under its mutex, and waiting calls are woken through its
 * condition variable.
 */
#include "support/kernel_double.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#endif

#include "core/instruction.h"

namespace virk::test {

// Bytes in order, taken from the front: a vector and the offset of its first byte,
// so that what goes in and comes out is copied a run at a time.
class ByteQueue {
 public:
  // Bytes before head_ are already taken but still stored; head_ does not pass the end of the
  // vector.
  [[nodiscard]] std::size_t Size() const { return bytes_.size() - head_; }
  [[nodiscard]] bool Empty() const { return Size() == 0; }
  // Valid only until the queue is next changed, since growing may move the storage.
  [[nodiscard]] const std::uint8_t* Data() const { return bytes_.data() + head_; }
  void Push(std::uint8_t byte) { bytes_.push_back(byte); }
  void Append(const std::uint8_t* data, std::size_t count) {
    bytes_.insert(bytes_.end(), data, data + count);
  }
  void Drop(std::size_t count) {
    head_ += std::min(count, Size());
    // Space is given back only when the queue runs empty, so dropping a part moves no bytes.
    if (head_ == bytes_.size()) {
      bytes_.clear();
      head_ = 0;
    }
  }
  std::size_t Take(std::uint8_t* buffer, std::size_t count) {
    const std::size_t n = std::min(count, Size());
    std::copy_n(Data(), n, buffer);
    Drop(n);
    return n;
  }
  // Limited to what is still queued, so the vector is not cut below head_.
  void DropLast(std::size_t count) { bytes_.resize(bytes_.size() - std::min(count, Size())); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t head_ = 0;
};

// What both lines share, under one mutex: the pty's thread and the test both use it.
struct KernelDouble::Core {
  mutable std::mutex mutex;
  // Signalled when bytes come in, when output has gone out, and when the pseudo-terminal is
  // closed; waiters test their own condition again.
  std::condition_variable changed;

  CogWords cog{};
  // Empty until a test changes it: the pattern is made where it is read, so that a
  // fuzzer's run does not build 64 KB it never reads.
  std::vector<std::uint8_t> hub;
  // Without a value the Info command gets no answer of its own, only the extra bytes if some are
  // set.
  std::optional<std::uint32_t> info = 0x18;
  // The halves sent by Low and High, kept until a Write joins them.
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  // When set it replaces Answer: the script's cog, hub and answer lengths then play no part.
  std::unique_ptr<KernelBackend> backend;

  Bytes received;
  Bytes frame;  // the command received so far
  ByteQueue out;
  // The pieces still to arrive, one after the other.
  ByteQueue later;
  // The lengths of the pieces in `later`, in order; their sum is the size of that queue.
  std::deque<std::size_t> pieces;

  bool silent = false;
  // The full lengths by default: 512 cog longs of 4 bytes, and a block of 512 hub bytes. A test
  // changes them to get answers cut short or too long.
  std::size_t dumpLength = 2048;
  std::size_t hubLength = 512;
  std::size_t extraBytes = 0;
  bool reading = true;
  bool paced = false;
  std::optional<KernelLetter> disappearOn;
  // The in-memory device: the one plugged in last, and whether it has gone.
  int generation = 0;
  bool lost = false;
  bool lostWhenDrained = false;
  // Set once a pty's thread shares the core.
  bool threaded = false;

  Core() {
    // Each cell holds its own address, 0x10000005 in cell 5, so a word read from the wrong place
    // shows.
    for (std::size_t a = 0; a < cog.size(); ++a) cog[a] = 0x10000000u + static_cast<std::uint32_t>(a);
  }

  std::uint8_t HubAt(std::uint32_t address) const {
    const std::uint32_t a = address & 0xFFFF;
    // Adding the high byte makes neighbouring 256-byte pages differ, as a * 7 alone repeats in its
    // low byte. At 0x0102 the sum is 1806 + 1 = 0x70F, so the byte is 0x0F.
    return hub.empty() ? static_cast<std::uint8_t>(a * 7 + (a >> 8)) : hub[a];
  }
  std::vector<std::uint8_t>& Hub() {
    if (hub.empty()) {
      // Built aside and moved in at the end: HubAt gives the pattern only while hub is empty.
      std::vector<std::uint8_t> pattern(0x10000);
      for (std::uint32_t a = 0; a < pattern.size(); ++a) pattern[a] = HubAt(a);
      hub = std::move(pattern);
    }
    return hub;
  }

  std::unique_lock<std::mutex> Guard() const {
    // An empty lock holds nothing. The flag can be read without the mutex because the pty sets it
    // before its thread starts.
    return threaded ? std::unique_lock(mutex) : std::unique_lock<std::mutex>();
  }

  // Bytes already in `out` and pieces yet to arrive both count as still to be read.
  bool Drained() const { return out.Empty() && pieces.empty(); }
  std::size_t PendingBytes() const { return out.Size() + later.Size(); }

  void Put(std::uint8_t byte) { out.Push(byte); }
  void Collect() {
    const Bytes more = backend->TakeOutput();
    out.Append(more.data(), more.size());
  }
  void Advance(int ms) {
    if (!backend) return;
    backend->Advance(ms);
    Collect();
  }

  // Records and answers what came; false when the device goes away with it (the
  // bytes after the frame that makes it go are never received).
  bool Take(const std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      received.push_back(data[i]);
      // The frame is kept between calls, so a command split over several writes is put together
      // here.
      frame.push_back(data[i]);
      // Only the first byte is tested, so a byte of the same value inside a frame is taken as
      // data.
      if (frame[0] != FrameStart) {  // a control byte (or noise): nothing to answer
        frame.clear();
        continue;
      }
      if (frame.size() < KernelCommandBytes) continue;
      const std::optional<ParsedFrame> parsed = ParseFrame(frame.data(), frame.size());
      // Cleared before the result is looked at: a frame that does not parse is dropped whole and
      // the next byte starts afresh.
      frame.clear();
      if (!parsed) continue;
      // An empty option equals no letter. Returning here also keeps this run of bytes from the
      // backend.
      if (disappearOn == parsed->letter) return false;
      if (!backend) Answer(parsed->letter, parsed->argument);
    }
    if (backend) {
      // The backend gets the run as it came, control bytes included, and does its own framing.
      // Advancing by 0 ms collects what it can answer at once.
      backend->Receive(std::span(data, count));
      Advance(0);
    }
    return true;
  }

  void Answer(KernelLetter letter, std::uint32_t argument) {
    switch (letter) {
      case KernelLetter::Dump:
        if (silent) return;
        // Low byte first: byte 5 is bits 8 to 15 of cell 1. Past the 2048 bytes of the cog comes
        // filler.
        for (std::size_t i = 0; i < dumpLength; ++i)
          Put(i < 2048 ? static_cast<std::uint8_t>(cog[i / 4] >> (8 * (i % 4))) : 0xEE);
        break;
      case KernelLetter::HubBlock:
        if (silent) return;
        for (std::uint32_t i = 0; i < hubLength; ++i) Put(HubAt(argument + i));
        break;
      case KernelLetter::Info:
        if (silent) return;
        if (info)
          for (int i = 0; i < 4; ++i) Put(static_cast<std::uint8_t>(*info >> (8 * i)));
        break;
      case KernelLetter::Break:
        // The mask keeps the address within the 512 cells.
        cog[argument & 511] = BreakInstruction;
        return;
      case KernelLetter::Low:
        low = argument;
        return;
      case KernelLetter::High:
        high = argument;
        return;
      case KernelLetter::Write:
        // Low 0x1234 and High 0xABCD store 0xABCD1234.
        cog[argument & 511] = high << 16 | low;
        return;
      default:
        return;  // "r", "s", "e", "p": the bytes received are their record
    }
    // Only Dump, HubBlock and Info get this far, and not when silent; the extra bytes follow their
    // answers.
    for (std::size_t i = 0; i < extraBytes; ++i) Put(0xA5);
  }
};

// The in-memory line, used from one thread as a port is: it takes the core's lock
// only where a pty's thread shares the core.
class KernelDouble::Memory final : public SerialDevice {
 public:
  // Reads the generation through the member, as the parameter has been moved from; core_ is
  // declared first and so is set first.
  explicit Memory(std::shared_ptr<Core> core) : core_(std::move(core)), generation_(core_->generation) {}

  int BytesWaiting() override {
    const auto lock = core_->Guard();
    if (Gone()) return 0;
    // The next piece arrives only when the one before has been read out, and one per call, so a
    // reader sees the pieces separately. Read does not fetch pieces, so the caller has to ask here
    // first.
    if (core_->out.Empty() && !core_->pieces.empty()) {
      const std::size_t piece = core_->pieces.front();
      core_->pieces.pop_front();
      core_->out.Append(core_->later.Data(), piece);
      core_->later.Drop(piece);
    }
    return static_cast<int>(core_->out.Size());
  }
  bool Write(const std::uint8_t* data, std::size_t count) override {
    const auto lock = core_->Guard();
    timedOut_ = false;
    if (Gone()) return false;
    // Both a lost device and a stopped line make Write return false; this flag tells the caller
    // which it was.
    timedOut_ = !core_->reading;
    if (timedOut_) return false;
    // The write that makes the device go still succeeds; the loss shows at the next call.
    if (!core_->Take(data, count)) core_->lost = true;
    core_->changed.notify_all();
    return true;
  }
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    const auto lock = core_->Guard();
    if (Gone()) return 0;
    const std::size_t n = core_->out.Take(buffer, count);
    core_->changed.notify_all();
    return n;
  }
  bool Lost() const override {
    const auto lock = core_->Guard();
    return Gone();
  }
  // Only a backend has time to let pass; the script's answers are there at once.
  bool WaitForInput(int ms) override {
    const auto lock = core_->Guard();
    if (Gone() || !core_->backend) return false;
    const std::size_t before = core_->out.Size();
    core_->Advance(ms);
    return core_->out.Size() > before;
  }
  bool WriteTimedOut() const override { return timedOut_; }

 private:
  bool Gone() const {
    // Gone when a newer device has been handed out, when the loss was set outright, or when the
    // test asked for it once the output is read.
    return generation_ != core_->generation || core_->lost || (core_->lostWhenDrained && core_->Drained());
  }

  std::shared_ptr<Core> core_;
  const int generation_;
  bool timedOut_ = false;
};

// The master side of a pseudo-terminal, served by a thread of its own.
#ifdef _WIN32
// Windows has no pseudo-terminals: the suites that run there take the in-memory line.
class KernelDouble::Pty {
 public:
  // Throwing here makes the construction of a double with this line fail; the other members only
  // let the shared code compile.
  explicit Pty(Core&) { throw std::runtime_error("no pseudo-terminal on Windows"); }
  const std::string& Path() const { return path_; }
  void StopLine(bool) {}
  void Close() {}

 private:
  std::string path_;
};
#else
class KernelDouble::Pty {
 public:
  explicit Pty(Core& core) : core_(core) {
    core_.threaded = true;
    // Non-blocking because the thread reads and writes with the mutex held; a full terminal must
    // not stop it there.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pty");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no pty name");
    path_ = name;
    // Held open so the master never reads EIO while the debugger has the port closed;
    // raw so that nothing is echoed before the debugger configures the line.
    keep_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    tcgetattr(keep_, &t);
    cfmakeraw(&t);
    tcsetattr(keep_, TCSANOW, &t);
    thread_ = std::thread([this] { Run(); });
  }
  ~Pty() {
    stop_ = true;
    // The thread sees stop_ within one poll or sleep, a few milliseconds. It has to end before the
    // descriptors it uses are closed.
    thread_.join();
    if (master_ >= 0) close(master_);
    if (keep_ >= 0) close(keep_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& Path() const { return path_; }
  // Acts on the terminal itself, not just this descriptor, so what the debugger writes to its own
  // end is held back too.
  void StopLine(bool stopped) { tcflow(keep_, stopped ? TCOOFF : TCOON); }
  // The thread does the close: a descriptor closed while another thread polls it
  // stays alive until that poll returns.
  void Close() {
    std::unique_lock lock(core_.mutex);
    closeRequested_ = true;
    // Waiting releases the mutex, which the thread needs to do the close.
    core_.changed.wait(lock, [this] { return master_ < 0; });
  }

 private:
  // The caller holds the mutex. The -1 left in master_ is what Close waits for and what keeps a
  // second close from doing anything.
  void CloseLocked() {
    if (master_ < 0) return;
    close(master_);
    master_ = -1;
    close(keep_);
    keep_ = -1;
  }

  void Run() {
    using Clock = std::chrono::steady_clock;
    auto pacedSince = Clock::now();
    std::size_t pacedSent = 0;
    auto& out = core_.out;
    while (!stop_) {
      std::unique_lock lock(core_.mutex);
      if (closeRequested_) {
        CloseLocked();
        closeRequested_ = false;
        core_.changed.notify_all();
      }
      if (master_ < 0) {
        // After the close the thread only waits for stop_; it sleeps without the lock so that the
        // test can go on.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      const bool reading = core_.reading;
      // POLLOUT is asked for only when there is output; an idle terminal is nearly always writable
      // and would turn the loop into a busy one.
      pollfd p{master_, static_cast<short>((reading ? POLLIN : 0) | (out.Empty() ? 0 : POLLOUT)), 0};
      const int fd = master_;
      lock.unlock();
      // Polled without the lock so the test can use the core meanwhile. Nothing wakes this call
      // when the test queues bytes, so the 2 ms bound how long they wait.
      poll(&p, 1, 2);
      lock.lock();
      if (master_ != fd) continue;
      if (reading && (p.revents & POLLIN)) {
        std::uint8_t buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
          if (!core_.Take(buffer, static_cast<std::size_t>(n))) CloseLocked();
          core_.changed.notify_all();
        }
      }
      // Starting the count anew while idle keeps the quiet time from building up credit that would
      // let the next answer out in one burst.
      if (master_ < 0 || out.Empty()) {
        pacedSent = 0;
        pacedSince = Clock::now();
        core_.changed.notify_all();
        continue;
      }
      std::size_t allowed = out.Size();
      if (core_.paced) {
        const auto us =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - pacedSince).count();
        // Bytes the line could have carried since pacing began: after half a second, half of
        // LineBytesPerSecond. What was sent already is taken off, and the test before the
        // subtraction keeps the unsigned difference from wrapping.
        const auto due = static_cast<std::size_t>(us * LineBytesPerSecond / 1000000);
        allowed = std::min(allowed, due > pacedSent ? due - pacedSent : 0);
      }
      const std::size_t chunk = std::min<std::size_t>(allowed, 4096);
      // A write that would block returns -1 and drops nothing, and a partial one drops only what
      // went, so the rest is tried again in the next pass.
      const ssize_t n = chunk == 0 ? 0 : write(master_, out.Data(), chunk);
      if (n > 0) {
        out.Drop(static_cast<std::size_t>(n));
        pacedSent += static_cast<std::size_t>(n);
      }
      if (out.Empty()) core_.changed.notify_all();
    }
  }

  Core& core_;
  int master_ = -1;
  int keep_ = -1;
  std::string path_;
  std::thread thread_;
  // Atomic because the destructor sets it without the mutex; closeRequested_ is used only under
  // it.
  std::atomic<bool> stop_{false};
  bool closeRequested_ = false;
};
#endif  // _WIN32

KernelDouble::KernelDouble(KernelLine line) : core_(std::make_shared<Core>()) {
  if (line == KernelLine::Pty) pty_ = std::make_unique<Pty>(*core_);
}

KernelDouble::KernelDouble(std::unique_ptr<KernelBackend> backend) : core_(std::make_shared<Core>()) {
  core_->backend = std::move(backend);
}

// The pty's thread goes first: it uses the core.
KernelDouble::~KernelDouble() { pty_.reset(); }

std::unique_ptr<SerialDevice> KernelDouble::Device() {
  std::lock_guard lock(core_->mutex);
  // Works like plugging in again: devices handed out before count as gone, and an earlier loss is
  // forgotten. The setting made by SetLostWhenDrained stays in force.
  ++core_->generation;
  core_->lost = false;
  return std::make_unique<Memory>(core_);
}

const std::string& KernelDouble::SlavePath() const {
  // Gives the returned reference something lasting to refer to when there is no pseudo-terminal.
  static const std::string none;
  return pty_ ? pty_->Path() : none;
}

void KernelDouble::SetCog(int address, std::uint32_t value) {
  std::lock_guard lock(core_->mutex);
  // The address is not masked as it is for commands from the line, so it must be within 0 to 511.
  core_->cog[static_cast<std::size_t>(address)] = value;
}

void KernelDouble::SetCogImage(const CogWords& words) {
  std::lock_guard lock(core_->mutex);
  core_->cog = words;
}

std::uint32_t KernelDouble::Cog(int address) const {
  std::lock_guard lock(core_->mutex);
  return core_->cog[static_cast<std::size_t>(address)];
}

CogWords KernelDouble::CogImage() const {
  std::lock_guard lock(core_->mutex);
  return core_->cog;
}

void KernelDouble::SetHub(std::uint32_t address, std::uint8_t value) {
  std::lock_guard lock(core_->mutex);
  // The first change builds the whole 64 KB pattern, so the other addresses still read as before.
  core_->Hub()[address & 0xFFFF] = value;
}

void KernelDouble::FillHub(std::uint8_t value) {
  std::lock_guard lock(core_->mutex);
  std::fill_n(core_->Hub().begin(), 0x10000, value);
}

std::uint8_t KernelDouble::Hub(std::uint32_t address) const {
  std::lock_guard lock(core_->mutex);
  return core_->HubAt(address);
}

void KernelDouble::SetInfo(std::optional<std::uint32_t> info) {
  std::lock_guard lock(core_->mutex);
  core_->info = info;
}

void KernelDouble::Send(const Bytes& bytes) {
  std::lock_guard lock(core_->mutex);
  core_->out.Append(bytes.data(), bytes.size());
}

void KernelDouble::SendPiece(std::span<const std::uint8_t> piece) {
  std::lock_guard lock(core_->mutex);
  // Only the in-memory device moves pieces on to the output; the pty's thread does not look at
  // them.
  core_->later.Append(piece.data(), piece.size());
  core_->pieces.push_back(piece.size());
}

void KernelDouble::Flood(std::size_t bytes) {
  std::lock_guard lock(core_->mutex);
  // Because 131 is odd, 256 bytes in a row all differ, so a lost or repeated byte shows: the first
  // two are 0x5A and 0xD9.
  for (std::size_t i = 0; i < bytes; ++i) core_->out.Push(static_cast<std::uint8_t>(0x5A ^ (i * 131)));
}

std::size_t KernelDouble::Pending() const {
  std::lock_guard lock(core_->mutex);
  return core_->PendingBytes();
}

void KernelDouble::TakeBack(std::size_t count) {
  std::lock_guard lock(core_->mutex);
  // Takes the newest bytes that have not been delivered yet; pieces still to arrive are left
  // alone.
  core_->out.DropLast(count);
}

bool KernelDouble::WaitSent(int timeoutMs) {
  std::unique_lock lock(core_->mutex);
  // In memory the caller itself is the reader, so waiting would change nothing. On the pty, sent
  // means handed to the terminal, not read by the debugger.
  if (!pty_) return core_->Drained();
  return core_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [this] { return core_->out.Empty(); });
}

Bytes KernelDouble::Received() const {
  std::lock_guard lock(core_->mutex);
  return core_->received;
}

void KernelDouble::ClearReceived() {
  std::lock_guard lock(core_->mutex);
  core_->received.clear();
}

bool KernelDouble::WaitReceived(std::size_t count, int timeoutMs) {
  std::unique_lock lock(core_->mutex);
  // `count` is the total since the last ClearReceived, and the call returns at once if that many
  // are already there.
  return core_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return core_->received.size() >= count; });
}

void KernelDouble::SetSilent(bool silent) {
  std::lock_guard lock(core_->mutex);
  core_->silent = silent;
}

void KernelDouble::SetDumpLength(std::size_t bytes) {
  std::lock_guard lock(core_->mutex);
  core_->dumpLength = bytes;
}

void KernelDouble::SetHubLength(std::size_t bytes) {
  std::lock_guard lock(core_->mutex);
  core_->hubLength = bytes;
}

void KernelDouble::SetExtraBytes(std::size_t bytes) {
  std::lock_guard lock(core_->mutex);
  core_->extraBytes = bytes;
}

void KernelDouble::SetReading(bool reading) {
  std::lock_guard lock(core_->mutex);
  core_->reading = reading;
}

void KernelDouble::StopLine(bool stopped) {
  if (pty_) {
    // On the pty the terminal's own flow control holds the writer back; in memory the stopped
    // state makes Write report a timeout.
    pty_->StopLine(stopped);
  } else {
    SetReading(!stopped);
  }
}

void KernelDouble::SetPaced(bool paced) {
  std::lock_guard lock(core_->mutex);
  // Only the pty's thread looks at this; the in-memory line hands its bytes over at once.
  core_->paced = paced;
}

void KernelDouble::DisappearOn(std::optional<KernelLetter> letter) {
  std::lock_guard lock(core_->mutex);
  core_->disappearOn = letter;
}

void KernelDouble::Vanish() {
  if (pty_) {
    // Close takes the mutex itself, so it must be called before the lock below; it returns when
    // the thread has closed the terminal.
    pty_->Close();
    return;
  }
  std::lock_guard lock(core_->mutex);
  core_->lost = true;
}

void KernelDouble::SetLostWhenDrained(bool lost) {
  std::lock_guard lock(core_->mutex);
  core_->lostWhenDrained = lost;
}

}  // namespace virk::test
