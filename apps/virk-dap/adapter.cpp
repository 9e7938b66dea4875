#include "adapter.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <variant>

#include "asm/assembler.h"
#include "core/commands.h"
#include "core/number_text.h"
#include "files/path_name.h"
#include "files/read_file.h"
#include "files/write_file.h"
#include "link/port_names.h"
#include "request_arguments.h"
#include "serial_ports.h"
#include "session/event_scope.h"
#include "session/exec/exec.h"
#include "session/exec/symbols.h"
#include "session/link/link.h"
#include "session/source/source_acquisition.h"
#include "spinc/program_build.h"

namespace virk::dap {

namespace {

constexpr int ThreadId = 1;

// The text field 1 shows for a step out, as the menu's command has it.
std::string StepOutStatus(std::uint32_t target) { return "Step Out to $" + HexText(target, 3); }

}  // namespace

Adapter::Adapter(Session& session, Board& board, std::function<void(const std::string&)> write)
    : s_(session), board_(board), write_(std::move(write)) {
  s_.ui.SetObserver(this);
  s_.debugger.execution.AddObserver(this);
}

Adapter::~Adapter() {
  s_.debugger.execution.RemoveObserver(this);
  s_.ui.SetObserver(nullptr);
  std::error_code ec;
  if (!buildFolder_.empty()) std::filesystem::remove_all(buildFolder_, ec);
}

void Adapter::Send(Json message) {
  message["seq"] = seq_++;
  write_(EncodeFrame(message));
}

void Adapter::Respond(const Request& request, Json body) { Send(SuccessResponse(request, std::move(body))); }

void Adapter::Fail(const Request& request, const std::string& message) {
  Send(ErrorResponse(request.seq, request.command, message));
}

void Adapter::Output(const std::string& text, const char* category) {
  Send(Event("output", {{"category", category}, {"output", Latin1ToUtf8(text) + "\n"}}));
}

void Adapter::ShowError(const std::string& text) {
  errors_.push_back(text);
  Output("Error: " + text, "stderr");
}

void Adapter::StatusChanged(int field) {
  if (field != StatusMessageField) return;
  if (const std::string& text = s_.ui.Status(StatusMessageField); !text.empty()) Output(text);
}

void Adapter::HandleFrame(const Frame& frame) {
  if (!frame) {
    Send(ErrorResponse(0, "", frame.error().message));
    return;
  }
  const auto read = ReadRequest(*frame);
  if (!read) {
    Send(ErrorResponse(read.error().seq, read.error().command, read.error().message));
    return;
  }
  errors_.clear();
  Dispatch(*read);
}

void Adapter::Dispatch(const Request& request) {
  using Handler = void (Adapter::*)(const Request&);
  static const std::map<std::string, Handler, std::less<>> handlers = {
      {"initialize", &Adapter::Initialize},
      {"launch", &Adapter::Launch},
      {"attach", &Adapter::Attach},
      {"configurationDone", &Adapter::ConfigurationDone},
      {"setBreakpoints", &Adapter::SetBreakpoints},
      {"setInstructionBreakpoints", &Adapter::SetInstructionBreakpoints},
      {"setExceptionBreakpoints", &Adapter::SetExceptionBreakpoints},
      {"continue", &Adapter::Continue},
      {"next", &Adapter::Next},
      {"stepIn", &Adapter::StepIn},
      {"stepOut", &Adapter::StepOut},
      {"pause", &Adapter::Pause},
      {"stepBack", &Adapter::StepBack},
      {"reverseContinue", &Adapter::ReverseContinue},
      {"restart", &Adapter::Restart},
      {"terminate", &Adapter::Terminate},
      {"disconnect", &Adapter::Disconnect},
      {"threads", &Adapter::Threads},
      {"stackTrace", &Adapter::StackTrace},
      {"scopes", &Adapter::Scopes},
      {"variables", &Adapter::Variables},
      {"setVariable", &Adapter::SetVariable},
      {"readMemory", &Adapter::ReadMemory},
      {"writeMemory", &Adapter::WriteMemory},
      {"disassemble", &Adapter::Disassemble},
      {"evaluate", &Adapter::Evaluate},
  };
  const auto it = handlers.find(request.command);
  if (it == handlers.end()) {
    Fail(request, "unknown request '" + Quoted(request.command) + "'");
    return;
  }
  if (finished_) {
    Fail(request, "the session has ended");
    return;
  }
  (this->*(it->second))(request);
}

// --- Starting and ending. ---

void Adapter::Initialize(const Request& request) {
  linesStartAt1_ = BoolArgument(request.arguments, "linesStartAt1", true);
  Respond(request, {{"supportsConfigurationDoneRequest", true},
                    {"supportsInstructionBreakpoints", true},
                    {"supportsReadMemoryRequest", true},
                    {"supportsWriteMemoryRequest", true},
                    {"supportsDisassembleRequest", true},
                    {"supportsSteppingGranularity", true},
                    {"supportsSetVariable", true},
                    {"supportsTerminateRequest", true},
                    {"supportTerminateDebuggee", true},
                    {"supportsRestartRequest", true},
                    {"supportsLogPoints", true},
                    {"supportsConditionalBreakpoints", false},
                    {"supportsHitConditionalBreakpoints", false},
                    {"supportsEvaluateForHovers", true},
                    {"supportsStepBack", true},
                    {"supportsSetExpression", false},
                    {"supportsExceptionInfoRequest", false},
                    {"exceptionBreakpointFilters", Json::array()}});
}

void Adapter::Launch(const Request& request) { Start(request, StartKind::Launch); }

void Adapter::Attach(const Request& request) { Start(request, StartKind::Attach); }

namespace {

// Longer than any path the system takes.
constexpr std::size_t MaxPathBytes = 4096;

// "COM3" as editors on other systems name the port: the number ChoosePort takes.
std::string PortAnswer(const std::string& port) {
  if (port.size() > 3 && (port[0] == 'C' || port[0] == 'c') && (port[1] == 'O' || port[1] == 'o') &&
      (port[2] == 'M' || port[2] == 'm') && port.find_first_not_of("0123456789", 3) == std::string::npos)
    return port.substr(3);
  return port;
}

}  // namespace

Result<Adapter::StartPlan, std::string> Adapter::ReadStart(const Json& args, StartKind kind) const {
  for (const char* name : {"simulate", "board", "port", "source", "cwd"}) {
    const std::string value = StringArgument(args, name);
    if (value.find('\0') != std::string::npos)
      return Failure("\"" + std::string(name) + "\" holds a NUL byte, which no path or port name can hold");
    if (value.size() > MaxPathBytes)
      return Failure("\"" + std::string(name) + "\" is longer than the " + std::to_string(MaxPathBytes) +
                     " bytes a path can have: " + Quoted(value));
  }
  std::error_code ec;
  std::filesystem::path base = std::filesystem::current_path(ec);
  if (const std::string cwd = StringArgument(args, "cwd"); !cwd.empty()) base = Resolve(base, cwd);

  const std::string simulate = StringArgument(args, "simulate");
  const std::string board = StringArgument(args, "board");
  const std::string port = StringArgument(args, "port");
  const std::string source = StringArgument(args, "source");
  if (!board.empty()) {
    if (!simulate.empty() || !port.empty())
      return Failure(std::string("\"board\" goes with \"source\" alone, not with \"simulate\" or \"port\""));
    if (source.empty())
      return Failure(std::string("\"board\" needs \"source\": the Spin source to build and load"));
    if (kind == StartKind::Attach)
      return Failure(std::string(
          "attach needs \"port\" and \"source\": \"board\" loads the program, which launch does"));
  } else if (simulate.empty() == port.empty()) {
    return Failure(std::string(
        "give either \"simulate\": \"SOURCE.spin\", \"board\" with \"source\" or \"port\" with \"source\""));
  }
  if (!port.empty() && source.empty())
    return Failure(std::string("\"port\" needs \"source\": the source of the program on the board"));
  if (!simulate.empty() && kind == StartKind::Attach)
    return Failure(
        std::string("attach needs \"port\" and \"source\": a simulated board is started by launch"));
  StartPlan plan;
  plan.simulated = !simulate.empty();
  plan.cdc = BoolArgument(args, "cdc", false);
  plan.romLoad = BoolArgument(args, "romLoad", false);
  if (args.contains("lineRate")) {
    const std::int64_t rate = IntArgument(args, "lineRate", -1);
    if (rate < 0 || rate > 100'000'000)
      return Failure(std::string(
          "\"lineRate\" takes a rate in bits a second (0: the fastest that works, 115200: none faster)"));
    plan.lineRate = static_cast<int>(rate);
  }
  plan.kernel = StringArgument(args, "kernel");
  if (!plan.kernel.empty() && plan.kernel != "native" && plan.kernel != "pasm" && plan.kernel != "auto")
    return Failure("\"kernel\" takes native, pasm or auto, not \"" + Quoted(plan.kernel) + "\"");
  if (!plan.kernel.empty() && !plan.simulated)
    return Failure(
        std::string("\"kernel\" goes with \"simulate\": a real board runs the kernel its program carries"));
  for (const auto& [name, given, chosen] :
       {std::tuple{"port", &port, &plan.port}, std::tuple{"board", &board, &plan.board}}) {
    if (given->empty()) continue;
    *chosen = PortAnswer(*given);
    DebugState scratch;
    if (!apps::ChooseUserPort(scratch, *chosen))
      return Failure("\"" + std::string(name) +
                     "\" takes a device path (/dev/ttyUSB0) or a COM number above 0 (3 or COM3), not \"" +
                     Quoted(*given) + "\"");
  }
  plan.path = NameOf(Resolve(base, simulate.empty() ? source : simulate));
  if (const FileContents contents = ReadRegularFile(plan.path); !contents)
    return Failure(contents.error().Message(plan.path));
  return plan;
}

std::optional<std::string> Adapter::Load(const StartPlan& plan) {
  s_.shell.lineRateThisRun = plan.lineRate;
  DebugState& st = s_.state;
  const EventScope scope(s_);
  if (!plan.board.empty()) {
    s_.ui.SetChecked(CmdCdcMode, plan.cdc);
    s_.shell.loadWay = plan.romLoad ? LoadWay::RomOnly : LoadWay::SecondStage;
    if (!DebugOnBoard(s_, plan.board, plan.path, StatusProgress(s_, FileNamePart(plan.path)), &constants_))
      return errors_.empty() ? s_.ui.Status(StatusMessageField) : errors_.back();
  } else if (plan.simulated) {
    // Built here, once: the failure's reason, evaluate's constants and the image the board boots.
    spinc::CompileOptions options;
    options.kernelFolder = PathOf(s_.shell.kernelFolder);
    const spinc::BuildResult built = spinc::BuildProgram(PathOf(plan.path), options);
    std::string boots = plan.path;
    if (built) {
      constants_ = built->constants;
      const std::optional<std::string> image = WriteBuild(built->binary);
      if (!image) return "cannot write the built image: " + errors_.back();
      boots = *image;
    } else {
      // A source that cannot boot still runs its first org under the simulator's own kernel, as
      // virk-target runs it; the console says why.
      const pasm::AssembleResult assembled = pasm::AssembleFile(PathOf(plan.path));
      if (!assembled) return assembled.error().Text();
      constants_ = assembled->constants;
      const pasm::Diagnostic& fault = built.error();
      Output((fault.line == 0 ? fault.file + ": " + fault.message : fault.Text()) +
                 "; the simulator's own kernel runs the first org instead",
             "stderr");
    }
    // The simulator's own kernel runs the source's first org itself: no kernel in an image.
    if (plan.kernel == "native") boots = plan.path;
    s_.services.board = &board_;
    board_.UseKernel(plan.kernel);
    if (!PutOnSimulatedBoard(s_, boots))
      return errors_.empty() ? std::string("the simulated board did not start") : errors_.back();
  } else {
    const pasm::AssembleResult built = pasm::AssembleFile(PathOf(plan.path));
    constants_ = built ? built->constants : std::map<std::string, std::uint32_t>();
    if (!s_.debugger.client.Connected()) {
      (void)apps::ChooseUserPort(st, plan.port);
      s_.ui.SetChecked(CmdCdcMode, plan.cdc);
      OpenLink(s_);
      if (!s_.debugger.client.Connected()) {
        // The box says why, on lines of its own; the status field only that the port stays closed.
        const std::string device = PortDevicePath(st);
        std::string why;
        std::istringstream lines(errors_.empty() ? s_.ui.Status(StatusMessageField) : errors_.back());
        for (std::string line; std::getline(lines, line);)
          if (!line.empty() && line != device) why += (why.empty() ? "" : ": ") + line;
        return "cannot open " + device + ": " + why;
      }
    }
  }
  if (plan.board.empty()) {
    st.sourcePath = plan.path;
    LoadSequence(s_, plan.simulated ? LoadStart::Booted : LoadStart::OpenLinkFirst);
  }
  if (!errors_.empty()) return errors_.back();
  // The program runs, but no cog of it can be debugged.
  if (s_.ui.Status(StatusMessageField) == NoKernelCogText) return std::string(NoKernelCogText);
  return std::nullopt;
}

std::optional<std::string> Adapter::WriteBuild(const std::vector<std::uint8_t>& binary) {
  if (buildFolder_.empty()) {
    std::error_code ec;
#ifdef _WIN32
    // A folder of a new name, made here and by nobody else: create_directory fails on one
    // that is there.
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    std::random_device seed;
    for (int attempt = 0; !ec && buildFolder_.empty() && attempt < 100; ++attempt) {
      const std::filesystem::path folder = temp / ("virk-dap-" + std::to_string(seed()));
      if (std::filesystem::create_directory(folder, ec)) buildFolder_ = folder;
    }
    if (buildFolder_.empty()) {
      errors_.push_back("no temporary folder: " + (ec ? ec.message() : std::string("every name was taken")));
      return std::nullopt;
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "virk-dap-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) {
      errors_.push_back(std::string("no temporary folder: ") + std::strerror(errno));
      return std::nullopt;
    }
    buildFolder_ = pattern;
#endif
  }
  const std::string path = NameOf(buildFolder_ / "program.binary");
  if (const auto written = WriteFileReplacing(path, binary); !written) {
    errors_.push_back(written.error());
    return std::nullopt;
  }
  return path;
}

void Adapter::Start(const Request& request, StartKind kind) {
  if (terminated_) {
    // The client has been told the session ended; a new one starts with a new adapter.
    Fail(request, "the session has ended: start a new debugging session");
    return;
  }
  if (started_) {
    if (simulated_ && kind == StartKind::Launch && !StringArgument(request.arguments, "simulate").empty()) {
      Reload(request, request.arguments);
      return;
    }
    Fail(request, "a program is already being debugged");
    return;
  }
  const Result<StartPlan, std::string> plan = ReadStart(request.arguments, kind);
  if (!plan) {
    Fail(request, plan.error());
    return;
  }
  if (const std::optional<std::string> failed = Load(*plan)) {
    Fail(request, *failed);
    EndProgram();
    return;
  }
  started_ = kind;
  simulated_ = plan->simulated;
  sourcePath_ = plan->path;
  startArguments_ = request.arguments;
  stopOnEntry_ = BoolArgument(request.arguments, "stopOnEntry", kind == StartKind::Attach);
  ApplyBreakpoints();
  Respond(request);
  Send(Event("initialized"));
  if (configured_) BeginRun();
}

void Adapter::Reload(const Request& request, const Json& args) {
  const Result<StartPlan, std::string> plan = ReadStart(args, *started_);
  if (!plan) {
    Fail(request, plan.error());
    return;
  }
  if (plan->simulated != simulated_) {
    Fail(request, simulated_ ? "this session debugs on the simulated board: give \"simulate\""
                             : "this session debugs the board on its port: give \"port\" and \"source\"");
    return;
  }
  StopCog();
  if (const std::optional<std::string> failed = Load(*plan)) {
    Fail(request, *failed);
    // The old program stays, stopped and set back.
    if (s_.debugger.client.Connected()) ReportStopped(Reason::Pause);
    return;
  }
  sourcePath_ = plan->path;
  startArguments_ = args;
  stopOnEntry_ = BoolArgument(args, "stopOnEntry", *started_ == StartKind::Attach);
  ApplyBreakpoints();
  Respond(request);
  // The lines now stand where the new build put them.
  for (const Json& b : LineBreakpointsJson())
    Send(Event("breakpoint", {{"reason", "changed"}, {"breakpoint", b}}));
  if (configured_) BeginRun();
}

void Adapter::ConfigurationDone(const Request& request) {
  Respond(request);
  const bool first = !configured_;
  configured_ = true;
  if (first && started_) BeginRun();
}

void Adapter::BeginRun() {
  if (stopOnEntry_) {
    ReportStopped(Reason::Entry);
  } else {
    CommandRun(s_);
  }
}

void Adapter::Restart(const Request& request) {
  if (!started_ || terminated_) {
    Fail(request, "no program to restart");
    return;
  }
  // The source is built and loaded anew: it may have changed since the launch.
  const auto given = request.arguments.find("arguments");
  Reload(request, given != request.arguments.end() && given->is_object() ? *given : startArguments_);
}

void Adapter::StopCog() {
  stepOutTarget_.reset();
  // Not through the command table, which takes no command while a watchpoint pauses.
  CommandStop(s_);
  TellPlantedBreakpoints();
}

void Adapter::EndProgram() {
  if (s_.debugger.client.Connected()) StopCog();
  if (simulated_ || !started_) {
    CloseLink(s_);
    board_.Stop();
  }
}

void Adapter::SendTerminated(int exitCode) {
  if (terminated_) return;
  terminated_ = true;
  if (started_) Send(Event("exited", {{"exitCode", exitCode}}));
  Send(Event("terminated"));
}

void Adapter::Terminate(const Request& request) {
  if (started_ && !terminated_) EndProgram();
  Respond(request);
  SendTerminated(0);
}

void Adapter::Disconnect(const Request& request) {
  const bool end = BoolArgument(request.arguments, "terminateDebuggee", started_ != StartKind::Attach);
  if (started_ && !terminated_) {
    if (end) {
      EndProgram();
    } else {
      CloseLink(s_);
    }
  }
  terminated_ = true;
  Respond(request);
  finished_ = true;
}

void Adapter::ClientGone() {
  if (started_ == StartKind::Launch && !terminated_) EndProgram();
  finished_ = true;
}

void Adapter::Notice() {
  if (started_ && !terminated_ && !s_.debugger.client.Connected()) {
    Output("The link to the board is gone: the session ends.");
    stepOutTarget_.reset();
    SendTerminated(1);
  }
}

// --- Running and stopping. ---

bool Adapter::NeedProgram(const Request& request) {
  if (started_ && !terminated_) return true;
  Fail(request, "no program is being debugged");
  return false;
}

bool Adapter::NeedStopped(const Request& request) {
  if (!started_ || terminated_ || !s_.debugger.client.Connected()) {
    Fail(request, "no program is being debugged");
    return false;
  }
  // Also during a logpoint's pause: the cog runs on from it by itself.
  if (!s_.debugger.execution.IsStopped()) {
    Fail(request, "the cog is running");
    return false;
  }
  return true;
}

void Adapter::Continue(const Request& request) {
  if (!NeedStopped(request)) return;
  Respond(request, {{"allThreadsContinued", true}});
  ContinueRun(s_);
}

void Adapter::Next(const Request& request) {
  if (!NeedStopped(request)) return;
  Respond(request);
  CommandStepOver(s_);
}

void Adapter::StepIn(const Request& request) {
  if (!NeedStopped(request)) return;
  Respond(request);
  CommandStep(s_);
}

void Adapter::StepOut(const Request& request) {
  if (!NeedStopped(request)) return;
  const Result<std::uint32_t, StepOutError> back = StepOutTarget(s_);
  if (!back) {
    Fail(request, back.error().fault == StepOutFault::NotCalled
                      ? back.error().routine + "_ret holds no return address: the routine was not called"
                      : "the program counter is in no routine (a label NAME with a NAME_ret at or after it)");
    return;
  }
  Respond(request);
  stepOutTarget_ = *back;
  RunToAddress(s_, *back, StepOutStatus(*back));
}

void Adapter::Pause(const Request& request) {
  if (!NeedProgram(request)) return;
  Respond(request);
  if (s_.debugger.execution.IsStopped()) return;
  StopCog();
  Output(
      "A cog cannot be paused where it stands: Stop has ended the run and set the cog back to the start "
      "of the program ($00C).");
  ReportStopped(Reason::Pause);
}

void Adapter::ReportStopped(Reason reason, int address) {
  static constexpr const char* Names[] = {"entry", "step", "breakpoint", "pause"};
  Json body = {
      {"reason", Names[static_cast<int>(reason)]}, {"threadId", ThreadId}, {"allThreadsStopped", true}};
  if (reason == Reason::Pause) body["description"] = "Stopped and set back to the start";
  if (const auto it = breakpointIdAt_.find(address);
      reason == Reason::Breakpoint && it != breakpointIdAt_.end())
    body["hitBreakpointIds"] = Json::array({it->second});
  if (holdingStops_) {
    heldStops_.push_back(std::move(body));
    return;
  }
  Send(Event("stopped", std::move(body)));
}

// The presenter, the first observer, has shown the stop in the status fields already.
void Adapter::OnExecutionEvent(const ExecutionEvent& event) {
  if (!started_ || terminated_) return;
  if (const auto* stop = std::get_if<exec_event::Stopped>(&event)) {
    OnStopped(*stop);
  } else if (const auto* hit = std::get_if<exec_event::WatchHit>(&event)) {
    LogpointHit(hit->pc);
  }
}

void Adapter::LogpointHit(int address) {
  // Field 0 shows where the cog stopped, with its flags.
  if (const auto it = logMessageAt_.find(address); it != logMessageAt_.end())
    Output(InterpolateLongs(s_, it->second) + "  (" + s_.ui.Status(StatusAddressField) + ")");
}

void Adapter::OnStopped(const exec_event::Stopped& stop) {
  TellPlantedBreakpoints();
  const std::optional<std::uint32_t> target = std::exchange(stepOutTarget_, std::nullopt);
  switch (stop.reason) {
    case StopReason::Step:
    case StopReason::Target:
      ReportStopped(Reason::Step);
      return;
    case StopReason::Watch:
      // The pause and the run on from it follow by themselves; WatchHit logs it.
      return;
    case StopReason::Breakpoint:
      break;
  }
  if (!target || !logMessageAt_.contains(stop.pc)) {
    ReportStopped(Reason::Breakpoint, stop.pc);
    return;
  }
  // A step out stopped at a logpoint on the way: it logs and goes on to its target.
  LogpointHit(stop.pc);
  stepOutTarget_ = target;
  RunToAddress(s_, *target, StepOutStatus(*target));
}

}  // namespace virk::dap
