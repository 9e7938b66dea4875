#include "platform/headless/simulator_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace virk {

namespace {

constexpr auto StartTimeout = std::chrono::seconds(10);
constexpr auto StopTimeout = std::chrono::milliseconds(1000);
// The board answers between two slices of its run, each far shorter than this.
constexpr auto ControlTimeout = std::chrono::seconds(5);
constexpr const char* ControlSocketName = "control";

bool IsExecutable(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
}

std::string ExitText(int status) {
  if (WIFEXITED(status)) return "virk-target ended with exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "virk-target was ended by signal " + std::to_string(WTERMSIG(status));
  return "virk-target ended";
}

}  // namespace

std::string FindSimulatorProgram() {
  if (const char* env = std::getenv("VIRK_TARGET"); env && *env) return env;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path dir = self.parent_path();
    for (const auto& candidate : {dir / ".." / "virk-target" / "virk-target", dir / "virk-target"})
      if (IsExecutable(candidate)) return std::filesystem::weakly_canonical(candidate, ec).string();
  }
  if (const char* path = std::getenv("PATH")) {
    std::string list = path;
    std::size_t begin = 0;
    while (begin <= list.size()) {
      std::size_t end = list.find(':', begin);
      if (end == std::string::npos) end = list.size();
      const std::string entry = list.substr(begin, end - begin);
      const std::filesystem::path candidate =
          std::filesystem::path(entry.empty() ? "." : entry) / "virk-target";
      if (IsExecutable(candidate)) return candidate.string();
      begin = end + 1;
    }
  }
  return {};
}

Result<std::string, std::string> SimulatorProcess::Start(const std::string& source) {
  SimulatorProcess next;
  next.options_ = options_;
  auto started = next.Launch(source);
  if (!started) return started;
  Stop();
  std::swap(pid_, next.pid_);
  std::swap(output_, next.output_);
  std::swap(controlDir_, next.controlDir_);
  std::swap(control_, next.control_);
  pendingNotes_.clear();
  wait_.reset();
  // The chip waits at reset for the line's peer, so the record starts with the program. A board
  // that cannot record runs on without.
  if (pinRecord_ > 0) (void)Control("pin-record-limit " + std::to_string(pinRecord_));
  return started;
}

Result<std::string, std::string> SimulatorProcess::Launch(const std::string& source) {
  const std::string program = FindSimulatorProgram();
  if (program.empty()) return Failure{"virk-target not found (set VIRK_TARGET or PATH)"};
  if (!IsExecutable(program)) return Failure{"virk-target not found: " + program};
  std::string dir = (std::filesystem::temp_directory_path() / "virk-target-XXXXXX").string();
  if (!mkdtemp(dir.data())) return Failure{std::string("mkdtemp: ") + std::strerror(errno)};
  controlDir_ = dir;
  const std::string controlPath = dir + "/" + ControlSocketName;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    Stop();
    return Failure{std::string("pipe: ") + std::strerror(errno)};
  }

  // Everything the child needs is prepared before fork: after it only
  // async-signal-safe calls are allowed.
  static char waitNotes[] = "--wait-notes";  // the notes of the cog's waits, after the path
  static char control[] = "--control";
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), waitNotes, control,
                             const_cast<char*>(controlPath.c_str())};
  for (const std::string& option : options_) argv.push_back(const_cast<char*>(option.c_str()));
  argv.push_back(const_cast<char*>(source.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    Stop();
    return Failure{std::string("fork: ") + std::strerror(errno)};
  }
  if (pid == 0) {
    // The simulator must not outlive a debugger that dies without stopping it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    dup2(pipeFds[1], STDOUT_FILENO);  // dup2 clears close-on-exec on the copy
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  pid_ = pid;
  output_ = pipeFds[0];

  // The first line of the child's output is the device path.
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      Stop();
      return Failure{"virk-target did not report its device"};
    }
    pollfd p{output_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char c;
    const ssize_t n = read(output_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {  // the child ended before it printed a path
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
      Stop();
      return Failure{ExitText(status)};
    }
    if (c == '\n') break;
    if (c != '\r') line.push_back(c);
    if (line.size() > 4096) {
      Stop();
      return Failure{"virk-target wrote no device path"};
    }
  }
  if (line.empty() || line[0] != '/') {
    Stop();
    return Failure{"virk-target wrote no device path: " + line};
  }
  return line;
}

void SimulatorProcess::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + StopTimeout;
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  if (output_ >= 0) {
    close(output_);
    output_ = -1;
  }
  pendingNotes_.clear();
  wait_.reset();
  control_->Close();
  if (!controlDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(controlDir_, ec);
    controlDir_.clear();
  }
}

std::string SimulatorProcess::ControlPath() const {
  return controlDir_.empty() ? std::string() : controlDir_ + "/" + ControlSocketName;
}

Result<std::vector<std::string>, std::string> SimulatorProcess::Control(const std::string& request) {
  if (pid_ <= 0) return Failure{std::string("the simulated board is not running")};
  if (!control_->Connected()) {
    if (auto connected = control_->Connect(ControlPath()); !connected) return Failure{connected.error()};
  }
  return control_->Request(request, ControlTimeout);
}

std::optional<BoardCounterWait> SimulatorProcess::CounterWait() {
  const auto now = std::chrono::steady_clock::now();
  for (;;) {
    if (output_ < 0) break;
    pollfd p{output_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
    char buffer[1024];
    const ssize_t n = read(output_, buffer, sizeof buffer);
    if (n <= 0) break;
    pendingNotes_.append(buffer, static_cast<std::size_t>(n));
  }
  for (std::size_t end; (end = pendingNotes_.find('\n')) != std::string::npos;) {
    const std::string line = pendingNotes_.substr(0, end);
    pendingNotes_.erase(0, end + 1);
    unsigned address = 0;
    unsigned long long clocks = 0;
    unsigned frequency = 0;
    if (std::sscanf(line.c_str(), "waitcnt %x %llu %u", &address, &clocks, &frequency) == 3 && frequency > 0)
      wait_ = TimedWait{static_cast<int>(address), static_cast<double>(clocks) / frequency, now};
    else if (line == "waitcnt none")
      wait_.reset();
  }
  // A line that never ends is no note.
  if (pendingNotes_.size() > 4096) pendingNotes_.clear();
  if (!wait_) return std::nullopt;
  const double passed = std::chrono::duration<double>(now - wait_->told).count();
  return BoardCounterWait{wait_->address, std::max(0.0, wait_->seconds - passed)};
}

std::optional<std::string> SimulatorProcess::TakeEnding() {
  int status = 0;
  if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
  pid_ = -1;
  Stop();
  return ExitText(status);
}

}  // namespace virk
