#pragma once

// The debug adapter: DAP requests carried out on one debugging session, and what the
// cog does told back as events.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/ui_state.h"
#include "debugger/execution.h"
#include "ports/simulated_board.h"
#include "protocol.h"
#include "session/exec/exec.h"
#include "session/session.h"

namespace virk::dap {

// The simulated board of a "simulate" launch: started by the launch, ended by
// terminate.
class Board : public SimulatedBoard {
 public:
  virtual void Stop() = 0;
  // The kernel the next start runs: native, pasm or auto; "" for virk-target's own choice.
  virtual void UseKernel(const std::string& kind) { (void)kind; }
};

class Adapter final : public UiState::Observer, public Execution::Observer {
 public:
  // write takes each outgoing frame, already encoded.
  Adapter(Session& session, Board& board, std::function<void(const std::string&)> write);
  ~Adapter() override;
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

  // One frame from the client, or the reader's complaint about one.
  void HandleFrame(const Frame& frame);
  // After every event of the loop: a lost link ends the session.
  void Notice();
  // An "Error" box of the session, told as output.
  void ShowError(const std::string& text);
  // The client has gone (end of input): ends a launched program as disconnect would.
  void ClientGone();
  // True once disconnect has been answered: the server exits.
  [[nodiscard]] bool Finished() const { return finished_; }

  // Field 1's texts become output; the stops of the cog become stopped events and a
  // logpoint's pause its message.
  void StatusChanged(int field) override;
  void OnExecutionEvent(const ExecutionEvent& event) override;

 private:
  enum class StartKind { Launch, Attach };
  enum class Reason { Entry, Step, Breakpoint, Pause };

  // What a launch or an attach names, read and checked.
  struct StartPlan {
    bool simulated = false;
    std::string board;  // "board": the device whose boot loader takes the built program
    std::string port;   // as ChoosePort takes it
    std::string path;   // the source, absolute
    bool cdc = false;
    bool romLoad = false;  // "board": through the boot loader alone, without the second stage
    int lineRate = -1;     // "lineRate": the fastest line rate to ask the kernel for; -1: VIRK.ini's
    std::string kernel;    // a simulated board's, as launch named it
  };

  struct LineBreakpoint {
    int line = 0;  // the client's numbering
    std::string logMessage;
    int id = 0;
  };
  struct InstructionBreakpoint {
    int address = -1;  // cog address; -1 for a reference that names none
    int id = 0;
  };

  void Send(Json message);
  void Respond(const Request& request, Json body = Json::object());
  void Fail(const Request& request, const std::string& message);
  void Output(const std::string& text, const char* category = "console");

  void Dispatch(const Request& request);
  // Starting and ending (adapter.cpp).
  void Initialize(const Request& request);
  void Launch(const Request& request);
  void Attach(const Request& request);
  void Start(const Request& request, StartKind kind);
  void ConfigurationDone(const Request& request);
  void Restart(const Request& request);
  void Terminate(const Request& request);
  void Disconnect(const Request& request);
  // Running and stopping (adapter.cpp).
  void Continue(const Request& request);
  void Next(const Request& request);
  void StepIn(const Request& request);
  void StepOut(const Request& request);
  void Pause(const Request& request);
  // Back in time on the simulated board (step_back_requests.cpp).
  void StepBack(const Request& request);
  void ReverseContinue(const Request& request);
  void GoBack(const Request& request, BackKind kind);
  // Breakpoints (breakpoint_requests.cpp).
  void SetBreakpoints(const Request& request);
  void SetInstructionBreakpoints(const Request& request);
  void SetExceptionBreakpoints(const Request& request);
  // What the cog holds (cog_requests.cpp).
  void Threads(const Request& request);
  void StackTrace(const Request& request);
  void Scopes(const Request& request);
  void Variables(const Request& request);
  void SetVariable(const Request& request);
  void ReadMemory(const Request& request);
  void WriteMemory(const Request& request);
  void Disassemble(const Request& request);
  // Watch, hover and the debug console (evaluate_request.cpp).
  void Evaluate(const Request& request);

