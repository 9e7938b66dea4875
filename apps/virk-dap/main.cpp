// virk-dap: a Debug Adapter Protocol server on standard input and output, on the same
// core as the other front ends.
#include <iostream>
#include <string>

#include "adapter.h"
#include "client_loop.h"
#include "command_line.h"
#include "kernel_folder.h"
#include "platform/headless/headless.h"
#include "platform/headless/simulator_process.h"
#include "serial_ports.h"
#include "session/link/link.h"
#include "session/shell/shell.h"

namespace {

using namespace virk;

constexpr apps::ProgramText Program{
    "virk-dap", "[--help | --version]",
    "Serves the Debug Adapter Protocol on standard input and output, for editors that\n"
    "debug through it. The editor starts it and sends a launch or attach request:\n"
    "\n"
    "  \"simulate\": SOURCE       debug SOURCE on a simulated board started for the session\n"
    "  \"board\": DEVICE, \"source\": SOURCE\n"
    "                           compile SOURCE, load it into the board through its boot\n"
    "                           loader and debug it\n"
    "  \"port\": DEVICE, \"source\": SOURCE\n"
    "                           debug a board whose program carries the kernel\n"
    "  \"cdc\": true              open the port in CDC mode\n"
    "  \"romLoad\": true          with \"board\": load through the boot loader alone, without\n"
    "                           VIRK's faster second-stage loader\n"
    "  \"stopOnEntry\": true      stop at the first instruction instead of running\n"
    "  \"cwd\": DIR               where relative paths start (else the working directory)\n"
    "\n",
    "See virk-dap(1) for the requests it answers.\n"};

// virk-target as the board of a "simulate" launch.
class ChildBoard final : public dap::Board {
 public:
  Result<std::string, std::string> Start(const std::string& source) override {
    return process_.Start(source);
  }
  std::optional<std::string> TakeEnding() override { return process_.TakeEnding(); }
  std::optional<BoardCounterWait> CounterWait() override { return process_.CounterWait(); }
  Result<std::vector<std::string>, std::string> Control(const std::string& request) override {
    return process_.Control(request);
  }
  void Stop() override { process_.Stop(); }
  void UseKernel(const std::string& kind) override {
    process_.SetOptions(kind.empty() ? std::vector<std::string>{}
                                     : std::vector<std::string>{"--kernel", kind});
  }

 private:
  SimulatorProcess process_;
};

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      apps::PrintHelp(std::cout, Program);
      return 0;
    }
    if (arg == "--version") {
      apps::PrintVersion(std::cout, Program);
      return 0;
    }
    return apps::UsageError(
        std::cerr, Program,
        arg.starts_with("-") ? apps::UnrecognisedOption(arg) : "takes no arguments, not '" + arg + "'");
  }
  dap::PrepareClientStreams();

  SystemClock clock;
  HeadlessWindows windows;
  NullDesktop desktop;
  apps::SerialPorts serial;
  windows.Open(MainWindow);
  Session session;
  session.shell.kernelFolder = apps::KernelFolder().string();
  session.services.clock = &clock;
  session.services.windows = &windows;
  session.services.desktop = &desktop;
  session.services.serial = &serial;

  ChildBoard board;
  bool clientReading = true;
  dap::Adapter adapter(session, board, [&clientReading](const std::string& frame) {
    if (clientReading) clientReading = dap::WriteToClient(frame);
  });
  windows.errorSink = [&adapter](const std::string& text) { adapter.ShowError(text); };

  dap::ServeClient(session, adapter, clock, clientReading);
  CloseLink(session);
  board.Stop();
  return 0;
}
