#pragma once

// Runs the built virk-target and talks to it over its pseudo-terminal, as the debugger does.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "link/protocol.h"

extern char** environ;

namespace virk::sim::test {

inline const char* TargetBinary() { return VIRK_BINARY_DIR "/apps/virk-target/virk-target"; }

// A temporary directory of the test's own.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "virk-sim-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const auto file = path_ / name;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class TargetProcess {
 public:
  explicit TargetProcess(std::vector<std::string> args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    args.insert(args.begin(), TargetBinary());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn(&pid_, TargetBinary(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~TargetProcess() {
    Close();
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }

  // The first line of standard output: the device path.
  std::string ReadDevice() {
    std::string line;
    char c;
    while (Readable(out_, 5000) && read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // Waits for the exit; returns the exit code (or -1).
  int Wait() {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Terminate() {
    kill(pid_, SIGTERM);
    return Wait();
  }
  std::string Stderr() {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while (Readable(err_, 100) && (n = read(err_, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

  // Opens the terminal the way the debugger's serial layer does: exclusive, raw.
  bool Open(const std::string& device) {
    fd_ = open(device.c_str(), O_RDWR | O_NOCTTY);
    if (fd_ < 0) return false;
    ioctl(fd_, TIOCEXCL);
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    tcsetattr(fd_, TCSANOW, &t);
    return true;
  }
  // Sets the rate of our end, as the serial device does.
  bool SetRate(speed_t speed) {
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return false;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return tcsetattr(fd_, TCSANOW, &t) == 0;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  void Send(std::vector<std::uint8_t> bytes) { (void)!write(fd_, bytes.data(), bytes.size()); }
  void Command(KernelLetter letter, std::uint32_t argument = 0) {
    const KernelCommand frame = EncodeKernelCommand(letter, argument);
    Send({frame.begin(), frame.end()});
  }
  // Reads `count` bytes or what came within `ms`.
  std::vector<std::uint8_t> Read(std::size_t count, int ms = 2000) {
    std::vector<std::uint8_t> bytes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (bytes.size() < count) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !Readable(fd_, static_cast<int>(left.count()))) break;
      std::uint8_t buffer[4096];
      const ssize_t n = read(fd_, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }
  std::vector<std::uint32_t> Dump() {
    Command(KernelLetter::Dump);
    const auto bytes = Read(2048);
    std::vector<std::uint32_t> longs;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
      longs.push_back(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                      static_cast<std::uint32_t>(bytes[i + 3]) << 24);
    }
    return longs;
  }

 private:
  static bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0 && (p.revents & (POLLIN | POLLHUP));
  }
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  int fd_ = -1;
};

}  // namespace virk::sim::test
