// virk-cli: the headless front end on the same core as the GUI.
#include <iostream>
#include <map>
#include <sstream>

#include "arguments.h"
#include "cli.h"
#include "command_line.h"
#include "core/commands.h"
#include "files/path_name.h"
#include "files/read_file.h"
#include "kernel_folder.h"
#include "platform/headless/headless.h"
#include "session/link/link.h"
#include "session/shell/shell.h"

namespace virk::cli {

namespace {
struct Entry {
  Handler handler = nullptr;
  CogNeed need = CogNeed::Nothing;
};

std::map<std::string, Entry>& Registry() {
  static std::map<std::string, Entry> registry;
  return registry;
}

// Long enough for any step on a board that runs in real time; a step over a routine that does
// not return runs on after it.
constexpr int StepDoneMs = 5000;

constexpr apps::ProgramText Program{
    "virk-cli",
    "[--port DEVICE [--cdc]] [--board DEVICE SOURCE] [--rom-load] [--simulate SOURCE [--kernel KIND]] "
    "[--script FILE] [--line-rate N] COMMAND...",
    "Runs the COMMANDs in order on one debugging session, without windows.\n"
    "\n"
    "  --port DEVICE      the serial port of the board\n"
    "  --cdc              open the port in CDC mode\n"
    "  --board DEVICE SOURCE  build SOURCE as virk-cli build does, load it into the\n"
    "                     board on DEVICE through its boot loader and debug it\n"
    "  --rom-load         load images (--board, upload) through the chip's boot loader\n"
    "                     alone, without VIRK's faster second stage\n"
    "  --simulate SOURCE  debug SOURCE on a simulated board started for this run\n"
    "  --kernel KIND      the simulated board's kernel: pasm (the open debug kernel\n"
    "                     built into the program, the default when the source allows),\n"
    "                     native (the simulator's own) or auto\n"
    "  --script FILE      read commands from FILE, one a line; '#' starts a comment\n"
    "  --line-rate N      the fastest line rate to ask the open debug kernel for\n"
    "                     (0, the default: the fastest that works; 115200: none faster)\n"};

void PrintCommands(std::ostream& out) {
  out << "\nCommands:";
  for (const auto& name : CommandNames()) out << ' ' << name;
  out << "\nSee virk-cli(1) for what each command does and prints.\n";
}

// Blank lines and lines starting with '#' are skipped; each other line is one
// command with its arguments separated by blanks.
bool ReadScript(const std::string& path, std::vector<std::string>& words, std::ostream& err) {
  const FileContents script = ReadRegularFile(path);
  if (!script) {
    err << "Error: " << script.error().Message(path) << '\n';
    return false;
  }
  std::istringstream in(*script);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    std::string word;
    while (fields >> word) words.push_back(word);
  }
  return true;
}
// The link's faults as status field 1 shows them. The commands after one could
// not reach the kernel, so the first ends the run.
class LinkFaults final : public UiState::Observer {
 public:
  explicit LinkFaults(Session& s) : session_(s) { s.ui.SetObserver(this); }
  ~LinkFaults() override { session_.ui.SetObserver(nullptr); }
  LinkFaults(const LinkFaults&) = delete;
  LinkFaults& operator=(const LinkFaults&) = delete;

  void StatusChanged(int field) override {
    if (field == StatusMessageField && session_.debugger.client.Fault() == LinkFault::NotResponding)
      notResponding_ = true;
  }

  // Says the fault seen since the last call on err and gives its exit code.
  int Take(std::ostream& err) {
    if (session_.debugger.client.Fault() == LinkFault::Lost) {
      err << "Error: " << ComPortLostText << '\n';
      return ExitLinkLost;
    }
    if (!notResponding_) return ExitOk;
    notResponding_ = false;
    err << "Error: " << ComPortNotRespondingText << '\n';
    return ExitFailed;
  }

 private:
  Session& session_;
  bool notResponding_ = false;
};
}  // namespace

Registrar::Registrar(const char* name, Handler handler, CogNeed need) { Registry()[name] = {handler, need}; }

Handler FindCommand(const std::string& name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second.handler;
}

CogNeed CommandNeed(const std::string& name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? CogNeed::Nothing : it->second.need;
}

bool CogReady(Context& ctx, CogNeed need) {
  if (need == CogNeed::Nothing) return true;
  Session& s = ctx.session;
  if (s.debugger.execution.State() == ExecState::Stepping) RunUntilStepDone(s, StepDoneMs);
  if (need == CogNeed::StepDone || s.debugger.execution.IsStopped()) return true;
  ctx.err << "Error: the cog is running\n";
  return false;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const auto& [name, handler] : Registry()) names.push_back(name);
  return names;
}

}  // namespace virk::cli

