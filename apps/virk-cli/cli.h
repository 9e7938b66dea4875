#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ports/serial_device.h"
#include "session/session.h"

namespace virk::cli {

// Exit codes.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;    // a command could not do its job (file not found, ...)
inline constexpr int ExitNoLink = 2;    // the port or the simulator could not be opened; bad usage
inline constexpr int ExitLinkLost = 3;  // the link went away during the commands

struct Context {
  Session& session;
  std::ostream& out;
  std::ostream& err;
};

// The words of the command line (or of a script) after the global options.
class Words {
 public:
  explicit Words(std::vector<std::string> words) : words_(std::move(words)) {}
  bool Done() const { return pos_ >= words_.size(); }
  const std::string& Peek() const { return words_[pos_]; }
  std::string Next() { return words_[pos_++]; }
  // The next word unless it is missing.
  bool TryNext(std::string& word) {
    if (Done()) return false;
    word = Next();
    return true;
  }

 private:
  std::vector<std::string> words_;
  std::size_t pos_ = 0;
};

// A command takes its own arguments from words and returns an exit code; a
// non-zero code ends the run with that code.
using Handler = int (*)(Context&, Words&);

// What a command needs of the cog before it starts. The kernel answers nothing while the cog
// runs, and a step in flight ends in a report that changes what the command would see.
enum class CogNeed {
  Nothing,     // works at any time: stop, wait, asm, ...
  StepDone,    // waits for a step in flight to end: state, cog, select, ...
  StoppedCog,  // as StepDone, then refuses a cog that runs: run, step, dump, ...
};

struct Registrar {
  Registrar(const char* name, Handler handler, CogNeed need);
};

#define VIRK_CLI_COMMAND(name, handler, need) \
  static const ::virk::cli::Registrar virk_cli_registrar_##handler(name, handler, ::virk::cli::CogNeed::need)

// SOURCE [-o OUT] and the command's flags, in any order, up to the next command's first word:
// false (with the message) when -o has no file name.
struct Flag {
  std::string_view name;
  bool* set;
};
bool ReadSourceAndOutput(Context& ctx, Words& words, std::string& source, std::string& out,
                         std::initializer_list<Flag> flags = {});
// Whether out names the source file itself (by any path or link), with the message when it does:
// building over the source would destroy it.
bool OutputIsSource(Context& ctx, const std::string& source, const std::string& out);
// Writes `bytes` to `path`, whole or not at all; false, with "Error: cannot write PATH: WHY",
// when that fails.
bool WriteOutputFile(Context& ctx, const std::string& path, std::span<const std::uint8_t> bytes);

Handler FindCommand(const std::string& name);
CogNeed CommandNeed(const std::string& name);
// Waits for a step in flight as need says; false, with "Error: the cog is running", when the
// command needs a stopped cog and it runs.
bool CogReady(Context& ctx, CogNeed need);
std::vector<std::string> CommandNames();

// Global options, each provided by the area that owns it.
// --port DEVICE [--cdc]: open the link before the commands; false when it failed.
bool OpenPort(Context& ctx, const std::string& device, LinkMode mode);
// --simulate SOURCE: start the simulated target and load SOURCE, unless the first
// command is a load of its own; false when it failed.
enum class SimulatorLoad { Now, ByFirstCommand };
// `kernel`: virk-target's --kernel, or "" for its default.
bool StartSimulator(Context& ctx, const std::string& source, SimulatorLoad load, const std::string& kernel);
void StopSimulator(Context& ctx);
// load FILE on the simulated board: the board starts again on FILE, unless it was started on
// FILE for this very load. True without a simulated board; false when the board could not start.
bool PutOnSimulator(Context& ctx, const std::string& source);
// --board DEVICE SOURCE: build SOURCE with the open kernel, load it into the board on
// DEVICE, connect and load the listing; false when any of it failed.
bool StartOnBoard(Context& ctx, const std::string& device, LinkMode mode, const std::string& source);

}  // namespace virk::cli
