#include "adapter.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/commands.h"
#include "core/disassembler.h"
#include "core/instruction_table.h"
#include "core/number_text.h"
#include "files/read_file.h"
#include "link/port_names.h"
#include "listing/labels.h"
#include "session/event_scope.h"
#include "session/exec/exec.h"
#include "session/link/link.h"
#include "session/shell/shell.h"
#include "session/source/source_acquisition.h"
#include "viewers/viewers.h"

namespace virk::dap {

namespace {

constexpr int ThreadId = 1;
constexpr int FrameId = 1;
enum ScopeReference : int { FlagsScope = 1, RegistersScope = 2, LabelsScope = 3 };
constexpr int CogBytes = CogLongs * 4;
constexpr int HubBytes = 0x10000;  // what the 16-bit argument of "m" reaches
constexpr int FirstRegister = 0x1F0;

bool IsChecked(const ListingModel& listing, int row) { return (listing.RowState(row) & RowChecked) != 0; }
bool IsWatch(const ListingModel& listing, int row) {
  return listing.GetColour(row, ColourKind::Front, 0) >= 1;
}

std::string RegisterName(int address) {
  return std::string(SpecialRegisterName(static_cast<std::uint32_t>(address)));
}

std::string ByteAddress(std::int64_t address) {
  return "0x" + HexText(static_cast<std::uint32_t>(address), 3);
}

// A number as a user types it: $hex, 0xhex, %binary or signed decimal, up to the first blank.
std::optional<std::uint32_t> ParseLong(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  text = text.substr(0, text.find(' '));
  int base = 10;
  if (text.starts_with("$")) {
    base = 16;
    text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.starts_with("%")) {
    base = 2;
    text.remove_prefix(1);
  }
  bool negative = false;
  if (base == 10 && (text.starts_with("-") || text.starts_with("+"))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (base == 10 && value > (negative ? 0x80000000ull : 0xFFFFFFFFull)) return std::nullopt;
  if (value > 0xFFFFFFFFull) return std::nullopt;
  const auto word = static_cast<std::uint32_t>(value);
  return negative ? 0u - word : word;
}

// "cog:0x044" and "hub:0x01F0": a space and a byte address in it (hexadecimal after
// 0x or $, else decimal).
enum class Space { Cog, Hub };
struct MemoryPlace {
  Space space = Space::Cog;
  std::int64_t byte = 0;
};

std::optional<MemoryPlace> ParseReference(std::string_view reference) {
  MemoryPlace place;
  if (reference.starts_with("cog:")) {
    place.space = Space::Cog;
  } else if (reference.starts_with("hub:")) {
    place.space = Space::Hub;
  } else {
    return std::nullopt;
  }
  reference.remove_prefix(4);
  if (reference.size() > 12) return std::nullopt;
  const std::optional<std::uint32_t> value = ParseLong(reference);
  if (!value || reference.starts_with("-") || reference.starts_with("%")) return std::nullopt;
  place.byte = *value;
  return place;
}

std::string CogReference(std::int64_t byte) { return "cog:" + ByteAddress(byte); }

std::int64_t IntArgument(const Json& arguments, const char* name, std::int64_t fallback) {
  const auto it = arguments.find(name);
  return it != arguments.end() && it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}

std::string StringArgument(const Json& arguments, const char* name) {
  const auto it = arguments.find(name);
  return it != arguments.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A request's "memoryReference", or why it names no place.
Result<MemoryPlace, std::string> MemoryArgument(const Json& arguments) {
  const std::optional<MemoryPlace> place = ParseReference(StringArgument(arguments, "memoryReference"));
  if (!place) return Failure(std::string("a memory reference is cog:0xAAA or hub:0xAAAA (a byte address)"));
  return *place;
}

bool BoolArgument(const Json& arguments, const char* name, bool fallback) {
  const auto it = arguments.find(name);
  return it != arguments.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Paths from the client: relative ones are taken from base.
std::filesystem::path Resolve(const std::filesystem::path& base, const std::string& path) {
  const std::filesystem::path p(path);
  std::error_code ec;
  return std::filesystem::weakly_canonical(p.is_absolute() ? p : base / p, ec);
}

}  // namespace

Adapter::Adapter(Session& session, Board& board, std::function<void(const std::string&)> write)
    : s_(session), board_(board), write_(std::move(write)) {
  s_.ui.SetObserver(this);
}

Adapter::~Adapter() { s_.ui.SetObserver(nullptr); }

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
  const std::string& text = s_.ui.Status(StatusMessageField);
  if (text.empty()) return;
  Output(text);
  // The break poll shows this on a watchpoint, just before it runs on.
  if (text == "Watch..") LogpointHit(AddressedRow(s_.debugger.mirror.programCounter));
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
  };
  const auto it = handlers.find(request.command);
  if (it == handlers.end()) {
    Fail(request, "unknown request '" + request.command + "'");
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
                    {"supportsEvaluateForHovers", false},
                    {"supportsStepBack", false},
                    {"supportsSetExpression", false},
                    {"supportsExceptionInfoRequest", false},
                    {"exceptionBreakpointFilters", Json::array()}});
}

void Adapter::Launch(const Request& request) { Start(request, StartKind::Launch); }

void Adapter::Attach(const Request& request) { Start(request, StartKind::Attach); }

void Adapter::Start(const Request& request, StartKind kind) {
  if (started_) {
    Fail(request, "a program is already being debugged");
    return;
  }
  const Json& args = request.arguments;
  std::error_code ec;
  std::filesystem::path base = std::filesystem::current_path(ec);
  if (const std::string cwd = StringArgument(args, "cwd"); !cwd.empty()) base = Resolve(base, cwd);

  const std::string simulate = StringArgument(args, "simulate");
  const std::string port = StringArgument(args, "port");
  const std::string source = StringArgument(args, "source");
  if (args.contains("board")) {
    Fail(request,
         "\"board\" needs the boot loader, which this version does not have: give \"port\" and "
         "\"source\" for a board whose program carries the kernel, or \"simulate\"");
    return;
  }
  if (simulate.empty() == port.empty()) {
    Fail(request, "give either \"simulate\": \"SOURCE.spin\" or \"port\" with \"source\"");
    return;
  }
  if (!port.empty() && source.empty()) {
    Fail(request, "\"port\" needs \"source\": the source of the program on the board");
    return;
  }
  if (!simulate.empty() && kind == StartKind::Attach) {
    Fail(request, "attach needs \"port\" and \"source\": a simulated board is started by launch");
    return;
  }
  const std::string path = Resolve(base, simulate.empty() ? source : simulate).string();
  if (const FileContents contents = ReadRegularFile(path); !contents) {
    Fail(request, contents.error().Message(path));
    return;
  }

  DebugState& st = s_.state;
  {
    const EventScope scope(s_);
    if (!simulate.empty()) {
      s_.services.board = &board_;
      if (!PutOnSimulatedBoard(s_, path)) {
        Fail(request, errors_.empty() ? "the simulated board did not start" : errors_.back());
        return;
      }
    } else {
      if (!ChoosePort(st, port)) {
        Fail(request,
             "\"port\" takes a device path (/dev/ttyUSB0) or a COM number above 0, not \"" + port + "\"");
        return;
      }
      s_.ui.SetChecked(CmdCdcMode, BoolArgument(args, "cdc", false));
      OpenLink(s_);
      if (!s_.debugger.client.Connected()) {
        Fail(request, "cannot open " + port + ": " + s_.ui.Status(StatusMessageField));
        return;
      }
    }
    st.SourcePath = path;
    LoadSequence(s_);
  }
  if (!errors_.empty()) {
    Fail(request, errors_.back());
    EndProgram();
    return;
  }
  started_ = kind;
  simulated_ = !simulate.empty();
  sourcePath_ = path;
  stopOnEntry_ = BoolArgument(args, "stopOnEntry", kind == StartKind::Attach);
  ApplyBreakpoints();
  Respond(request);
  Send(Event("initialized"));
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
    RunOn();
  }
}