int main(int argc, char** argv) {
  using namespace virk;
  using namespace virk::cli;
  apps::Utf8Arguments arguments(argc, argv);
  argc = arguments.Count();
  argv = arguments.Values();

  SystemClock clock;
  HeadlessWindows windows;
  NullDesktop desktop;
  windows.errorSink = [](const std::string& text) { std::cerr << "Error: " << text << '\n'; };
  windows.Open(MainWindow);

  Session session;
  session.shell.kernelFolder = NameOf(apps::KernelFolder());
  session.services.clock = &clock;
  session.services.windows = &windows;
  session.services.desktop = &desktop;
  Context ctx{session, std::cout, std::cerr};

  std::string port, simulate, script, kernel, board, boardSource;
  LinkMode mode = LinkMode::Normal;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "--port") {
      if (!value(port)) return apps::UsageError(std::cerr, Program, apps::MissingArgument(arg));
    } else if (arg == "--cdc") {
      mode = LinkMode::Cdc;
    } else if (arg == "--board") {
      if (!value(board) || !value(boardSource))
        return apps::UsageError(std::cerr, Program, "--board takes a DEVICE and a SOURCE");
    } else if (arg == "--rom-load") {
      session.shell.loadWay = LoadWay::RomOnly;
    } else if (arg == "--simulate") {
      if (!value(simulate)) return apps::UsageError(std::cerr, Program, apps::MissingArgument(arg));
    } else if (arg == "--kernel") {
      if (!value(kernel)) return apps::UsageError(std::cerr, Program, apps::MissingArgument(arg));
      if (!apps::IsKernelKind(kernel))
        return apps::UsageError(std::cerr, Program, apps::BadKernelKind(kernel));
    } else if (arg == "--line-rate") {
      std::string text;
      if (!value(text)) return apps::UsageError(std::cerr, Program, apps::MissingArgument(arg));
      const std::optional<int> rate = apps::LineRateOf(text);
      if (!rate) return apps::UsageError(std::cerr, Program, apps::BadLineRate(text));
      session.shell.lineRateThisRun = *rate;
    } else if (arg == "--script") {
      if (!value(script)) return apps::UsageError(std::cerr, Program, apps::MissingArgument(arg));
    } else if (arg == "--help" || arg == "-h") {
      apps::PrintHelp(std::cout, Program);
      PrintCommands(std::cout);
      return ExitOk;
    } else if (arg == "--version") {
      apps::PrintVersion(std::cout, Program);
      return ExitOk;
    } else if (words.empty() && arg.starts_with("-") && arg != "-") {
      // Before the first command every dash word is an option; after it, the
      // commands take their own (asm -o, listing --cog).
      return apps::UsageError(std::cerr, Program, apps::UnrecognisedOption(arg));
    } else {
      words.push_back(arg);
    }
  }
  if (!script.empty() && !ReadScript(script, words, std::cerr)) return ExitNoLink;
  if (words.empty() && simulate.empty() && board.empty())
    return apps::UsageError(std::cerr, Program, "no command");
  if (!board.empty() && (!port.empty() || !simulate.empty()))
    return apps::UsageError(std::cerr, Program,
                            "--board names its port itself; no --port or --simulate with it");

  int code = ExitOk;
  LinkFaults faults(session);
  if (!port.empty() && !OpenPort(ctx, port, mode)) return ExitNoLink;
  // A session that begins with a load runs that load only.
  const SimulatorLoad load =
      !words.empty() && words.front() == "load" ? SimulatorLoad::ByFirstCommand : SimulatorLoad::Now;
  if (!simulate.empty() && !StartSimulator(ctx, simulate, load, kernel)) return ExitNoLink;
  if (!board.empty() && !StartOnBoard(ctx, board, mode, boardSource)) return ExitNoLink;

  Words cursor(std::move(words));
  code = faults.Take(std::cerr);
  while (code == ExitOk && !cursor.Done()) {
    const std::string name = cursor.Next();
    Handler handler = FindCommand(name);
    if (!handler) {
      std::cerr << "Error: unknown command " << name << '\n';
      apps::PrintShortUsage(std::cerr, Program);
      code = apps::ExitUsage;
      break;
    }
    code = CogReady(ctx, CommandNeed(name)) ? handler(ctx, cursor) : ExitFailed;
    // A fault of the link ends the run, whatever the command made of it.
    if (const int fault = faults.Take(std::cerr); fault != ExitOk) code = fault;
  }
  if (!simulate.empty()) StopSimulator(ctx);
  std::cout.flush();
  return code;
}
