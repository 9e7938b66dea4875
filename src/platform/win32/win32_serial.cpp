#include "platform/win32/win32_serial.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

namespace virk {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int InterByteTimeoutMs = 100;
constexpr int ReadMsPerByte = 10;
constexpr int ReadConstantMs = 100;
constexpr DWORD WriteMsPerByte = 100;
constexpr DWORD WriteConstantMs = 10;
// The input queue the line asks for; input taken while waiting is held up to this.
constexpr std::size_t InputQueueBytes = 4096;
// Win32 has no poll for a COM port's input that a pipe shares; both are looked at this often.
constexpr auto PollPeriod = std::chrono::milliseconds(1);

SteadyClock::time_point DeadlineAfter(std::size_t count, int msPerByte, int constantMs) {
  const auto ms = static_cast<long long>(std::min<std::size_t>(count, 1u << 20)) * msPerByte + constantMs;
  return SteadyClock::now() + std::chrono::milliseconds(ms);
}

bool IsHangup(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED || error == ERROR_NO_DATA ||
         error == ERROR_INVALID_HANDLE || error == ERROR_DEVICE_REMOVED || error == ERROR_BAD_COMMAND ||
         error == ERROR_OPERATION_ABORTED || error == ERROR_GEN_FAILURE;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() <= 4 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

class Win32SerialDevice final : public SerialDevice {
 public:
  // The polls wait a millisecond at a time, which the system's default tick (15.6 ms) would
  // stretch: the finer tick is asked for while a device is open.
  Win32SerialDevice(HANDLE handle, bool pipe) : handle_(handle), pipe_(pipe) { timeBeginPeriod(1); }
  ~Win32SerialDevice() override {
    CloseHandle(handle_);
    timeEndPeriod(1);
  }
  Win32SerialDevice(const Win32SerialDevice&) = delete;
  Win32SerialDevice& operator=(const Win32SerialDevice&) = delete;

  int BytesWaiting() override {
    if (lost_) return 0;
    return static_cast<int>(taken_.size() + Queued());
  }

  bool Write(const std::uint8_t* data, std::size_t count) override {
    timedOut_ = false;
    if (lost_) return false;
    std::size_t done = 0;
    while (done < count) {
      DWORD n = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 16));
      if (!WriteFile(handle_, data + done, want, &n, nullptr)) {
        if (IsHangup(GetLastError())) lost_ = true;
        return false;
      }
      // A COM port's write time-out ends the call with what went.
      if (n == 0) {
        timedOut_ = true;
        return false;
      }
      done += n;
    }
    return true;
  }

  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    if (lost_) return 0;
    const auto deadline = DeadlineAfter(count, ReadMsPerByte, ReadConstantMs);
    std::size_t got = std::min(count, taken_.size());
    std::copy_n(taken_.begin(), got, buffer);
    taken_.erase(taken_.begin(), taken_.begin() + static_cast<std::ptrdiff_t>(got));
    auto lastByte = SteadyClock::now();
    while (got < count && !lost_) {
      const std::size_t came = ReadNow(buffer + got, count - got);
      const auto now = SteadyClock::now();
      if (came > 0) {
        got += came;
        lastByte = now;
        continue;
      }
      if (now >= deadline) break;
      if (got > 0 && now - lastByte >= std::chrono::milliseconds(InterByteTimeoutMs)) break;
      std::this_thread::sleep_for(PollPeriod);
    }
    return got;
  }

  bool Lost() const override { return lost_; }
  bool WriteTimedOut() const override { return timedOut_; }

  bool WaitForInput(int ms) override {
    if (lost_) return false;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
      if (Take()) return true;
      if (lost_ || SteadyClock::now() >= deadline) return false;
      std::this_thread::sleep_for(PollPeriod);
    }
  }

  // A pipe carries bytes without a rate: it keeps the line every port opens with.
  bool SetLineRate(int baud) override {
    if (pipe_) return baud == StandardLineRate;
    return !lost_ && baud > 0 && ChangeLine([baud](DCB& dcb) { dcb.BaudRate = static_cast<DWORD>(baud); });
  }

  bool SetStopBits(StopBits stopBits) override {
    if (pipe_) return stopBits == StopBits::Two;
    const BYTE bits = stopBits == StopBits::Two ? TWOSTOPBITS : ONESTOPBIT;
    return !lost_ && ChangeLine([bits](DCB& dcb) { dcb.StopBits = bits; });
  }

  bool SetModemLine(ModemLine line, LineLevel level) override {
    if (lost_ || pipe_) return false;
    const bool on = level == LineLevel::On;
    const DWORD function = line == ModemLine::Dtr ? (on ? SETDTR : CLRDTR) : (on ? SETRTS : CLRRTS);
    return EscapeCommFunction(handle_, function) != 0;
  }

 private:
  // Changes the line's state and reads it back: a driver may take a change and keep its own.
  template <typename Change>
  bool ChangeLine(Change change) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle_, &dcb)) return false;
    change(dcb);
    DCB wanted = dcb;
    if (!SetCommState(handle_, &dcb) || !GetCommState(handle_, &dcb)) return false;
    return dcb.BaudRate == wanted.BaudRate && dcb.StopBits == wanted.StopBits;
  }

  // What the system holds for us now, without waiting.
  std::size_t Queued() {
    if (pipe_) {
      DWORD available = 0;
      if (!PeekNamedPipe(handle_, nullptr, 0, nullptr, &available, nullptr)) {
        if (IsHangup(GetLastError())) lost_ = true;
        return 0;
      }
      return available;
    }
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle_, &errors, &status)) {
      if (IsHangup(GetLastError())) lost_ = true;
      return 0;
    }
    return status.cbInQue;
  }

  // Reads what is there, never more: neither a pipe nor a port waits here.
  std::size_t ReadNow(std::uint8_t* buffer, std::size_t most) {
    const std::size_t queued = Queued();
    if (queued == 0 || lost_) return 0;
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min(queued, most));
    if (!ReadFile(handle_, buffer, want, &n, nullptr)) {
      if (IsHangup(GetLastError())) lost_ = true;
      return 0;
    }
    return n;
  }

  bool Take() {
    const std::size_t room = InputQueueBytes - std::min(taken_.size(), InputQueueBytes);
    if (room == 0) return false;  // full: the system keeps the rest
    std::uint8_t buffer[InputQueueBytes];
    const std::size_t n = ReadNow(buffer, room);
    taken_.insert(taken_.end(), buffer, buffer + n);
    return n > 0;
  }

  HANDLE handle_;
  bool pipe_;
  bool lost_ = false;
  bool timedOut_ = false;
  std::vector<std::uint8_t> taken_;  // input WaitForInput took, read before the system's
};