void Adapter::Restart(const Request& request) {
  if (!started_ || terminated_) {
    Fail(request, "no program to restart");
    return;
  }
  RunCommand(s_, CmdStop);
  running_ = false;
  motion_ = Motion::None;
  Respond(request);
  BeginRun();
}

void Adapter::EndProgram() {
  if (s_.debugger.client.Connected()) RunCommand(s_, CmdStop);
  running_ = false;
  motion_ = Motion::None;
  if (simulated_ || !started_) {
    CloseLink(s_);
    board_.Stop();
  }
}

void Adapter::SendTerminated() {
  if (terminated_) return;
  terminated_ = true;
  Send(Event("terminated"));
}

void Adapter::Terminate(const Request& request) {
  if (!started_ || terminated_) {
    Respond(request);
    SendTerminated();
    return;
  }
  EndProgram();
  Respond(request);
  SendTerminated();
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

// --- Breakpoints. ---

int Adapter::RowOfLine(int line) const {
  const int row = line - (linesStartAt1_ ? 1 : 0) - s_.listing.FirstSourceLine();
  return row >= 0 && row < s_.listing.RowCount() ? row : -1;
}

int Adapter::LineOfRow(int row) const {
  return row + s_.listing.FirstSourceLine() + (linesStartAt1_ ? 1 : 0);
}

int Adapter::AddressedRow(int address) const {
  if (address < 0 || address >= CogLongs) return 0;
  return s_.state.LineMap[static_cast<std::size_t>(address)];
}

// The cog address of a row that has one of its own, or -1.
int Adapter::RowAddressOf(int row) const {
  if (row <= 0 || s_.listing.RowText(row, 0).empty()) return -1;
  const int address = s_.listing.RowAddress(row);
  return AddressedRow(address) == row ? address : -1;
}

bool Adapter::IsSource(const Json& source) const {
  const std::string path = StringArgument(source, "path");
  if (path.empty() || sourcePath_.empty()) return false;
  std::error_code ec;
  return std::filesystem::weakly_canonical(path, ec).string() == sourcePath_;
}

Json Adapter::SourceJson() const {
  return {{"name", std::filesystem::path(sourcePath_).filename().string()}, {"path", sourcePath_}};
}

void Adapter::SetBreakpoints(const Request& request) {
  const Json& args = request.arguments;
  const auto source = args.find("source");
  if (source == args.end() || !source->is_object()) {
    Fail(request, "setBreakpoints needs a \"source\"");
    return;
  }
  std::vector<LineBreakpoint> wanted;
  if (const auto list = args.find("breakpoints"); list != args.end() && list->is_array()) {
    for (const Json& b : *list) {
      if (!b.is_object()) continue;
      wanted.push_back({static_cast<int>(IntArgument(b, "line", 0)), StringArgument(b, "logMessage"), 0});
    }
  } else if (const auto lines = args.find("lines"); lines != args.end() && lines->is_array()) {
    for (const Json& line : *lines)
      if (line.is_number_integer()) wanted.push_back({line.get<int>(), "", 0});
  }
  const bool ours = sourcePath_.empty() || IsSource(*source);
  for (LineBreakpoint& b : wanted) b.id = nextBreakpointId_++;
  Json body = Json::array();
  if (ours) {
    lineBreakpoints_ = std::move(wanted);
    ApplyBreakpoints();
    body = LineBreakpointsJson();
  } else {
    for (const LineBreakpoint& b : wanted)
      body.push_back(
          {{"id", b.id}, {"verified", false}, {"line", b.line}, {"message", "not the debugged source"}});
  }
  Respond(request, {{"breakpoints", std::move(body)}});
}

void Adapter::SetInstructionBreakpoints(const Request& request) {
  std::vector<InstructionBreakpoint> wanted;
  const auto list = request.arguments.find("breakpoints");
  if (list != request.arguments.end() && list->is_array()) {
    for (const Json& b : *list) {
      if (!b.is_object()) continue;
      InstructionBreakpoint bp;
      bp.id = nextBreakpointId_++;
      const std::optional<MemoryPlace> place = ParseReference(StringArgument(b, "instructionReference"));
      if (place && place->space == Space::Cog) {
        const std::int64_t byte = place->byte + IntArgument(b, "offset", 0);
        bp.address = byte >= 0 && byte < CogBytes && byte % 4 == 0 ? static_cast<int>(byte / 4) : -1;
      }
      wanted.push_back(bp);
    }
  }
  instructionBreakpoints_ = std::move(wanted);
  ApplyBreakpoints();
  Json body = Json::array();
  for (const InstructionBreakpoint& b : instructionBreakpoints_) {
    Json entry = {{"id", b.id}};
    const int row = AddressedRow(b.address);
    if (b.address < 0) {
      entry["verified"] = false;
      entry["message"] = "not a long of cog RAM (a reference cog:0xAAA, a multiple of 4 below 0x800)";
    } else if (row == 0) {
      entry["verified"] = false;
      entry["message"] = "no line of the listing holds this address";
    } else {
      entry["verified"] = true;
      entry["instructionReference"] = CogReference(b.address * 4);
      entry["line"] = LineOfRow(row);
      entry["source"] = SourceJson();
    }
    body.push_back(std::move(entry));
  }
  Respond(request, {{"breakpoints", std::move(body)}});
}

void Adapter::SetExceptionBreakpoints(const Request& request) {
  Respond(request, {{"breakpoints", Json::array()}});
}

void Adapter::ApplyBreakpoints() {
  ListingModel& listing = s_.listing;
  breakpointIdOfRow_.clear();
  for (int row = 0; row < listing.RowCount(); ++row) {
    listing.SetRowState(row, listing.RowState(row) & ~RowChecked);
    listing.SetColour(row, ColourKind::Front, BlackColour, 0);
  }
  for (const LineBreakpoint& b : lineBreakpoints_) {
    const int row = RowOfLine(b.line);
    if (RowAddressOf(row) < 0) continue;
    listing.SetRowState(row, listing.RowState(row) | RowChecked);
    if (!b.logMessage.empty()) listing.SetColour(row, ColourKind::Front, WatchColour, 0);
    breakpointIdOfRow_[row] = b.id;
  }
  // An instruction breakpoint stops the cog even where a logpoint stands.
  for (const InstructionBreakpoint& b : instructionBreakpoints_) {
    const int row = AddressedRow(b.address);
    if (row == 0) continue;
    listing.SetRowState(row, listing.RowState(row) | RowChecked);
    listing.SetColour(row, ColourKind::Front, BlackColour, 0);
    breakpointIdOfRow_[row] = b.id;
  }
}

Json Adapter::LineBreakpointsJson() {
  Json body = Json::array();
  for (const LineBreakpoint& b : lineBreakpoints_) {
    Json entry = {{"id", b.id}, {"line", b.line}};
    const int row = RowOfLine(b.line);
    if (sourcePath_.empty()) {
      entry["verified"] = false;
      entry["message"] = "no program loaded yet";
    } else if (RowAddressOf(row) < 0) {
      entry["verified"] = false;
      entry["message"] = "no cog address on this line";
    } else {
      entry["verified"] = true;
      entry["source"] = SourceJson();
      entry["instructionReference"] = CogReference(RowAddressOf(row) * 4);
    }
    body.push_back(std::move(entry));
  }
  return body;
}

void Adapter::LogpointHit(int row) {
  for (const LineBreakpoint& b : lineBreakpoints_) {
    if (b.logMessage.empty() || RowOfLine(b.line) != row) continue;
    Output(Interpolate(b.logMessage) + "  (" + s_.ui.Status(StatusAddressField) + ")");
    return;
  }
}

// {NAME} in a log message: the long of that label or special register.
std::string Adapter::Interpolate(const std::string& message) const {
  std::string out;
  std::size_t pos = 0;
  while (pos < message.size()) {
    const std::size_t open = message.find('{', pos);
    const std::size_t close = open == std::string::npos ? open : message.find('}', open);
    if (close == std::string::npos) {
      out += message.substr(pos);
      break;
    }
    out += message.substr(pos, open - pos);
    const std::string name = message.substr(open + 1, close - open - 1);
    const std::optional<int> address = NamedAddress(name);
    out += address ? CogValueText(EffectiveWord(s_.debugger.mirror, *address))
                   : message.substr(open, close - open + 1);
    pos = close + 1;
  }
  return out;
}

// --- Running and stopping. ---

bool Adapter::NeedStopped(const Request& request) {
  if (!started_ || terminated_ || !s_.debugger.client.Connected()) {
    Fail(request, "no program is being debugged");
    return false;
  }
  if (!s_.debugger.execution.IsStopped()) {
    Fail(request, "the cog is running");
    return false;
  }
  return true;
}

void Adapter::RunOn() {
  motion_ = Motion::Continue;
  running_ = true;
  RunCommand(s_, CmdRun);
}

void Adapter::LeaveBreakpoint(Motion then) {
  // Off a breakpoint the cog carries out that one instruction first; the motion goes
  // on from where the step ends (Notice).
  motion_ = then;
  running_ = true;
  const EventScope scope(s_);
  s_.debugger.execution.Step(StepKind::Single);
}

void Adapter::Continue(const Request& request) {
  if (!NeedStopped(request)) return;
  Respond(request, {{"allThreadsContinued", true}});
  if (IsChecked(s_.listing, AddressedRow(s_.debugger.mirror.programCounter))) {
    LeaveBreakpoint(Motion::LeaveBreakpoint);
  } else {
    RunOn();
  }
}

void Adapter::Next(const Request& request) { StepWith(request, CmdStepOver); }

void Adapter::StepIn(const Request& request) { StepWith(request, CmdStep); }

void Adapter::StepWith(const Request& request, int command) {
  if (!NeedStopped(request)) return;
  Respond(request);
  motion_ = Motion::Step;
  running_ = true;
  RunCommand(s_, command);
}

void Adapter::StepOut(const Request& request) {
  if (!NeedStopped(request)) return;
  const std::optional<Routine> routine = RoutineAt(s_, s_.debugger.mirror.programCounter);
  // A CALL leaves its return address in the source field of NAME_ret.
  const std::uint32_t back = routine ? EffectiveWord(s_.debugger.mirror, routine->ret) & 0x1FFu : 0;
  if (back == 0) {
    Fail(request, routine
                      ? routine->name + "_ret holds no return address: the routine was not called"
                      : "the program counter is in no routine (a label NAME with a NAME_ret at or after it)");
    return;
  }
  Respond(request);
  target_ = static_cast<int>(back);
  motion_ = Motion::StepOut;
  running_ = true;
  RunCommand(s_, CmdStepOut);
}

void Adapter::Pause(const Request& request) {
  if (!started_ || terminated_) {
    Fail(request, "no program is being debugged");
    return;
  }
  Respond(request);
  if (s_.debugger.execution.IsStopped()) return;
  RunCommand(s_, CmdStop);
  running_ = false;
  motion_ = Motion::None;
  Output(
      "A cog cannot be paused where it stands: Stop has ended the run and set the cog back to the start "
      "of the program ($00C).");
  ReportStopped(Reason::Pause);
}

void Adapter::ReportStopped(Reason reason) {
  static constexpr const char* Names[] = {"entry", "step", "breakpoint", "pause"};
  Json body = {
      {"reason", Names[static_cast<int>(reason)]}, {"threadId", ThreadId}, {"allThreadsStopped", true}};
  if (reason == Reason::Pause) body["description"] = "Stopped and set back to the start";
  if (reason == Reason::Breakpoint) {
    const auto it = breakpointIdOfRow_.find(AddressedRow(s_.debugger.mirror.programCounter));
    if (it != breakpointIdOfRow_.end()) body["hitBreakpointIds"] = Json::array({it->second});
  }
  Send(Event("stopped", std::move(body)));
}

void Adapter::Notice() {
  if (started_ && !terminated_ && !s_.debugger.client.Connected()) {
    Output("The link to the board is gone: the session ends.");
    running_ = false;
    SendTerminated();
    return;
  }
  if (!running_ || !s_.debugger.execution.IsStopped()) return;
  running_ = false;
  const Motion motion = std::exchange(motion_, Motion::None);
  const int row = AddressedRow(s_.debugger.mirror.programCounter);
  const bool checked = IsChecked(s_.listing, row);
  switch (motion) {
    case Motion::LeaveBreakpoint:
      if (!checked) {
        RunOn();
      } else if (IsWatch(s_.listing, row)) {
        LogpointHit(row);
        LeaveBreakpoint(Motion::LeaveBreakpoint);
      } else {
        ReportStopped(Reason::Breakpoint);
      }
      break;
    case Motion::StepOut:
      if (s_.debugger.mirror.programCounter == target_) {
        ReportStopped(Reason::Step);
      } else if (checked && IsWatch(s_.listing, row)) {
        // The step out stopped at a logpoint on the way: it goes on from there.
        LogpointHit(row);
        motion_ = Motion::StepOut;
        running_ = true;
        const EventScope scope(s_);
        RunToAddress(s_, static_cast<std::uint32_t>(target_),
                     "Step Out to $" + HexText(static_cast<std::uint32_t>(target_), 3));
      } else {
        ReportStopped(Reason::Breakpoint);
      }
      break;
    case Motion::Continue:
      ReportStopped(Reason::Breakpoint);
      break;
    case Motion::Step:
    case Motion::None:
      ReportStopped(Reason::Step);
      break;
  }
}

// --- What the cog holds. ---

void Adapter::Threads(const Request& request) {
  Respond(request, {{"threads", Json::array({{{"id", ThreadId}, {"name", "Debugged cog"}}})}});
}

// The routine that holds the address, else the last label before it.
std::string Adapter::PlaceName(int address) const {
  if (const std::optional<Routine> routine = RoutineAt(s_, address)) return routine->name;
  std::string name;
  for (const ListingLabel& label : ListingLabels(s_.listing))
    if (label.address <= address) name = label.name;
  return name;
}

void Adapter::StackTrace(const Request& request) {
  if (!started_ || terminated_) {
    Fail(request, "no program is being debugged");
    return;
  }
  const int pc = s_.debugger.mirror.programCounter;
  const std::string place = PlaceName(pc);
  Json frame = {{"id", FrameId},
                {"name", (place.empty() ? std::string("cog") : Latin1ToUtf8(place)) + " @ $" +
                             HexText(static_cast<std::uint32_t>(pc), 3)},
                {"line", 0},
                {"column", 0},
                {"instructionPointerReference", CogReference(pc * 4)}};
  if (const int row = AddressedRow(pc); row != 0) {
    frame["source"] = SourceJson();
    frame["line"] = LineOfRow(row);
    frame["column"] = 1;
  }
  const bool first = IntArgument(request.arguments, "startFrame", 0) == 0;
  Respond(request,
          {{"stackFrames", first ? Json::array({std::move(frame)}) : Json::array()}, {"totalFrames", 1}});
}

void Adapter::Scopes(const Request& request) {
  Respond(request,
          {{"scopes", Json::array({
                          {{"name", "Flags"}, {"variablesReference", FlagsScope}, {"expensive", false}},
                          {{"name", "Special registers"},
                           {"variablesReference", RegistersScope},
                           {"namedVariables", 16},
                           {"expensive", false}},
                          {{"name", "Labels"}, {"variablesReference", LabelsScope}, {"expensive", false}},
                      })}});
}

// A special register's name, or a label of the listing.
std::optional<int> Adapter::NamedAddress(const std::string& name) const {
  for (int a = FirstRegister; a < CogLongs; ++a)
    if (RegisterName(a) == name) return a;
  return FindLabel(ListingLabels(s_.listing), name);
}

Json Adapter::LongVariable(const std::string& name, int address) const {
  return {{"name", Latin1ToUtf8(name)},
          {"value", CogValueText(EffectiveWord(s_.debugger.mirror, address))},
          {"type", "long $" + HexText(static_cast<std::uint32_t>(address), 3)},
          {"variablesReference", 0},
          {"memoryReference", CogReference(address * 4)}};
}

void Adapter::Variables(const Request& request) {
  if (!started_ || terminated_) {
    Fail(request, "no program is being debugged");
    return;
  }
  Json list = Json::array();
  switch (IntArgument(request.arguments, "variablesReference", 0)) {
    case FlagsScope:
      list.push_back(
          {{"name", "Z"}, {"value", std::to_string(s_.debugger.mirror.zeroFlag)}, {"variablesReference", 0}});
      list.push_back({{"name", "C"},
                      {"value", std::to_string(s_.debugger.mirror.carryFlag)},
                      {"variablesReference", 0}});
      break;
    case RegistersScope:
      for (int a = FirstRegister; a < CogLongs; ++a) list.push_back(LongVariable(RegisterName(a), a));
      break;
    case LabelsScope:
      for (const ListingLabel& label : ListingLabels(s_.listing))
        list.push_back(LongVariable(label.name, label.address));
      break;
    default:
      Fail(request, "no such variables");
      return;
  }
  Respond(request, {{"variables", std::move(list)}});
}

void Adapter::WriteLong(int address, std::uint32_t value) {
  (void)s_.debugger.client.WriteLong(address, value);
  // The written word is the user's from now on, also under a breakpoint.
  s_.debugger.mirror.shadowTable[static_cast<std::size_t>(address)] = value;
}

void Adapter::SetVariable(const Request& request) {
  if (!NeedStopped(request)) return;
  const std::int64_t scope = IntArgument(request.arguments, "variablesReference", 0);
  const std::string name = StringArgument(request.arguments, "name");
  if (scope == FlagsScope) {
    Fail(request, "the flags cannot be written: the kernel has no command for them");
    return;
  }
  const std::optional<int> address =
      scope == RegistersScope || scope == LabelsScope ? NamedAddress(name) : std::nullopt;
  if (!address) {
    Fail(request, "no long named '" + name + "'");
    return;
  }
  const std::optional<std::uint32_t> value = ParseLong(StringArgument(request.arguments, "value"));
  if (!value) {
    Fail(request, "a long is written as $hex, 0xhex, %binary or a decimal number");
    return;
  }
  {
    const EventScope eventScope(s_);
    WriteLong(*address, *value);
    (void)DumpCog(s_);
    s_.listing.RefreshCodeColumn(s_.state, s_.debugger.mirror.cogImage, s_.debugger.mirror.shadowTable);
  }
  Respond(request, {{"value", CogValueText(EffectiveWord(s_.debugger.mirror, *address))}});
}

void Adapter::ReadMemory(const Request& request) {
  if (!NeedStopped(request)) return;
  const Result<MemoryPlace, std::string> place = MemoryArgument(request.arguments);
  if (!place) {
    Fail(request, place.error());
    return;
  }
  const std::int64_t size = place->space == Space::Cog ? CogBytes : HubBytes;
  const std::int64_t count = std::clamp<std::int64_t>(IntArgument(request.arguments, "count", 0), 0, size);
  const std::int64_t start = place->byte + IntArgument(request.arguments, "offset", 0);
  if (start < 0 || start >= size) {
    Respond(request,
            {{"address", ByteAddress(std::max<std::int64_t>(start, 0))}, {"unreadableBytes", count}});
    return;
  }
  const std::int64_t readable = std::min(count, size - start);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(readable));
  if (place->space == Space::Cog) {
    for (std::int64_t i = 0; i < readable; ++i) {
      const std::int64_t byte = start + i;
      bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(
          s_.debugger.mirror.cogImage[static_cast<std::size_t>(byte / 4)] >> (8 * (byte % 4)));
    }
  } else {
    const EventScope scope(s_);
    for (std::int64_t done = 0; done < readable; done += HubBlockBytes) {
      if (!ReadHubBlockOnWire(s_, static_cast<std::uint32_t>(start + done))) {
        Fail(request, errors_.empty() ? "hub RAM did not come" : errors_.back());
        return;
      }
      const std::int64_t n = std::min<std::int64_t>(HubBlockBytes, readable - done);
      std::copy_n(s_.debugger.mirror.hubBlock.begin(), n, bytes.begin() + done);
    }
  }
  Respond(request, {{"address", ByteAddress(start)},
                    {"data", Base64Encode(bytes.data(), bytes.size())},
                    {"unreadableBytes", count - readable}});
}

