#pragma once

// Running the real programs for end-to-end tests: virk-target behind its
// pseudo-terminal and scripted virk-cli sessions, with their output taken apart.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace virk::e2e {

std::string TargetPath();
std::string CliPath();

// A directory of its own for one test, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path Write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// virk-target running a program; its first output line names the pty.
class Target {
 public:
  explicit Target(const std::vector<std::string>& args);
  ~Target();
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  bool Started() const { return !device_.empty(); }
  const std::string& Device() const { return device_; }
  const std::string& Error() const { return error_; }
  void Kill();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string device_;
  std::string error_;
};

struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs virk-cli with the arguments (plus --script when the script is not empty)
// in dir and waits for it, at most timeoutMs.
CliResult RunCli(const std::filesystem::path& dir, std::vector<std::string> args,
                 const std::string& script = {}, int timeoutMs = 120000);

// A child process started in dir; for tests that must act while virk-cli runs.
class Process {
 public:
  Process(const std::filesystem::path& dir, const std::vector<std::string>& argv);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // Reads output until the text has appeared on stdout or the time is up.
  bool WaitForOutput(const std::string& text, int timeoutMs);
  CliResult Finish(int timeoutMs);

 private:
  void Pump(int waitMs);
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  CliResult result_;
};

// What the scripted commands print, block by block.
struct StateBlock {
  std::string pc;
  int runState = -1;
  std::string field0, field1;
};
struct ListingRowOut {
  int row = -1;
  bool checked = false;
  std::string front0, back0, front1, back1;  // "-" for no colour of its own
  std::string text0, text1;
};
struct ListingBlock {
  std::vector<ListingRowOut> rows;
  std::string status;
  // The row showing the cog address, or nullptr.
  const ListingRowOut* RowAt(int address) const;
  // The first row whose source text contains the text, or nullptr.
  const ListingRowOut* RowWith(const std::string& source) const;
};
struct CogBlock {
  std::vector<std::uint32_t> words;  // 512
};
struct Output {
  std::vector<StateBlock> states;
  std::vector<ListingBlock> listings;
  std::vector<CogBlock> cogs;
};
Output ParseOutput(const std::string& out);

// The script with check-mirror after every wait and every stop: the mirror the session
// keeps must equal a full dump whenever the cog is stopped.
std::string WithMirrorChecks(const std::string& script);

}  // namespace virk::e2e
