#pragma once
// What the Windows suites share: a folder of the test's own and the server end of a
// named pipe, as virk-target makes it.
#include <filesystem>
#include <string>

#include <windows.h>

namespace virk::win32test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  // The file's UTF-8 path, as the programs take paths.
  std::string Write(const std::wstring& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// The board's end of a one-peer byte pipe, blocking, with a name of its own.
class PipeServer {
 public:
  PipeServer();
  ~PipeServer();
  PipeServer(const PipeServer&) = delete;
  PipeServer& operator=(const PipeServer&) = delete;
  const std::string& Name() const { return name_; }
  // Waits for the peer that has opened the client end.
  bool Accept();
  bool Send(const std::string& bytes);
  // Exactly count bytes, however long they take.
  std::string Receive(std::size_t count);
  void Close();

 private:
  std::string name_;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
};

std::string Utf8(const std::wstring& wide);

}  // namespace virk::win32test