void Adapter::WriteMemory(const Request& request) {
  if (!NeedStopped(request)) return;
  const Result<MemoryPlace, std::string> place = MemoryArgument(request.arguments);
  if (!place) {
    Fail(request, place.error());
    return;
  }
  if (place->space == Space::Hub) {
    Fail(request, "hub RAM cannot be written: the kernel has no command for it");
    return;
  }
  const std::optional<std::string> data = Base64Decode(StringArgument(request.arguments, "data"));
  if (!data) {
    Fail(request, "\"data\" is not base64");
    return;
  }
  const std::int64_t start = place->byte + IntArgument(request.arguments, "offset", 0);
  if (start < 0 || start + static_cast<std::int64_t>(data->size()) > CogBytes) {
    Fail(request, "the bytes do not fit in cog RAM (0x000 to 0x7FF)");
    return;
  }
  {
    const EventScope scope(s_);
    // Whole longs go to the kernel: the bytes around the written ones stay as dumped.
    const int first = static_cast<int>(start / 4);
    const int last = static_cast<int>((start + static_cast<std::int64_t>(data->size()) + 3) / 4);
    for (int a = first; a < last; ++a) {
      std::uint32_t word = EffectiveWord(s_.debugger.mirror, a);
      for (int k = 0; k < 4; ++k) {
        const std::int64_t i = a * 4 + k - start;
        if (i < 0 || i >= static_cast<std::int64_t>(data->size())) continue;
        word = (word & ~(0xFFu << (8 * k))) |
               static_cast<std::uint32_t>(static_cast<unsigned char>((*data)[static_cast<std::size_t>(i)]))
                   << (8 * k);
      }
      WriteLong(a, word);
    }
    if (!data->empty()) (void)DumpCog(s_);
    s_.listing.RefreshCodeColumn(s_.state, s_.debugger.mirror.cogImage, s_.debugger.mirror.shadowTable);
  }
  Respond(request, {{"bytesWritten", data->size()}});
}

