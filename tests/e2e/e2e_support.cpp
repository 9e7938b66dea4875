#include "e2e_support.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace virk::e2e {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Starts argv[0] in dir with stdout and stderr on pipes (err may be null: then it
// goes to the test's own stderr).
pid_t Spawn(const std::filesystem::path& dir, const std::vector<std::string>& argv, int* out, int* err) {
  int outPipe[2], errPipe[2] = {-1, -1};
  if (pipe2(outPipe, O_CLOEXEC) != 0) return -1;
  if (err && pipe2(errPipe, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  if (err) posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  *out = outPipe[0];
  if (err) {
    close(errPipe[1]);
    *err = errPipe[0];
  }
  return pid;
}

// Reads what is there now from the descriptors; false when both are at their end.
bool ReadSome(int fd[2], std::string* into[2], int waitMs) {
  pollfd fds[2];
  int n = 0;
  int map[2];
  for (int i = 0; i < 2; ++i)
    if (fd[i] >= 0) {
      fds[n] = {fd[i], POLLIN, 0};
      map[n++] = i;
    }
  if (n == 0) return false;
  if (poll(fds, static_cast<nfds_t>(n), waitMs) <= 0) return true;
  char buffer[4096];
  for (int k = 0; k < n; ++k) {
    if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
    if (got > 0) {
      into[map[k]]->append(buffer, static_cast<std::size_t>(got));
    } else {
      close(fd[map[k]]);
      fd[map[k]] = -1;
    }
  }
  return true;
}

int WaitExit(pid_t pid, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (MsLeft(deadline) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(5000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string TargetPath() { return VIRK_BINARY_DIR "/apps/virk-target/virk-target"; }
std::string CliPath() { return VIRK_BINARY_DIR "/apps/virk-cli/virk-cli"; }

TempDir::TempDir() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("virk-e2e-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Write(const std::string& name, const std::string& text) const {
  const auto file = path_ / name;
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

Target::Target(const std::vector<std::string>& args) {
  std::vector<std::string> argv{TargetPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = Spawn({}, argv, &out_, nullptr);
  if (pid_ < 0) {
    error_ = "cannot start " + TargetPath();
    return;
  }
  // The first line names the pty; an assembler error ends the program instead.
  std::string text, unused;
  int fds[2] = {out_, -1};
  std::string* into[2] = {&text, &unused};
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (text.find('\n') == std::string::npos && fds[0] >= 0 && MsLeft(deadline) > 0)
    ReadSome(fds, into, MsLeft(deadline));
  out_ = fds[0];
  const auto eol = text.find('\n');
  if (eol == std::string::npos) {
    error_ = "virk-target gave no device: " + text;
    return;
  }
  device_ = text.substr(0, eol);
}

void Target::Kill() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (out_ >= 0) close(out_);
  out_ = -1;
}

Target::~Target() { Kill(); }

Process::Process(const std::filesystem::path& dir, const std::vector<std::string>& argv) {
  pid_ = Spawn(dir, argv, &out_, &err_);
}

Process::~Process() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

void Process::Pump(int waitMs) {
  int fds[2] = {out_, err_};
  std::string* into[2] = {&result_.out, &result_.err};
  ReadSome(fds, into, waitMs);
  out_ = fds[0];
  err_ = fds[1];
}

bool Process::WaitForOutput(const std::string& text, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (result_.out.find(text) == std::string::npos) {
    if (MsLeft(deadline) == 0 || (out_ < 0 && err_ < 0)) return false;
    Pump(std::min(MsLeft(deadline), 100));
  }
  return true;
}

CliResult Process::Finish(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while ((out_ >= 0 || err_ >= 0) && MsLeft(deadline) > 0) Pump(std::min(MsLeft(deadline), 100));
  if (pid_ > 0) result_.exitCode = WaitExit(pid_, MsLeft(deadline));
  pid_ = -1;
  return result_;
}

CliResult RunCli(const std::filesystem::path& dir, std::vector<std::string> args, const std::string& script,
                 int timeoutMs) {
  std::vector<std::string> argv{CliPath()};
  if (!script.empty()) {
    const auto file = dir / "session.script";
    std::ofstream(file, std::ios::binary) << script;
    argv.push_back("--script");
    argv.push_back(file.string());
  }
  argv.insert(argv.end(), args.begin(), args.end());
  Process cli(dir, argv);
  return cli.Finish(timeoutMs);
}

const ListingRowOut* ListingBlock::RowAt(int address) const {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%03X ", address);
  for (const ListingRowOut& r : rows)
    if (r.text0.rfind(prefix, 0) == 0) return &r;
  return nullptr;
}

const ListingRowOut* ListingBlock::RowWith(const std::string& source) const {
  for (const ListingRowOut& r : rows)
    if (r.text1.find(source) != std::string::npos) return &r;
  return nullptr;
}

namespace {
std::vector<std::string> SplitTabs(const std::string& line, std::size_t fields) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() + 1 < fields) {
    const auto tab = line.find('\t', start);
    if (tab == std::string::npos) break;
    parts.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  parts.push_back(line.substr(start));
  return parts;
}

bool IsCogLine(const std::string& line) {
  if (line.size() != 12 || line[3] != ' ') return false;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (i != 3 && !std::isxdigit(static_cast<unsigned char>(line[i]))) return false;
  return true;
}
}  // namespace

Output ParseOutput(const std::string& out) {
  Output result;
  std::istringstream in(out);
  std::string line;
  ListingBlock* listing = nullptr;
  CogBlock* cog = nullptr;
  while (std::getline(in, line)) {
    const auto fields = SplitTabs(line, 8);
    const std::string& key = fields[0];
    if (key == "PC" && fields.size() == 2) {
      result.states.push_back({});
      result.states.back().pc = fields[1];
    } else if (key == "RunState" && !result.states.empty()) {
      result.states.back().runState = std::atoi(fields[1].c_str());
    } else if (key == "Field0" && !result.states.empty()) {
      result.states.back().field0 = fields.size() > 1 ? line.substr(7) : "";
    } else if (key == "Field1" && !result.states.empty()) {
      result.states.back().field1 = fields.size() > 1 ? line.substr(7) : "";
    } else if (fields.size() == 8 && !key.empty() && std::isdigit(static_cast<unsigned char>(key[0]))) {
      if (!listing || std::atoi(key.c_str()) == 0) {
        result.listings.push_back({});
        listing = &result.listings.back();
      }
      listing->rows.push_back({std::atoi(key.c_str()), fields[1] == "1", fields[2], fields[3], fields[4],
                               fields[5], fields[6], fields[7]});
    } else if (key == "Status" && listing) {
      listing->status = fields.size() > 1 ? line.substr(7) : "";
    } else if (key == "Title") {
      listing = nullptr;
    } else if (IsCogLine(line)) {
      if (line.rfind("000 ", 0) == 0) {
        result.cogs.push_back({});
        cog = &result.cogs.back();
      }
      if (cog) cog->words.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(4), nullptr, 16)));
    }
  }
  return result;
}

std::string WithMirrorChecks(const std::string& script) {
  std::string checked;
  std::size_t start = 0;
  while (start < script.size()) {
    std::size_t end = script.find('\n', start);
    if (end == std::string::npos) end = script.size();
    const std::string line = script.substr(start, end - start);
    checked += line + '\n';
    if (line.rfind("wait", 0) == 0 || line == "stop" || line == "command stop") checked += "check-mirror\n";
    start = end + 1;
  }
  return checked;
}

}  // namespace virk::e2e