  [[nodiscard]] Result<StartPlan, std::string> ReadStart(const Json& args, StartKind kind) const;
  // Puts the plan's program on its board and loads its listing; why not, when it fails.
  [[nodiscard]] std::optional<std::string> Load(const StartPlan& plan);
  // The simulated board's image in buildFolder_; its path, or nothing after an error of its own.
  [[nodiscard]] std::optional<std::string> WriteBuild(const std::vector<std::uint8_t>& binary);
  // A new build of the plan's source in place of the program being debugged, then the
  // first motion as the launch said.
  void Reload(const Request& request, const Json& args);

  // A program is being debugged; fails the request when not.
  [[nodiscard]] bool NeedProgram(const Request& request);
  // Whether the request may go on; fails it when not (no program, or the cog runs).
  [[nodiscard]] bool NeedStopped(const Request& request);
  // The first motion after the configuration or a restart: stop on entry or run.
  void BeginRun();
  // Stop: the run ends and the cog is set back to the start, also during a
  // logpoint's pause.
  void StopCog();
  void OnStopped(const exec_event::Stopped& stop);
  // A logpoint's message at the address, as output.
  void LogpointHit(int address);
  void ReportStopped(Reason reason, int address = -1);
  // Ends the debugged program: the cog stopped and set back, the simulated board ended.
  void EndProgram();
  // The exit code is the adapter's: 0 for an end the client asked for.
  void SendTerminated(int exitCode);

  // Sets the debugger's breakpoints to those the client holds.
  void ApplyBreakpoints();
  // The cog runs: new breakpoints reach it when it next stops. Then they are told as changed.
  [[nodiscard]] bool BreakpointsWait() const;
  void TellPlantedBreakpoints();
  [[nodiscard]] Json LineBreakpointsJson() const;

  [[nodiscard]] int RowOfLine(int line) const;
  [[nodiscard]] int LineOfRow(int row) const;
  [[nodiscard]] bool IsSource(const Json& source) const;
  [[nodiscard]] Json SourceJson() const;
  [[nodiscard]] Json LongVariable(const std::string& name, int address) const;

  Session& s_;
  Board& board_;
  std::function<void(const std::string&)> write_;
  std::int64_t seq_ = 1;
  bool linesStartAt1_ = true;
  bool finished_ = false;

  std::optional<StartKind> started_;
  bool simulated_ = false;
  bool configured_ = false;
  bool stopOnEntry_ = false;
  bool terminated_ = false;
  Json startArguments_;  // the launch's or attach's, for a restart that brings none
  std::map<std::string, std::uint32_t> constants_;  // the source's CON values by upper-case name
  std::string sourcePath_;                          // the debugged source, absolute
  // The simulated board boots the adapter's own build from here, so that the source is built once.
  std::filesystem::path buildFolder_;
  // Where a step out under way ends; a logpoint on the way does not end it.
  std::optional<std::uint32_t> stepOutTarget_;
  // While a request that stops the cog waits for its answer to go first: the stopped events.
  bool holdingStops_ = false;
  std::vector<Json> heldStops_;
  std::vector<std::string> errors_;  // "Error" boxes since the request began

  std::vector<LineBreakpoint> lineBreakpoints_;
  std::vector<InstructionBreakpoint> instructionBreakpoints_;
  // By cog address: the client's id of the breakpoint there, a logpoint's message.
  std::map<int, int> breakpointIdAt_;
  std::map<int, std::string> logMessageAt_;
  int nextBreakpointId_ = 1;
  // The ids of breakpoints answered as waiting for the cog to stop.
  std::vector<int> waitingIds_;
  bool planting_ = false;  // at a stop: what waited is planted now
};

}  // namespace virk::dap