void Adapter::Disassemble(const Request& request) {
  if (!started_ || terminated_) {
    Fail(request, "no program is being debugged");
    return;
  }
  const std::optional<MemoryPlace> place =
      ParseReference(StringArgument(request.arguments, "memoryReference"));
  if (!place || place->space != Space::Cog) {
    Fail(request, "disassembly is of cog RAM: a reference cog:0xAAA");
    return;
  }
  const std::int64_t count =
      std::clamp<std::int64_t>(IntArgument(request.arguments, "instructionCount", 0), 0, 4096);
  const std::int64_t byte = place->byte + IntArgument(request.arguments, "offset", 0);
  const std::int64_t first =
      (byte >= 0 ? byte / 4 : (byte - 3) / 4) + IntArgument(request.arguments, "instructionOffset", 0);
  Json list = Json::array();
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t a = first + i;
    if (a < 0 || a >= CogLongs) {
      // Decimal below 0: a hexadecimal text has no sign.
      list.push_back({{"address", a < 0 ? std::to_string(a * 4) : ByteAddress(a * 4)},
                      {"instruction", ""},
                      {"presentationHint", "invalid"}});
      continue;
    }
    const int address = static_cast<int>(a);
    const std::uint32_t word = EffectiveWord(s_.debugger.mirror, address);
    std::string bytes;
    for (int k = 0; k < 4; ++k) bytes += (k ? " " : "") + HexText((word >> (8 * k)) & 0xFFu, 2);
    Json entry = {
        {"address", ByteAddress(a * 4)}, {"instructionBytes", bytes}, {"instruction", DisassembleText(word)}};
    if (const int row = AddressedRow(address); row != 0) {
      entry["location"] = SourceJson();
      entry["line"] = LineOfRow(row);
      if (const std::string place = PlaceName(address); !place.empty()) entry["symbol"] = Latin1ToUtf8(place);
    }
    list.push_back(std::move(entry));
  }
  Respond(request, {{"instructions", std::move(list)}});
}

}  // namespace virk::dap