SerialOpenError ErrorOf(DWORD error, bool port) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return SerialOpenError::NotFound;
    case ERROR_SHARING_VIOLATION:
    case ERROR_PIPE_BUSY:
      return SerialOpenError::Busy;
    case ERROR_ACCESS_DENIED:
      // A COM port that another program has open refuses access: that is a busy port.
      return port ? SerialOpenError::Busy : SerialOpenError::PermissionDenied;
    default:
      return SerialOpenError::Other;
  }
}

// 8N2 at the rate, no flow control of either kind, reads that return at once with what
// is there (the device waits by polling). A failure here is not fatal: the port counts
// as open and a wrongly set line shows up as missing answers.
void ConfigureLine(HANDLE handle, LinkMode mode, int rate) {
  (void)SetupComm(handle, InputQueueBytes, InputQueueBytes);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (GetCommState(handle, &dcb)) {
    dcb.BaudRate = static_cast<DWORD>(rate);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = TWOSTOPBITS;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fDtrControl = mode == LinkMode::Cdc ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    (void)SetCommState(handle, &dcb);
  }
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.WriteTotalTimeoutMultiplier = WriteMsPerByte;
  timeouts.WriteTotalTimeoutConstant = WriteConstantMs;
  (void)SetCommTimeouts(handle, &timeouts);
  (void)PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
}

}  // namespace

std::string Win32PortName(const std::string& text) {
  std::string name = text;
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
  name.erase(0, std::min(name.find_first_not_of(" \t"), name.size()));
  if (name.empty()) return {};
  if (name.starts_with("\\\\")) return name;
  auto numbered = [](const std::string& digits) -> std::string {
    if (!AllDigits(digits)) return {};
    const int number = std::stoi(digits);
    return number > 0 ? "\\\\.\\COM" + std::to_string(number) : std::string();
  };
  if (AllDigits(name)) return numbered(name);
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (upper.starts_with("COM")) return numbered(upper.substr(3));
  constexpr std::string_view UsbAdapter = "/dev/ttyUSB";
  if (name.starts_with(UsbAdapter)) {
    const std::string digits = name.substr(UsbAdapter.size());
    return AllDigits(digits) ? "\\\\.\\COM" + std::to_string(std::stoi(digits) + 1) : std::string();
  }
  return name;
}

SerialOpenResult Win32SerialPortFactory::Open(const std::string& path, LinkMode mode) {
  const std::string name = Win32PortName(path);
  if (name.empty()) return Failure{SerialOpenError::NotFound};
  const std::wstring wide = Wide(name);
  const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool port = !name.starts_with("\\\\.\\pipe\\") && !name.starts_with("\\\\?\\pipe\\");
  if (handle == INVALID_HANDLE_VALUE) return Failure{ErrorOf(GetLastError(), port)};
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_PIPE) {
    DWORD pipeMode = PIPE_READMODE_BYTE | PIPE_WAIT;
    (void)SetNamedPipeHandleState(handle, &pipeMode, nullptr, nullptr);
    return std::make_unique<Win32SerialDevice>(handle, true);
  }
  if (type != FILE_TYPE_CHAR) {
    CloseHandle(handle);
    return Failure{SerialOpenError::NotFound};
  }
  ConfigureLine(handle, mode, StandardLineRate);
  return std::make_unique<Win32SerialDevice>(handle, false);
}

std::vector<std::string> Win32SerialPortFactory::FoundPorts() {
  std::vector<std::string> ports;
  char target[1024];
  for (int number = 1; number <= 256; ++number) {
    const std::string name = "COM" + std::to_string(number);
    if (QueryDosDeviceA(name.c_str(), target, sizeof target) != 0) ports.push_back(name);
  }
  return ports;
}

}  // namespace virk
