/*
 * Provides the pseudo-terminal a peer opens like a serial port. Open makes and configures both
 * ends, and the constructor then starts an inotify watch on the device. TakePeerEvents turns the
 * watch's events into the peer count, while LineRate and FrameBits read the settings back through
 * the master. DeviceLink puts a symbolic link to the device at a chosen path and removes it at the
 * end.
 */
#include "platform/pty/pseudo_terminal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace virk {

namespace {

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

bool ConfigureLine(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  // Raw mode turns off echo, line editing and newline translation, so binary bytes pass unchanged;
  // the frame bits are set on top of it.
  cfmakeraw(&t);
  t.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
  t.c_cflag &= ~PARENB;
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

// A speed_t is a code, not a number of bauds, hence the table. A speed not listed gives 0, on
// which ServeBoard keeps the rate it had.
int RateOf(speed_t speed) {
  switch (speed) {
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    case B230400:
      return 230400;
    case B460800:
      return 460800;
    case B500000:
      return 500000;
    case B921600:
      return 921600;
    case B1000000:
      return 1000000;
    case B1500000:
      return 1500000;
    case B2000000:
      return 2000000;
    default:
      return 0;
  }
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    // The other is left at -1, so its destructor closes nothing.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) close(fd_);
}

Result<std::unique_ptr<PseudoTerminal>, std::string> PseudoTerminal::Open() {
  // O_NONBLOCK keeps reads and writes on the master from stalling the board's loop.
  FileDescriptor master(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!master.Ok() || grantpt(master.Get()) != 0 || unlockpt(master.Get()) != 0)
    return Failure{Errno("cannot create a pseudo-terminal")};
  char name[PATH_MAX];
  if (ptsname_r(master.Get(), name, sizeof name) != 0)
    return Failure{Errno("cannot name the pseudo-terminal")};
  std::string device = name;
  // Our own descriptor on the terminal keeps its settings and spares the master the hang-ups of a
  // peer that closes and opens it again.
  FileDescriptor slave(open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave.Ok() || !ConfigureLine(slave.Get())) return Failure{Errno("cannot set up " + device)};
  return std::unique_ptr<PseudoTerminal>(
      new PseudoTerminal(std::move(master), std::move(device), std::move(slave)));
}

PseudoTerminal::PseudoTerminal(FileDescriptor master, std::string device, FileDescriptor slave)
    : master_(std::move(master)), device_(std::move(device)), slave_(std::move(slave)) {
  // Opens and closes by the peer are seen through inotify: a peer that locked the terminal for
  // itself (TIOCEXCL) leaves that mark behind on a pseudo-terminal, which is cleared when it goes.
  FileDescriptor watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  // The slave is already open by now, so our own descriptor raises no IN_OPEN and is not counted
  // as a peer.
  if (watch.Ok() &&
      inotify_add_watch(watch.Get(), device_.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) >= 0) {
    watch_ = std::move(watch);
  } else {
    peers_ = 1;
  }
}

bool PseudoTerminal::TakePeerEvents() {
  bool left = false;
  alignas(inotify_event) char buffer[4096];
  ssize_t n;
  while ((n = read(watch_.Get(), buffer, sizeof buffer)) > 0) {
    for (char* p = buffer; p < buffer + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      const int before = peers_;
      // Events were lost and the count is no longer exact: at least one peer is assumed, so that
      // output is not withheld from it.
      if (e->mask & IN_Q_OVERFLOW) {
        peers_ = std::max(peers_, 1);
      } else if (e->mask & IN_OPEN) {
        ++peers_;
      } else if (e->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
        peers_ = std::max(0, peers_ - 1);
      }
      // Only leaving or reaching zero matters: with two opens the count goes 1, 2, and one close
      // back to 1 flushes nothing.
      if (before == 0 && peers_ > 0) {
        tcflush(slave_.Get(), TCIFLUSH);  // nothing stale for the new peer
      } else if (before > 0 && peers_ == 0) {
        ioctl(slave_.Get(), TIOCNXCL);
        tcflush(slave_.Get(), TCIFLUSH);
        // Stays true even if a new peer opens in the same batch, so the caller still voids what
        // was meant for the old one.
        left = true;
      }
      p += sizeof(inotify_event) + e->len;
    }
  }
  return left;
}

int PseudoTerminal::LineRate() const {
  // On Linux the master's termios calls reach the terminal's own settings, which the peer set.
  termios t{};
  if (tcgetattr(master_.Get(), &t) != 0) return 0;
  return RateOf(cfgetospeed(&t));
}

int PseudoTerminal::FrameBits() const {
  termios t{};
  if (tcgetattr(master_.Get(), &t) != 0) return 11;
  // One start bit, eight data bits and the stop bits: 1 + 8 + 2 = 11, or 10 with a single stop
  // bit.
  return (t.c_cflag & CSTOPB) != 0 ? 11 : 10;
}

ssize_t PseudoTerminal::Read(std::span<std::uint8_t> buffer) {
  return read(master_.Get(), buffer.data(), buffer.size());
}

ssize_t PseudoTerminal::Write(std::span<const std::uint8_t> bytes) {
  return write(master_.Get(), bytes.data(), bytes.size());
}

DeviceLink::~DeviceLink() {
  if (!made_) return;
  char buffer[PATH_MAX];
  const ssize_t n = readlink(path_.c_str(), buffer, sizeof buffer - 1);
  // The link may have been replaced since Make, so it goes only if it still names our device.
  // readlink adds no terminating zero, hence the length.
  if (n >= 0 && std::string(buffer, static_cast<std::size_t>(n)) == target_) unlink(path_.c_str());
}

Result<void, std::string> DeviceLink::Make() {
  struct stat st {};
  // lstat looks at the link itself, so one whose terminal is gone is still found and replaced.
  if (lstat(path_.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) return Failure{path_ + " exists and is not a symbolic link; not replacing it"};
    unlink(path_.c_str());  // a stale link of an earlier run
  }
  if (symlink(target_.c_str(), path_.c_str()) != 0) return Failure{Errno("cannot create the link " + path_)};
  // Set only once the link exists; otherwise the destructor leaves the path alone.
  made_ = true;
  return {};
}

}  // namespace virk
