#include "files/read_file.h"

#include <algorithm>
#include <string>

#include <windows.h>

#include "files/win32/system_text.h"

namespace virk {

namespace {

Failure<FileProblem> Problem(FileError kind, DWORD error = 0) {
  return Failure{FileProblem{kind, 0, error != 0 ? win32::ErrorText(error) : ""}};
}

Failure<FileProblem> OpenFailure(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
      error == ERROR_BAD_NETPATH || error == ERROR_INVALID_DRIVE)
    return Problem(FileError::NotFound);
  return Problem(FileError::Unreadable, error);
}

Failure<FileProblem> TooLarge(std::uintmax_t size) {
  return Failure{FileProblem{FileError::TooLarge, size, ""}};
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

FileContents ReadRegularFile(const std::string& path, std::uintmax_t limit) {
  const std::wstring name = win32::WideName(path);
  if (name.empty()) return Problem(FileError::NotFound);
  // Opening never waits: a pipe that has no free end fails at once, a device (COM1,
  // CON, NUL) opens and is refused before a byte is read from it. Backup semantics
  // let a directory open, so that it is told apart from a missing file.
  const Handle file(CreateFileW(name.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) return OpenFailure(GetLastError());
  if (GetFileType(file.Get()) != FILE_TYPE_DISK) return Problem(FileError::NotRegular);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.Get(), &info)) return Problem(FileError::Unreadable, GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Problem(FileError::Directory);
  const std::uintmax_t size = (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > limit) return TooLarge(size);

  // One byte past the limit is enough to notice a file that grew beyond it.
  const std::uintmax_t most = limit + 1;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  while (got < most) {
    if (got == bytes.size()) {
      const std::uintmax_t grown = got + std::max<std::size_t>(got, 65536);
      bytes.resize(static_cast<std::size_t>(std::min(most, grown)));
    }
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - got, 1u << 30));
    if (!ReadFile(file.Get(), bytes.data() + got, want, &n, nullptr)) {
      return Problem(FileError::Unreadable, GetLastError());
    }
    if (n == 0) break;
    got += n;
  }
  if (got > limit) return TooLarge(got);
  bytes.resize(got);
  return bytes;
}

}  // namespace virk
