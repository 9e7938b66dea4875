#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "platform/headless/simulator_process.h"

namespace virk {

namespace {

constexpr auto StartTimeout = std::chrono::seconds(10);
constexpr DWORD StopTimeoutMs = 1000;

bool IsProgram(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string text(static_cast<std::size_t>(std::max(n, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr,
                      nullptr);
  return text;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// One argument as the C runtime's parser reads it back: quoted when it must be, with
// the backslashes before a quote doubled.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::string ExitText(HANDLE process) {
  DWORD code = 0;
  if (GetExitCodeProcess(process, &code)) return "virk-target ended with exit code " + std::to_string(code);
  return "virk-target ended";
}

void Close(void*& handle) {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

// Bytes the child wrote that are waiting; -1 once its end is closed and nothing waits.
long Waiting(HANDLE pipe) {
  DWORD available = 0;
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return -1;
  return static_cast<long>(available);
}

}  // namespace

std::string FindSimulatorProgram() {
  if (const char* env = std::getenv("VIRK_TARGET"); env && *env) return env;
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) break;
    if (n < self.size()) {
      self.resize(n);
      const std::filesystem::path dir = std::filesystem::path(self).parent_path();
      for (const auto& candidate :
           {dir / ".." / "virk-target" / "virk-target.exe", dir / "virk-target.exe"}) {
        std::error_code ec;
        if (IsProgram(candidate)) return Utf8(std::filesystem::weakly_canonical(candidate, ec).wstring());
      }
      break;
    }
    self.resize(self.size() * 2);
  }
  if (const char* path = std::getenv("PATH")) {
    const std::string list = path;
    std::size_t begin = 0;
    while (begin <= list.size()) {
      std::size_t end = list.find(';', begin);
      if (end == std::string::npos) end = list.size();
      const std::string entry = list.substr(begin, end - begin);
      const std::filesystem::path candidate =
          std::filesystem::path(Wide(entry.empty() ? "." : entry)) / "virk-target.exe";
      if (IsProgram(candidate)) return Utf8(candidate.wstring());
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
  std::swap(process_, next.process_);
  std::swap(job_, next.job_);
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
  if (!IsProgram(std::filesystem::path(Wide(program)))) return Failure{"virk-target not found: " + program};

  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return Failure{std::string("cannot make a pipe")};
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  // The child's input is nothing: the debugger's own may be a client's protocol.
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                               OPEN_EXISTING, 0, nullptr);
  HANDLE errors = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(), &errors, 0, TRUE,
                  DUPLICATE_SAME_ACCESS);

  static int launches = 0;
  controlDir_ = "\\\\.\\pipe\\virk-target-control-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++launches);
  std::wstring line;
  AppendArgument(line, Wide(program));
  AppendArgument(line, L"--wait-notes");  // the notes of the cog's waits, after the path
  AppendArgument(line, L"--control");
  AppendArgument(line, Wide(controlDir_));
  for (const std::string& option : options_) AppendArgument(line, Wide(option));
  AppendArgument(line, Wide(source));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = writeEnd;
  startup.hStdError = errors;
  PROCESS_INFORMATION child{};
  const std::wstring programWide = Wide(program);
  const BOOL created =
      CreateProcessW(programWide.c_str(), line.data(), nullptr, nullptr, TRUE,
                     CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child);
  const DWORD createError = GetLastError();
  CloseHandle(writeEnd);
  if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
  if (errors) CloseHandle(errors);
  if (!created) {
    CloseHandle(readEnd);
    return Failure{"cannot start " + program + " (error " + std::to_string(createError) + ")"};
  }
  // The simulator must not outlive a debugger that dies without stopping it: the job
  // ends it when its last handle, ours, closes.
  job_ = CreateJobObjectW(nullptr, nullptr);
  if (job_) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    AssignProcessToJobObject(job_, child.hProcess);
  }
  ResumeThread(child.hThread);
  CloseHandle(child.hThread);
  process_ = child.hProcess;
  pid_ = static_cast<pid_t>(child.dwProcessId);
  output_ = readEnd;

  // The first line of the child's output is the device path.
  std::string path;
  const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
  for (;;) {
    if (std::chrono::steady_clock::now() >= deadline) {
      Stop();
      return Failure{"virk-target did not report its device"};
    }
    const long waiting = Waiting(output_);
    if (waiting == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    char c = 0;
    DWORD n = 0;
    if (waiting < 0 || !ReadFile(output_, &c, 1, &n, nullptr) ||
        n == 0) {  // it ended before it printed a path
      WaitForSingleObject(process_, StopTimeoutMs);
      const std::string ending = ExitText(process_);
      Stop();
      return Failure{ending};
    }
    if (c == '\n') break;
    if (c != '\r') path.push_back(c);
    if (path.size() > 4096) {
      Stop();
      return Failure{"virk-target wrote no device path"};
    }
  }
  if (path.empty() || (path[0] != '/' && !path.starts_with("\\\\"))) {
    Stop();
    return Failure{"virk-target wrote no device path: " + path};
  }
  return path;
}

void SimulatorProcess::Stop() {
  if (process_) {
    // A simulated board has nothing to put away: it ends at once.
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
    WaitForSingleObject(process_, StopTimeoutMs);
  }
  Close(process_);
  Close(job_);
  Close(output_);
  control_->Close();
  controlDir_.clear();
  pid_ = -1;
  pendingNotes_.clear();
  wait_.reset();
}

// On Windows the control channel is a named pipe of its own; controlDir_ holds its name.
std::string SimulatorProcess::ControlPath() const { return controlDir_; }

Result<std::vector<std::string>, std::string> SimulatorProcess::Control(const std::string& request) {
  if (!process_) return Failure{std::string("the simulated board is not running")};
  if (!control_->Connected()) {
    if (auto connected = control_->Connect(ControlPath()); !connected) return Failure{connected.error()};
  }
  // The board answers between two slices of its run, each far shorter than this.
  return control_->Request(request, std::chrono::seconds(5));
}

std::optional<BoardCounterWait> SimulatorProcess::CounterWait() {
  const auto now = std::chrono::steady_clock::now();
  while (output_) {
    const long waiting = Waiting(output_);
    if (waiting <= 0) break;
    char buffer[1024];
    DWORD n = 0;
    if (!ReadFile(output_, buffer, static_cast<DWORD>(std::min<long>(waiting, sizeof buffer)), &n, nullptr) ||
        n == 0)
      break;
    pendingNotes_.append(buffer, n);
  }
  for (std::size_t end; (end = pendingNotes_.find('\n')) != std::string::npos;) {
    std::string line = pendingNotes_.substr(0, end);
    pendingNotes_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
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
  if (!process_ || WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return std::nullopt;
  const std::string ending = ExitText(process_);
  Stop();
  return ending;
}

}  // namespace virk
