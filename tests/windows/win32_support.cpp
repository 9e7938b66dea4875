#include "windows/win32_support.h"

#include <atomic>
#include <fstream>

namespace virk::win32test {

namespace {
std::atomic<int> counter{0};
}  // namespace

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr,
                      nullptr);
  return text;
}

TempFolder::TempFolder() {
  path_ = std::filesystem::temp_directory_path() /
          (L"virk-win32-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
    SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::Write(const std::wstring& name, const std::string& bytes) const {
  const std::filesystem::path file = path_ / name;
  std::ofstream(file, std::ios::binary) << bytes;
  return Utf8(file.wstring());
}

PipeServer::PipeServer() {
  name_ = "\\\\.\\pipe\\virk-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
  pipe_ = CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                           PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
}

PipeServer::~PipeServer() { Close(); }

bool PipeServer::Accept() {
  return ConnectNamedPipe(pipe_, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
}

bool PipeServer::Send(const std::string& bytes) {
  DWORD n = 0;
  return WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size();
}

std::string PipeServer::Receive(std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    DWORD n = 0;
    if (!ReadFile(pipe_, bytes.data() + got, static_cast<DWORD>(count - got), &n, nullptr) || n == 0) break;
    got += n;
  }
  bytes.resize(got);
  return bytes;
}

void PipeServer::Close() {
  if (pipe_ == INVALID_HANDLE_VALUE) return;
  FlushFileBuffers(pipe_);
  DisconnectNamedPipe(pipe_);
  CloseHandle(pipe_);
  pipe_ = INVALID_HANDLE_VALUE;
}

}  // namespace virk::win32test
