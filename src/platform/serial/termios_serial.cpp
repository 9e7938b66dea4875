#include "platform/serial/termios_serial.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace virk {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int InterByteTimeoutMs = 100;
constexpr int ReadMsPerByte = 10;
constexpr int ReadConstantMs = 100;
constexpr int WriteMsPerByte = 100;
constexpr int WriteConstantMs = 10;
// The input queue the line asks for; input taken while waiting is held up to this.
constexpr std::size_t InputQueueBytes = 4096;

// Rounded up, so that a poll never ends before the deadline.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

Clock::time_point DeadlineAfter(std::size_t count, int msPerByte, int constantMs) {
  // Capped so that a huge count cannot overflow; no caller writes or reads more than a few KB.
  const auto ms = static_cast<long long>(std::min<std::size_t>(count, 1u << 20)) * msPerByte + constantMs;
  return Clock::now() + std::chrono::milliseconds(ms);
}

// The termios code of a rate; nothing for a rate the line cannot be set to.
std::optional<speed_t> SpeedOf(int baud) {
  switch (baud) {
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 500000:
      return B500000;
    case 921600:
      return B921600;
    case 1000000:
      return B1000000;
    case 1500000:
      return B1500000;
    case 2000000:
      return B2000000;
    default:
      return std::nullopt;
  }
}

bool IsHangup(int error) { return error == EIO || error == ENXIO || error == ENODEV || error == EBADF; }

class TermiosSerialDevice final : public SerialDevice {
 public:
  explicit TermiosSerialDevice(int fd) : fd_(fd) {}
  ~TermiosSerialDevice() override {
    ioctl(fd_, TIOCNXCL);  // a pty outlives our descriptor; leave it openable
    flock(fd_, LOCK_UN);
    close(fd_);
  }
  TermiosSerialDevice(const TermiosSerialDevice&) = delete;
  TermiosSerialDevice& operator=(const TermiosSerialDevice&) = delete;

  int BytesWaiting() override {
    if (lost_) return 0;
    int count = 0;
    if (ioctl(fd_, FIONREAD, &count) != 0) {
      if (IsHangup(errno)) lost_ = true;
      return 0;
    }
    if (count == 0 && taken_.empty()) CheckHangup();
    return static_cast<int>(taken_.size()) + std::max(count, 0);
  }

  bool Write(const std::uint8_t* data, std::size_t count) override {
    timedOut_ = false;
    if (lost_) return false;
    const auto deadline = DeadlineAfter(count, WriteMsPerByte, WriteConstantMs);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = write(fd_, data + done, count - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) {
        if (IsHangup(errno)) lost_ = true;
        return false;
      }
      // The output queue is full: wait for room, but not past the time-out.
      const int wait = MsLeft(deadline);
      pollfd p{fd_, POLLOUT, 0};
      const int r = wait == 0 ? 0 : poll(&p, 1, wait);
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) timedOut_ = true;
      if (r <= 0) return false;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        lost_ = true;
        return false;
      }
    }
    return true;
  }

  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    if (lost_) return 0;
    const auto deadline = DeadlineAfter(count, ReadMsPerByte, ReadConstantMs);
    std::size_t got = std::min(count, taken_.size());
    std::copy_n(taken_.begin(), got, buffer);
    taken_.erase(taken_.begin(), taken_.begin() + static_cast<std::ptrdiff_t>(got));
    while (got < count) {
      int wait = MsLeft(deadline);
      if (got > 0) wait = std::min(wait, InterByteTimeoutMs);
      if (wait == 0) break;
      pollfd p{fd_, POLLIN, 0};
      const int r = poll(&p, 1, wait);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      if (p.revents & POLLNVAL) {
        lost_ = true;
        break;
      }
      // On a hang-up, take whatever is still queued before giving up.
      const ssize_t n = read(fd_, buffer + got, count - got);
      if (n > 0) {
        got += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // Readable yet nothing to read, or an error: the device is gone.
      lost_ = true;
      break;
    }
    return got;
  }

  bool Lost() const override { return lost_; }
  bool WriteTimedOut() const override { return timedOut_; }

  // The terminal's poll wakes on any input, however much is wanted; what came is
  // taken into our own queue so that the next poll sleeps until more comes.
  bool WaitForInput(int ms) override {
    if (lost_) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      const int r = poll(&p, 1, MsLeft(deadline));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      if (p.revents & POLLNVAL) {
        lost_ = true;
        return false;
      }
      return Take();
    }
  }

  int ReadyDescriptor() const override { return lost_ ? -1 : fd_; }

  bool SetLineRate(int baud) override {
    const std::optional<speed_t> speed = SpeedOf(baud);
    termios t{};
    if (lost_ || !speed || tcgetattr(fd_, &t) != 0) return false;
    cfsetispeed(&t, *speed);
    cfsetospeed(&t, *speed);
    // tcsetattr succeeds when any one change took; the rate is read back to be sure of it.
    if (tcsetattr(fd_, TCSANOW, &t) != 0 || tcgetattr(fd_, &t) != 0) return false;
    return cfgetospeed(&t) == *speed && cfgetispeed(&t) == *speed;
  }

  bool SetStopBits(StopBits stopBits) override {
    termios t{};
    if (lost_ || tcgetattr(fd_, &t) != 0) return false;
    if (stopBits == StopBits::Two) {
      t.c_cflag |= CSTOPB;
    } else {
      t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    }
    if (tcsetattr(fd_, TCSANOW, &t) != 0 || tcgetattr(fd_, &t) != 0) return false;
    return ((t.c_cflag & CSTOPB) != 0) == (stopBits == StopBits::Two);
  }

  bool SetModemLine(ModemLine line, LineLevel level) override {
    if (lost_) return false;
    int bits = line == ModemLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
    return ioctl(fd_, level == LineLevel::On ? TIOCMBIS : TIOCMBIC, &bits) == 0;
  }

 private:
  bool Take() {
    std::uint8_t buffer[InputQueueBytes];
    const std::size_t room = InputQueueBytes - std::min(taken_.size(), InputQueueBytes);
    if (room == 0) return false;  // full: the terminal keeps the rest
    const ssize_t n = read(fd_, buffer, room);
    if (n > 0) {
      taken_.insert(taken_.end(), buffer, buffer + n);
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    // Readable yet nothing to read, or an error: the device is gone.
    lost_ = true;
    return false;
  }

  void CheckHangup() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) lost_ = true;
  }

  int fd_;
  bool lost_ = false;
  std::vector<std::uint8_t> taken_;  // input WaitForInput took, read before the terminal's
  bool timedOut_ = false;
};

SerialOpenError ErrorOf(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
    case EISDIR:
      return SerialOpenError::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return SerialOpenError::PermissionDenied;
    case EBUSY:
    case EWOULDBLOCK:
      return SerialOpenError::Busy;
    default:
      return SerialOpenError::Other;
  }
}

// Raw 115200 8N2, no flow control of either kind, reads that never block by
// themselves (the device waits with poll). A failure here is not fatal: the port
// counts as open and a wrongly set line shows up as missing answers.
void ConfigureLine(int fd, LinkMode mode) {
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CRTSCTS);
    t.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    (void)tcsetattr(fd, TCSANOW, &t);
  }
  // An adapter's latency timer (16 ms by default on many) would cost more than the wire;
  // pseudo-terminals and drivers without the setting refuse it, which is fine.
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) == 0 && (serial.flags & ASYNC_LOW_LATENCY) == 0) {
    serial.flags |= ASYNC_LOW_LATENCY;
    (void)ioctl(fd, TIOCSSERIAL, &serial);
  }
  // Pseudo-terminals have no modem lines and refuse these; that is fine.
  int rts = TIOCM_RTS;
  (void)ioctl(fd, TIOCMBIC, &rts);
  if (mode == LinkMode::Cdc) {
    int dtr = TIOCM_DTR;
    (void)ioctl(fd, TIOCMBIS, &dtr);
  }
}

}  // namespace

SerialOpenResult TermiosSerialPortFactory::Open(const std::string& path, LinkMode mode) {
  if (path.empty()) return Failure{SerialOpenError::NotFound};
  // Non-blocking, so that neither the open (carrier wait) nor a stalled write can
  // hold the program; every wait is a poll with its time-out.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failure{ErrorOf(errno)};
  auto fail = [fd](SerialOpenError error) {
    close(fd);
    return Failure{error};
  };
  if (!isatty(fd)) return fail(SerialOpenError::NotFound);
  // TIOCEXCL keeps other users out but not root, so a port another program made
  // exclusive is refused here too; the lock keeps out every program that locks its
  // ports, root or not.
  int exclusive = 0;
  if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) return fail(SerialOpenError::Busy);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    return fail(errno == EWOULDBLOCK ? SerialOpenError::Busy : ErrorOf(errno));
  if (ioctl(fd, TIOCEXCL) != 0) return fail(ErrorOf(errno));
  ConfigureLine(fd, mode);
  return std::make_unique<TermiosSerialDevice>(fd);
}

std::vector<std::string> TermiosSerialPortFactory::FoundPorts() {
  namespace fs = std::filesystem;
  auto entries = [](const fs::path& folder, auto keep) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (keep(name)) found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  // A by-id name survives replugging and names the adapter, so it comes first.
  std::vector<std::string> ports =
      entries(fs::path(deviceRoot_) / "serial" / "by-id", [](const std::string&) { return true; });
  const std::vector<std::string> ttys = entries(deviceRoot_, [](const std::string& name) {
    return name.starts_with("ttyUSB") || name.starts_with("ttyACM");
  });
  ports.insert(ports.end(), ttys.begin(), ttys.end());
  return ports;
}

}  // namespace virk
